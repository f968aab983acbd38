/*
 * Draws one list row from the item's data roles: the background card first, then the picture with
 * its icon, then three texts on top. The selection state picks one colour set for both the card
 * and the texts. Painting also stores the row's rectangle, which the size hint reads later, so the
 * hint depends on what was painted before.
 */
#include "rvk/fwupdate/ListDelegate.h"

#include "rvk/fwupdate/HxDeviceUpdaterMgr.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace {

struct RowColours
{
    QColor top, middle, bottom, border, text;
};

// Both sets are built once, on first use, so the returned reference stays valid after the call.
const RowColours& coloursFor(bool selected)
{
    static const RowColours kSelected{
        {119, 213, 247}, {27, 134, 183}, {0, 120, 174}, {0, 90, 131}, Qt::white};
    static const RowColours kNormal{
        Qt::white, {220, 220, 220}, {210, 210, 210}, {211, 211, 211}, {41, 41, 41}};
    return selected ? kSelected : kNormal;
}

void paintBackground(QPainter* painter, const QRect& r, const RowColours& colours)
{
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, colours.top);
    // The middle colour is reached at nine tenths of the height: near pixel 89 in a 100-pixel row,
    // with the bottom colour at 99.
    gradient.setColorAt(0.9, colours.middle);
    gradient.setColorAt(1, colours.bottom);
    painter->fillRect(r, gradient);
    painter->setPen(QPen(colours.border, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topLeft(), r.bottomLeft());
    painter->drawLine(r.topRight(), r.bottomRight());
}

} // namespace

ListDelegate::ListDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    const QRect r = option.rect;
    m_lastRect = r;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const RowColours& colours = coloursFor(option.state & QStyle::State_Selected);
    paintBackground(painter, r, colours);

    const QFont nameFont(QStringLiteral("Monospace"), 20, QFont::Normal);
    int x = 10;
    const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!picture.isNull()) {
        // In a 512 x 100 row this is 497 x 80, so a 200 x 100 picture shrinks to 160 x 80 and ends
        // at 165, short of the text at 170.
        const QRect area = r.adjusted(5, 10, -10, -10);
        const QPixmap scaled =
            picture.scaled(area.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter->drawPixmap(area.left(), area.top() + (area.height() - scaled.height()) / 2,
                            scaled);
        const QPixmap icon = index.data(HxDeviceUpdaterMgr::statusIconRole).value<QPixmap>();
        if (!icon.isNull()) {
            const int side = QFontMetrics(nameFont).height();
            painter->setOpacity(0.8);
            painter->drawPixmap(QRect(area.topLeft() + QPoint(3, 6), QSize(side, side)), icon);
            // Full opacity again, or the texts below would be drawn at 0.8 too.
            painter->setOpacity(1);
        }
        x = 170;
    }

    painter->setPen(colours.text);
    painter->setFont(nameFont);
    QRect nameBounds;
    painter->drawText(r.adjusted(x, 20, 200, -30), Qt::AlignLeft,
                      index.data(Qt::DisplayRole).toString(), &nameBounds);
    const QFont smallFont(QStringLiteral("Monospace"), 10);
    painter->setFont(smallFont);
    // The name's measured bounds place the status 35 pixels lower; the extra 300 keep it from
    // being held to the name's width.
    painter->drawText(nameBounds.translated(0, 35).adjusted(0, 0, 300, 0), Qt::AlignLeft,
                      index.data(HxDeviceUpdaterMgr::statusRole).toString());

    QFont portFont(QStringLiteral("Monospace"), 10);
    portFont.setFixedPitch(true);
    painter->setFont(portFont);
    // Thirty digits set the column's width: at 8 pixels each, a 512-pixel row gives 512 - 10 - 240
    // = 262.
    const int left =
        r.width() - 10 -
        QFontMetrics(portFont).horizontalAdvance(QStringLiteral("123456789012345678901234567890"));
    QRect portArea = r.adjusted(0, 10, -10, -10);
    portArea.setLeft(r.left() + left);
    painter->drawText(portArea, Qt::AlignLeft,
                      QLatin1Char('\n') + index.data(HxDeviceUpdaterMgr::portRole).toString());
    painter->restore();
}

QSize ListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return m_lastRect.isEmpty() ? QSize(512, 100) : m_lastRect.size();
}
