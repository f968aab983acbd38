/*
 * Inserts a preset through the model on redo and, on undo, gives the model both the entry and the
 * preset that was pushed out, but only when the insert reported success.
 */
#include "cmn/qt/qcmn/PresetDataModelInsertCommand.h"

#include "cmn/qt/qcmn/HxPresetDataModel.h"

PresetDataModelInsertCommand::PresetDataModelInsertCommand(HxPresetDataModel* model,
                                                           const HxPresetEntry& entry,
                                                           QUndoCommand* parent)
    : QUndoCommand(parent), m_model(model), m_entry(entry)
{}

void PresetDataModelInsertCommand::undo()
{
    // Shifting back after an insert that never happened would lose a preset.
    if (m_inserted) {
        m_model->removeEntry(m_entry, m_pushed);
        m_inserted = false;
    }
}

void PresetDataModelInsertCommand::redo()
{
    // Each redo refreshes both the pushed-out preset and the flag that undo tests.
    m_pushed = m_model->insertEntry(m_entry, &m_inserted);
}
