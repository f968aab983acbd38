/*
 * Puts presets into a collection and takes them out again, holding its place as row numbers.
 * QUndoStack calls redo on push, which sets m_inserted before any undo reads it.
 */
#include "cmn/qt/qcmn/InsertCollectionPresetsCommand.h"

#include "cmn/qt/qcmn/HxProjTreeModel.h"

InsertCollectionPresetsCommand::InsertCollectionPresetsCommand(HxProjTreeModel* model,
                                                               int collectionRow, int position,
                                                               const HxMidiDataList_t& presets,
                                                               QUndoCommand* parent)
    : QUndoCommand(QStringLiteral("Insert %1 Presets").arg(presets.size()), parent), m_model(model),
      m_collectionRow(collectionRow), m_position(position), m_presets(presets)
{}

void InsertCollectionPresetsCommand::redo()
{
    const HxProjTreeModel::CommandScope scope(m_model);
    // The position also goes in by address, so that -1 for the end can become the real row undo
    // needs.
    m_inserted = m_model->insertPresetsAt(m_collectionRow, m_position, m_presets, &m_position);
}

void InsertCollectionPresetsCommand::undo()
{
    const HxProjTreeModel::CommandScope scope(m_model);
    // Nothing went in when no preset was valid.
    if (m_inserted > 0) {
        m_model->takeRows(m_collectionRow, m_position, m_inserted);
    }
}
