/*
 * Passes focus changes and mouse presses on as signals and makes Delete remove the selected rows
 * through the model. The focus signals follow the base handling, while mousePressed goes out
 * before it, so a receiver still sees the old selection.
 */
#include "cmn/qt/qcmn/HxTreeView.h"

#include <QKeyEvent>
#include <QPersistentModelIndex>

void HxTreeView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    emit focusIn();
}

void HxTreeView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    emit focusOut();
}

void HxTreeView::mousePressEvent(QMouseEvent* event)
{
    emit mousePressed();
    QTreeView::mousePressEvent(event);
    viewport()->update();
}

void HxTreeView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        removeSelectedRows();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void HxTreeView::removeSelectedRows()
{
    if (!model() || !selectionModel()) {
        return;
    }
    // Persistent indexes follow each removal: once row 2 is gone, a held sibling row 5 reads 4. A
    // child removed with its parent becomes invalid.
    QList<QPersistentModelIndex> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows << index;
    }
    for (const QPersistentModelIndex& row : qAsConst(rows)) {
        if (row.isValid()) {
            model()->removeRows(row.row(), 1, row.parent());
        }
    }
    viewport()->update();
}
