#pragma once

#include "midilib/HxMidiData.h"

#include <QModelIndex>
#include <QUndoCommand>
#include <QtGlobal>

class HxPresetDataModel;

/// Puts a changed preset into one cell. Successive changes of one parameter
/// of the cell merge into one undo step; a change of another parameter starts
/// a new one.
class ChangePresetCommand : public QUndoCommand
{
public:
    static constexpr int commandId = 2;
    static constexpr quint8 unknownParameter = 0xFF;

    ChangePresetCommand(HxPresetDataModel* model, const QModelIndex& cell,
                        const HxMidiData& newPreset, QUndoCommand* parent = nullptr);

    void undo() override;
    void redo() override;
    int id() const override { return commandId; }
    bool mergeWith(const QUndoCommand* other) override;

    quint8 parameterId() const { return m_parameterId; }

private:
    HxPresetDataModel* m_model;
    QModelIndex m_cell;
    HxMidiData m_newPreset;
    HxMidiData m_savedPreset;
    bool m_executed = false;
    quint8 m_parameterId = unknownParameter;
};
