#include "panel/HxItemTitleBar.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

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
    QFont font(QStringLiteral("Monospace"), highDpi ? 16 : 24);
    font.setWeight(25);
    return font;
}

} // namespace

HxItemTitleBar::HxItemTitleBar()
    : font_(titleFont()), pen_(QBrush(QColor(QStringLiteral("#F2FFFFFF"))), 2, Qt::SolidLine,
                               Qt::SquareCap, Qt::BevelJoin),
      brush_(QColor(QStringLiteral("#60000000"))),
      closeIconSource_(QStringLiteral(":/res/material/ic_close_white_24dp_2x.png")),
      hoverColour_(QStringLiteral("#40FF0000")), secondHoverColour_(QStringLiteral("#20FF0000"))
{
    barHeight_ = std::max(QFontMetrics(font_).height(), minimumBarHeight_);
}

void HxItemTitleBar::setGeometry(const QRectF& outline)
{
    if (fuzzyEqualRect(outline, itemRect_)) {
        return;
    }
    itemRect_ = outline;
    barRect_ = outline;
    barRect_.setHeight(barHeight_ + 4);
    textRect_ = barRect_;
    closeRect_ = QRectF();
    closeRect_.setTop(barRect_.top() + 20);
    closeRect_.setBottom(barRect_.bottom() - 20);
    closeRect_.setRight(barRect_.right() - 20);
    closeRect_.setLeft(barRect_.right() - 3 * barRect_.height());
    const QSize target = closeRect_.size().toSize();
    scaledCloseIcon_ =
        closeIconSource_.isNull() || target.isEmpty()
            ? QPixmap()
            : closeIconSource_.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!scaledCloseIcon_.isNull()) {
        closeRect_.setSize(scaledCloseIcon_.size());
        closeRect_.moveRight(barRect_.right() - 20);
    }
}

void HxItemTitleBar::setMinimumHeight(int h)
{
    minimumBarHeight_ = h;
    barHeight_ = std::max(QFontMetrics(font_).height(), h);
}

void HxItemTitleBar::setTitle(const QString& title)
{
    title_ = title;
    if (!title_.isEmpty()) {
        title_ = title_.trimmed();
        if (title_.startsWith(QLatin1Char('|'))) {
            title_ = title_.mid(1).trimmed();
        }
    }
}

void HxItemTitleBar::draw(QPainter* painter, const QPen& pen)
{
    painter->save();
    const QPen& outline = pen == QPen() ? pen_ : pen;
    painter->setPen(outline);
    painter->setBrush(brush_);
    painter->drawRect(barRect_.adjusted(6, 0, -6, 0));
    // The title runs from the left up to the close button.
    if (!title_.isEmpty()) {
        const double right = closeRect_.isNull() ? textRect_.right() : closeRect_.left();
        const QRectF text(textRect_.left() + 30, textRect_.top(), right - textRect_.left() - 50,
                          textRect_.height());
        painter->setFont(font_);
        painter->setPen(outline.color());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(font_).elidedText(title_, Qt::ElideRight,
                                                         int(std::max(0.0, text.width()))));
    }
    if (closeHovered_ || closePressed_) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(secondHoverColour_);
        painter->drawRoundedRect(closeRect_.adjusted(-10, -10, 10, 10), 8, 8);
        painter->setBrush(hoverColour_);
        painter->drawRoundedRect(closeRect_.adjusted(-4, -4, 4, 4), 6, 6);
        if (closePressed_) {
            painter->drawRoundedRect(closeRect_.adjusted(-4, -4, 4, 4), 6, 6);
        }
    }
    if (!scaledCloseIcon_.isNull()) {
        painter->drawPixmap(closeRect_.topLeft(), scaledCloseIcon_);
    }
    painter->restore();
}
