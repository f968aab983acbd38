#pragma once

#include "cmn/qt/qcmn/HxPresetEntry.h"

#include <QUndoCommand>

class HxPresetDataModel;

/// Exchanges the presets at the entry's source and destination; undo is the
/// same exchange.
class SwapPresetsCommand : public QUndoCommand
{
public:
    SwapPresetsCommand(HxPresetDataModel* model, const HxPresetEntry& entry,
                       QUndoCommand* parent = nullptr);

    void undo() override;
    void redo() override;

private:
    HxPresetDataModel* m_model;
    HxPresetEntry m_entry;
};
