#pragma once

#include <QAbstractItemDelegate>
#include <QRect>

/// Paints a row of the firmware chooser: a gradient card with the pedal's
/// picture and status icon, its name and status, and its ports on the right.
class ListDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit ListDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    /// 512 x 100 until a row has been painted, then that row's size.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Painting is const, yet the size hint follows the last row painted.
    mutable QRect m_lastRect;
};
