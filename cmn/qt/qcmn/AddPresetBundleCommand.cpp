/*
 * Adds a preset collection to the project tree as an undoable step: redo inserts it and keeps the
 * row the model reports, undo removes that row. The row is right only while the tree is as redo
 * left it, so other changes must be undone first.
 */
#include "cmn/qt/qcmn/AddPresetBundleCommand.h"

#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "midilib/HxLogCategories.h"

AddPresetBundleCommand::AddPresetBundleCommand(HxProjTreeModel* model, const QString& name,
                                               const HxMidiDataList_t& presets,
                                               QUndoCommand* parent)
    : QUndoCommand(QStringLiteral("Add Preset Collection '%1'").arg(name), parent), m_model(model),
      m_name(name), m_presets(presets)
{}

void AddPresetBundleCommand::redo()
{
    const HxProjTreeModel::CommandScope scope(m_model);
    m_row = m_model->addCollection(m_name, m_presets, true, -1).row();
}

void AddPresetBundleCommand::undo()
{
    const HxProjTreeModel::CommandScope scope(m_model);
    // If addCollection gave an invalid index, m_row is -1 and no removal follows.
    const QModelIndex index = m_model->index(m_row, 0);
    if (!index.isValid()) {
        qCWarning(hxlib_errors) << "invalid bundle index, nothing removed";
        return;
    }
    if (m_model->nodeAt(index)->nodeType() != HxProjTreeItem::PresetFile) {
        qCWarning(hxlib_errors) << "index does not point to a preset bundle, nothing removed";
        return;
    }
    m_model->removeRows(m_row, 1, QModelIndex());
}
