#pragma once

#include "cmn/qt/qcmn/HxPresetEntry.h"

#include <QUndoCommand>

class HxPresetDataModel;

/// Exchanges the entry's preset with the preset at its destination, so the
/// entry always holds the preset that is not in the table.
class ReplacePresetsCommand : public QUndoCommand
{
public:
    ReplacePresetsCommand(HxPresetDataModel* model, const HxPresetEntry& entry,
                          QUndoCommand* parent = nullptr);

    void undo() override { exchange(); }
    void redo() override { exchange(); }

private:
    void exchange();

    HxPresetDataModel* m_model;
    HxPresetEntry m_entry;
};
