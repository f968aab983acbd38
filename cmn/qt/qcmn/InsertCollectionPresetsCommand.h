#pragma once

#include "midilib/HxMidiData.h"

#include <QUndoCommand>

class HxProjTreeModel;

/// Inserts presets into a collection before a row (its end for -1); only
/// presets valid for the collection's pedal go in. Undo takes them out.
class InsertCollectionPresetsCommand : public QUndoCommand
{
public:
    InsertCollectionPresetsCommand(HxProjTreeModel* model, int collectionRow, int position,
                                   const HxMidiDataList_t& presets, QUndoCommand* parent = nullptr);

    void redo() override;
    void undo() override;

private:
    HxProjTreeModel* m_model;
    int m_collectionRow;
    int m_position;
    HxMidiDataList_t m_presets;
    int m_inserted = 0;
};
