/*
 * Turns clipboard, mouse, drag and delete actions on the collection tree into calls on
 * HxProjTreeModel, and keeps the undo stack the resulting commands land on. The model sends each
 * command back through newCommand, and takeCommand() pushes it, which is what runs it. setModel()
 * makes that connection, so it has to come before any edit. m_model is null until then, and also
 * when a model of another type is set, so the handlers test it first. A cut is a copy followed by
 * a delete.
 */
#include "cmn/qt/qcmn/HxProjTreeView.h"

#include "cmn/qt/qcmn/HxMimeTypeListInfo.h"
#include "cmn/qt/qcmn/HxPresetStream.h"
#include "cmn/qt/qcmn/HxUrlPresetImport.h"
#include "cmn/qt/qcmn/RemovePresetCommand.h"
#include "midilib/HxLogCategories.h"

#include <QApplication>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUndoStack>

#include <algorithm>

namespace {

// Looked for in dragMoveEvent() to tell a drag of whole collections from a drag of presets.
const QString collectionFormat = QStringLiteral("application/x-vlmcollection");

} // namespace

HxProjTreeView::HxProjTreeView(QWidget* parent)
    : HxTreeView(parent), HxMdiEditorBase(this), m_undoStack(new QUndoStack(this))
{
    // cut() passes this index along as the context of presetDataChanged.
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { m_lastExpandedIndex = index; });
}

HxProjTreeView::~HxProjTreeView() = default;

void HxProjTreeView::setModel(QAbstractItemModel* model)
{
    // Without this, setting the same model again would connect takeCommand() twice and push each
    // command twice.
    if (m_model) {
        disconnect(m_model, &HxProjTreeModel::newCommand, this, &HxProjTreeView::takeCommand);
        disconnect(m_model, &HxProjTreeModel::historyInvalidated, m_undoStack, &QUndoStack::clear);
    }
    HxTreeView::setModel(model);
    // Null for any other model type: the view still shows such a model, but the edit actions do
    // nothing.
    m_model = qobject_cast<HxProjTreeModel*>(model);
    if (m_model) {
        connect(m_model, &HxProjTreeModel::newCommand, this, &HxProjTreeView::takeCommand);
        // Its commands keep rows; once rows change behind them they must go.
        connect(m_model, &HxProjTreeModel::historyInvalidated, m_undoStack, &QUndoStack::clear);
        // Links dropped on the tree are followed under a progress dialog.
        m_model->setLinkImport(&importLinksWithDialog);
    }
}

// Model and view share the GUI thread, so the connection is direct and the command has run when
// the model's emit returns. cut() relies on this: it reads the tree right after deleting.
void HxProjTreeView::takeCommand(QUndoCommand* cmd)
{
    // The stack owns the command and runs it as it takes it.
    m_undoStack->push(cmd);
}

void HxProjTreeView::cut()
{
    // The copy must come first, as the selected rows are gone after the delete. The two snapshots
    // hold the whole tree, not just the rows that were cut.
    copy();
    const HxMidiDataList_t before = presets();
    deleteSelected();
    const HxMidiDataList_t after = presets();
    emit presetDataChanged(after, before, QVariant::fromValue(m_lastExpandedIndex));
}

void HxProjTreeView::copy()
{
    if (!hasSelection() || !m_model) {
        return;
    }
    // selectedRows() gives one index per row, so a node is not copied once for each of its two
    // columns. The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(m_model->mimeData(selectionModel()->selectedRows()));
}

void HxProjTreeView::paste()
{
    if (!hasSelection() || !m_model) {
        return;
    }
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) {
        return;
    }
    // Only preset data or links can be pasted; a clipboard with plain text alone ends here.
    if (data->hasFormat(HxPresetStream::mimeType)) {
        qCDebug(hxlib_dbg).noquote()
            << HxMimeTypeListInfo::fromMimeData(data, HxPresetStream::mimeType).toString();
    } else if (!data->hasUrls()) {
        return;
    }
    // Taken once: a link's download lets the clipboard change, and the data
    // it held would go with it before the next row reads them.
    QMimeData taken;
    if (data->hasFormat(HxPresetStream::mimeType)) {
        taken.setData(HxPresetStream::mimeType, data->data(HxPresetStream::mimeType));
    }
    if (data->hasUrls()) {
        taken.setUrls(data->urls());
    }
    // Each paste inserts rows and shifts those after them, so plain indexes would go stale. With
    // presets 2 and 5 of one collection selected, pasting one preset before row 2 moves the other
    // to row 6, and its persistent index follows.
    QList<QPersistentModelIndex> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows << index;
    }
    for (const QPersistentModelIndex& row : qAsConst(rows)) {
        // A row may go while an earlier paste waits for its download. Its index is then invalid,
        // which the model would take for the root.
        if (!row.isValid()) {
            continue;
        }
        const bool onPreset = m_model->nodeAt(row)->nodeType() == HxProjTreeItem::PresetData;
        if (onPreset) {
            // Row and parent name the place before this preset in its collection.
            m_model->dropMimeData(&taken, Qt::CopyAction, row.row(), 0, row.parent());
        } else {
            // Row and column -1 are Qt's way of saying "on the item itself", here the selected
            // collection.
            m_model->dropMimeData(&taken, Qt::CopyAction, -1, -1, row);
        }
    }
}

bool HxProjTreeView::hasSelection()
{
    // There is no selection model until a model has been set.
    return selectionModel() && !selectionModel()->selectedIndexes().isEmpty();
}

bool HxProjTreeView::acceptsMimeData(const QMimeData* mime)
{
    if (!mime || !m_model) {
        return false;
    }
    // Whether the data holds anything the tree takes; where it goes is the
    // selection's business.
    return m_model->canDropMimeData(mime, Qt::CopyAction, -1, -1, QModelIndex());
}

