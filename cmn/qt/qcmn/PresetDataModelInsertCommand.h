#pragma once

#include "cmn/qt/qcmn/HxPresetEntry.h"
#include "midilib/HxMidiData.h"

#include <QUndoCommand>

class HxPresetDataModel;

/// Inserts the entry's preset at its destination, moving the presets after
/// it one place on; the preset pushed out of the end comes back on undo.
class PresetDataModelInsertCommand : public QUndoCommand
{
public:
    PresetDataModelInsertCommand(HxPresetDataModel* model, const HxPresetEntry& entry,
                                 QUndoCommand* parent = nullptr);

    void undo() override;
    void redo() override;

private:
    HxPresetDataModel* m_model;
    HxPresetEntry m_entry;
    HxMidiData m_pushed;
    bool m_inserted = false;
};
