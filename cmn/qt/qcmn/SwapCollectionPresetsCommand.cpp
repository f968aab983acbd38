/*
 * Runs a list of pairwise preset swaps on the tree model inside one CommandScope, forward for redo
 * and backward for undo.
 */
#include "cmn/qt/qcmn/SwapCollectionPresetsCommand.h"

#include "cmn/qt/qcmn/HxProjTreeModel.h"

SwapCollectionPresetsCommand::SwapCollectionPresetsCommand(HxProjTreeModel* model,
                                                           const Pairs& pairs, QUndoCommand* parent)
    : QUndoCommand(QStringLiteral("Swap %1 Presets").arg(pairs.size()), parent), m_model(model),
      m_pairs(pairs)
{}

void SwapCollectionPresetsCommand::redo()
{
    const HxProjTreeModel::CommandScope scope(m_model);
    for (const auto& pair : qAsConst(m_pairs)) {
        m_model->swapPresets(pair.first, pair.second);
    }
}

void SwapCollectionPresetsCommand::undo()
{
    const HxProjTreeModel::CommandScope scope(m_model);
    // With pairs (A,B) and (B,C), contents 1,2,3 become 2,3,1; undoing (B,C) first gives 2,1,3,
    // then 1,2,3.
    for (int i = m_pairs.size() - 1; i >= 0; --i) {
        m_model->swapPresets(m_pairs.at(i).first, m_pairs.at(i).second);
    }
}
