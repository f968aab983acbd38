#pragma once

#include "cmn/qt/qcmn/HxTreeLocation.h"

#include <QList>
#include <QPair>
#include <QUndoCommand>

class HxProjTreeModel;

/// Exchanges the presets of pairs of preset nodes, in order; undo exchanges
/// them back in the reverse order, so overlapping pairs come back exactly.
class SwapCollectionPresetsCommand : public QUndoCommand
{
public:
    using Pairs = QList<QPair<HxTreeLocation, HxTreeLocation>>;

    SwapCollectionPresetsCommand(HxProjTreeModel* model, const Pairs& pairs,
                                 QUndoCommand* parent = nullptr);

    void redo() override;
    void undo() override;

private:
    HxProjTreeModel* m_model;
    Pairs m_pairs;
};
