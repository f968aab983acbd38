/*
 * Takes rows out of the tree model on redo, owning the nodes meanwhile, and moves them back to the
 * same position on undo, each inside a CommandScope.
 */
#include "cmn/qt/qcmn/RemovePresetCommand.h"

#include "cmn/qt/qcmn/HxProjTreeModel.h"

RemovePresetCommand::RemovePresetCommand(HxProjTreeModel* model, int row, int count,
                                         int collectionRow, QUndoCommand* parent)
    : QUndoCommand(QStringLiteral("Remove Preset"), parent), m_model(model),
      m_collectionRow(collectionRow), m_row(row), m_count(count)
{}

void RemovePresetCommand::redo()
{
    const HxProjTreeModel::CommandScope scope(m_model);
    m_removed = m_model->takeRows(m_collectionRow, m_row, m_count);
}

void RemovePresetCommand::undo()
{
    const HxProjTreeModel::CommandScope scope(m_model);
    m_model->putRows(m_collectionRow, m_row, std::move(m_removed));
    // A vector that was moved from has no specified content, so it is emptied explicitly.
    m_removed.clear();
}
