/*
 * Lays out and paints a title strip with a close button along the top of an item. setGeometry()
 * derives the bar, text and close rectangles from the item's outline and scales the icon to fit;
 * draw() then paints from these stored values. The bar height comes from the font and the minimum
 * height, and a changed minimum reaches the rectangles when setGeometry() next gets a different
 * outline. Hover and press are flags set from outside that alter just the next drawing.
 */
#include "panel/HxItemTitleBar.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

// qFuzzyCompare is relative and fails when one side is zero. Adding 1 makes 0 and 1e-14 compare as
// equal.
bool fuzzyEqualRect(const QRectF& a, const QRectF& b)
{
    return qFuzzyCompare(a.x() + 1, b.x() + 1) && qFuzzyCompare(a.y() + 1, b.y() + 1) &&
           qFuzzyCompare(a.width() + 1, b.width() + 1) &&
           qFuzzyCompare(a.height() + 1, b.height() + 1);
}

QFont titleFont()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool highDpi = screen && screen->logicalDotsPerInch() > 96;
    // Point sizes grow with the screen's resolution, so a denser screen gets fewer points: 24 pt
    // at 96 dpi and 16 pt at 144 dpi are both 32 pixels. Without a screen the larger size is used.
    QFont font(QStringLiteral("Monospace"), highDpi ? 16 : 24);
    font.setWeight(25);
    return font;
}

} // namespace

// Colours are written alpha first, so #60000000 is a translucent black. The pixmap and the screen
// query need the application object to exist already.
HxItemTitleBar::HxItemTitleBar()
    : m_font(titleFont()), m_pen(QBrush(QColor(QStringLiteral("#F2FFFFFF"))), 2, Qt::SolidLine,
                                 Qt::SquareCap, Qt::BevelJoin),
      m_brush(QColor(QStringLiteral("#60000000"))),
      m_closeIconSource(QStringLiteral(":/res/material/ic_close_white_24dp_2x.png")),
      m_hoverColour(QStringLiteral("#40FF0000")), m_secondHoverColour(QStringLiteral("#20FF0000"))
{
    m_barHeight = std::max(QFontMetrics(m_font).height(), m_minimumBarHeight);
}

void HxItemTitleBar::setGeometry(const QRectF& outline)
{
    // An unchanged outline returns early, which saves scaling the icon again.
    if (fuzzyEqualRect(outline, m_itemRect)) {
        return;
    }
    m_itemRect = outline;
    m_barRect = outline;
    m_barRect.setHeight(m_barHeight + 4);
    m_textRect = m_barRect;
    m_closeRect = QRectF();
    m_closeRect.setTop(m_barRect.top() + 20);
    m_closeRect.setBottom(m_barRect.bottom() - 20);
    m_closeRect.setRight(m_barRect.right() - 20);
    // This wide box only limits the icon, whose aspect ratio then decides the real button size.
    // With a bar of 800 x 54 at the origin the box runs from 638 to 780 and is 14 high; a square
    // icon becomes 14 x 14 and is moved to end at 780. A bar 40 high or less leaves no room
    // between the margins, and no icon is made.
    m_closeRect.setLeft(m_barRect.right() - 3 * m_barRect.height());
    const QSize target = m_closeRect.size().toSize();
    m_scaledCloseIcon =
        m_closeIconSource.isNull() || target.isEmpty()
            ? QPixmap()
            : m_closeIconSource.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!m_scaledCloseIcon.isNull()) {
        m_closeRect.setSize(m_scaledCloseIcon.size());
        m_closeRect.moveRight(m_barRect.right() - 20);
    }
}

void HxItemTitleBar::setMinimumHeight(int h)
{
    m_minimumBarHeight = h;
    m_barHeight = std::max(QFontMetrics(m_font).height(), h);
}

void HxItemTitleBar::setTitle(const QString& title)
{
    m_title = title;
    if (!m_title.isEmpty()) {
        m_title = m_title.trimmed();
        // One leading bar character is dropped together with the blanks around it: " | Drive "
        // becomes "Drive".
        if (m_title.startsWith(QLatin1Char('|'))) {
            m_title = m_title.mid(1).trimmed();
        }
    }
}

void HxItemTitleBar::draw(QPainter* painter, const QPen& pen)
{
    painter->save();
    const QPen& outline = pen == QPen() ? m_pen : pen;
    painter->setPen(outline);
    painter->setBrush(m_brush);
    painter->drawRect(m_barRect.adjusted(6, 0, -6, 0));
    // The title runs from the left up to the close button.
    if (!m_title.isEmpty()) {
        const double right = m_closeRect.isNull() ? m_textRect.right() : m_closeRect.left();
        // The text starts 30 in from the left and ends 20 before the button. In a narrow bar the
        // width can turn negative, hence the limit at zero when eliding.
        const QRectF text(m_textRect.left() + 30, m_textRect.top(), right - m_textRect.left() - 50,
                          m_textRect.height());
        painter->setFont(m_font);
        painter->setPen(outline.color());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(m_font).elidedText(m_title, Qt::ElideRight,
                                                          int(std::max(0.0, text.width()))));
    }
    if (m_closeHovered || m_closePressed) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_secondHoverColour);
        painter->drawRoundedRect(m_closeRect.adjusted(-10, -10, 10, 10), 8, 8);
        painter->setBrush(m_hoverColour);
        painter->drawRoundedRect(m_closeRect.adjusted(-4, -4, 4, 4), 6, 6);
        // Painting the same translucent colour a second time makes the pressed state stronger than
        // hovering.
        if (m_closePressed) {
            painter->drawRoundedRect(m_closeRect.adjusted(-4, -4, 4, 4), 6, 6);
        }
    }
    if (!m_scaledCloseIcon.isNull()) {
        painter->drawPixmap(m_closeRect.topLeft(), m_scaledCloseIcon);
    }
    painter->restore();
}
