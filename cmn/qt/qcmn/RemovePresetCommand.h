#pragma once

#include "cmn/qt/qcmn/HxProjTreeItem.h"

#include <QUndoCommand>

#include <memory>
#include <vector>

class HxProjTreeModel;

/// Removes rows of the collection tree: collections under the root
/// (\a collectionRow -1) or presets of one collection. The removed nodes are
/// kept, whole, until undo puts them back.
class RemovePresetCommand : public QUndoCommand
{
public:
    RemovePresetCommand(HxProjTreeModel* model, int row, int count, int collectionRow,
                        QUndoCommand* parent = nullptr);

    void redo() override;
    void undo() override;

private:
    HxProjTreeModel* m_model;
    int m_collectionRow;
    int m_row;
    int m_count;
    std::vector<std::unique_ptr<HxProjTreeItem>> m_removed;
};
