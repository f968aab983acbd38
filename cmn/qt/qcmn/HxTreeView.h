#pragma once

#include <QTreeView>

/// A tree view that tells about focus and presses and removes the selected
/// rows on Delete.
class HxTreeView : public QTreeView
{
    Q_OBJECT

public:
    using QTreeView::QTreeView;

signals:
    void focusOut();
    void focusIn();
    void mousePressed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    /// Removes the selected rows one by one; rows gone with an earlier one are skipped.
    virtual void removeSelectedRows();
};
