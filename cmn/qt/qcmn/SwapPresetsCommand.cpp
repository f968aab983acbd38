/*
 * Passes the same entry to the model's swapEntry() for redo and undo, since a second swap of two
 * places cancels the first.
 */
#include "cmn/qt/qcmn/SwapPresetsCommand.h"

#include "cmn/qt/qcmn/HxPresetDataModel.h"

SwapPresetsCommand::SwapPresetsCommand(HxPresetDataModel* model, const HxPresetEntry& entry,
                                       QUndoCommand* parent)
    : QUndoCommand(parent), m_model(model), m_entry(entry)
{}

void SwapPresetsCommand::undo()
{
    m_model->swapEntry(m_entry);
}

void SwapPresetsCommand::redo()
{
    m_model->swapEntry(m_entry);
}
