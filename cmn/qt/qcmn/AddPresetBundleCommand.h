#pragma once

#include "midilib/HxMidiData.h"

#include <QString>
#include <QUndoCommand>

class HxProjTreeModel;

/// Adds a collection after the last row; undo removes it again.
class AddPresetBundleCommand : public QUndoCommand
{
public:
    AddPresetBundleCommand(HxProjTreeModel* model, const QString& name,
                           const HxMidiDataList_t& presets, QUndoCommand* parent = nullptr);

    void redo() override;
    void undo() override;

private:
    HxProjTreeModel* m_model;
    QString m_name;
    HxMidiDataList_t m_presets;
    int m_row = -1;
};
