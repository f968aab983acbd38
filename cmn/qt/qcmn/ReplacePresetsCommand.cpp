/*
 * Undo and redo are one and the same exchange with the model, each keeping the displaced preset
 * for the next call.
 */
#include "cmn/qt/qcmn/ReplacePresetsCommand.h"

#include "cmn/qt/qcmn/HxPresetDataModel.h"

ReplacePresetsCommand::ReplacePresetsCommand(HxPresetDataModel* model, const HxPresetEntry& entry,
                                             QUndoCommand* parent)
    : QUndoCommand(parent), m_model(model), m_entry(entry)
{}

void ReplacePresetsCommand::exchange()
{
    const HxMidiData taken = m_model->exchangeEntry(m_entry);
    // An empty result leaves the entry's preset as it was.
    if (!taken.isEmpty()) {
        m_entry.preset = taken;
    }
}