void HxProjTreeView::changePresets(const HxPresetDataLocations&)
{
    qCWarning(hxlib_errors) << "Not Implemented";
}

HxMidiDataList_t HxProjTreeView::presets()
{
    return m_model ? m_model->projectData() : HxMidiDataList_t();
}

HxPresetDescription HxProjTreeView::presetDescription()
{
    return m_model ? m_model->description() : HxPresetDescription();
}

void HxProjTreeView::deleteSelected()
{
    if (selectionModel()) {
        removeItems(selectionModel()->selectedRows());
    }
}

// Sorts the rows into whole collections and single presets, then posts one parent command with a
// child for each removal. The returned index is invalid on every path.
QModelIndex HxProjTreeView::removeItems(const QModelIndexList& rowIndexs)
{
    if (rowIndexs.isEmpty() || !m_model) {
        return QModelIndex();
    }
    QList<HxTreeLocation> collections;
    QList<HxTreeLocation> presets;
    for (const QModelIndex& index : rowIndexs) {
        const HxProjTreeItem* node = m_model->nodeAt(index);
        const HxTreeLocation at = m_model->locationOf(index);
        // Skips indexes that stand for no row of the tree; nodeAt() gives the root for an invalid
        // one.
        if (!index.isValid() || at.collectionRow < 0) {
            continue;
        }
        // A location with a collection row but no row inside it is the collection itself.
        if (at.row < 0) {
            collections << at;
        } else if (node->nodeType() == HxProjTreeItem::PresetData) {
            presets << at;
        }
    }
    // A preset of a collection that goes as a whole goes with it.
    presets.erase(std::remove_if(presets.begin(), presets.end(),
                                 [&collections](const HxTreeLocation& p) {
                                     return std::any_of(collections.begin(), collections.end(),
                                                        [&p](const HxTreeLocation& c) {
                                                            return c.collectionRow ==
                                                                   p.collectionRow;
                                                        });
                                 }),
                  presets.end());
    if (collections.isEmpty() && presets.isEmpty()) {
        return QModelIndex();
    }
    // Last rows first, so the rows the later removals keep are still true;
    // undo then puts them back first to last.
    const auto later = [](const HxTreeLocation& a, const HxTreeLocation& b) {
        // Presets at (collection 0, row 1), (0, 4) and (2, 0) are sorted to (2, 0), (0, 4), (0,
        // 1): taking row 4 out first leaves row 1 where it was.
        return a.collectionRow != b.collectionRow ? a.collectionRow > b.collectionRow
                                                  : a.row > b.row;
    };
    std::sort(presets.begin(), presets.end(), later);
    std::sort(collections.begin(), collections.end(), later);
    // Counted after the filter above: a collection selected together with three of its own presets
    // counts as one item.
    auto* step = new QUndoCommand(
        QStringLiteral("Delete %1 Items").arg(presets.size() + collections.size()));
    // Presets go before collections, because each names its collection by row: removing collection
    // 0 first would turn collection 2 into 1. The children belong to the parent command, which
    // runs them in the order they are made here and undoes them in reverse.
    for (const HxTreeLocation& p : qAsConst(presets)) {
        qCDebug(hxlib_dbg) << "Removing child item: " << p.row;
        new RemovePresetCommand(m_model, p.row, 1, p.collectionRow, step);
    }
    // With -1 as the collection row, the row counts among the collections, as in the model's
    // takeRows().
    for (const HxTreeLocation& c : qAsConst(collections)) {
        new RemovePresetCommand(m_model, c.collectionRow, 1, -1, step);
    }
    // Not pushed here: the model hands the command back through newCommand, so it reaches the
    // stack by the same way as the model's own changes.
    m_model->postCommand(step);
    return QModelIndex();
}

void HxProjTreeView::mousePressEvent(QMouseEvent* event)
{
    // Set before the base class sees the press, so the model knows the row from the start. A press
    // on empty space gives an invalid index, which clears the old one.
    if (m_model) {
        m_model->setPressIndex(indexAt(event->pos()));
    }
    HxTreeView::mousePressEvent(event);
    viewport()->update();
}

void HxProjTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_model) {
        m_model->setPressIndex(QModelIndex());
    }
    QTreeView::mouseReleaseEvent(event);
    viewport()->update();
}

void HxProjTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Comes before the base class handles the event, so that checks made during this drag do not
    // use files cached for an earlier one.
    if (m_model) {
        m_model->viewportEntered();
    }
    HxTreeView::dragEnterEvent(event);
}

void HxProjTreeView::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (m_model) {
        m_model->viewportEntered();
    }
    HxTreeView::dragLeaveEvent(event);
}

void HxProjTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // Whole collections dragged inside the tree go nowhere.
    if (event->source() == this && event->mimeData()->hasFormat(collectionFormat)) {
        // Returns without calling the base class, which could accept the move again.
        event->ignore();
        return;
    }
    HxTreeView::dragMoveEvent(event);
}

void HxProjTreeView::dropEvent(QDropEvent* event)
{
    // Turning the move into a copy before the base class handles the drop means the source is not
    // told to remove what was dragged.
    if (event->proposedAction() == Qt::MoveAction && !hasFocus()) {
        event->setDropAction(Qt::CopyAction);
    }
    HxTreeView::dropEvent(event);
    // Cleared only after the drop is handled, so the pressed row is known while the data is
    // placed. A drag normally ends without a mouse release reaching the view, so
    // mouseReleaseEvent() cannot be relied on for this.
    if (m_model) {
        m_model->setPressIndex(QModelIndex());
    }
}

void HxProjTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    dataChanged(QModelIndex(), QModelIndex());
    viewport()->update();
    emit selectionChangedSignal(!selected.isEmpty());
}
