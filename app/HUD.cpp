/*
 * Shows short texts in a translucent box over the parent widget and lets them fade. Starting a
 * message stores the text and two tick counts and starts a repeating timer; its slot then counts
 * the hold down and the fade up, and paints a new pixmap at the resulting opacity on each tick.
 * Stopping resets the counters, halts the timer and hides the label. The constructor runs one tick
 * by hand while the label is hidden.
 */
#include "app/HUD.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>

#include <algorithm>

HUD::HUD(QWidget* parent) : QLabel(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(tickMs);
    connect(m_timer, &QTimer::timeout, this, &HUD::updateTransparency);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    updateTransparency();
}

int HUD::ticksOf(int ms)
{
    // Adds one tick to the whole ticks in ms: 400 gives 425 / 25 = 17, and 25 gives 2. At 24 the
    // result is 1; below that, negative values included, it is 0.
    return ms + 1 >= tickMs ? (ms + tickMs) / tickMs : 0;
}

void HUD::showMessage(const QString& text, int holdMs, int fadeMs)
{
    if (!m_messagesOn) {
        return;
    }
    stopMessage();
    startMessage(text, holdMs, fadeMs);
}

void HUD::showMessageIfEnabled(const QString& text, int holdMs, int fadeMs)
{
    if (!m_optionalMessagesOn) {
        return;
    }
    startMessage(text, holdMs, fadeMs);
}

void HUD::reposition(int width)
{
    QWidget* parent = parentWidget();
    if (!parent) {
        return;
    }
    if (width == -1) {
        width = this->width();
    }
    // Parent 800 wide, box 200: x = 800 - 200 - 10 = 590. The outer max keeps x at 10 or more when
    // the box is wider than the parent.
    const int x = std::max(parent->width() - std::max(width, 5) - 10, 10);
    const int y = parent->height() - height() - 40;
    move(x, y);
}

void HUD::stopMessage()
{
    m_fadeTick = 0;
    if (m_fadeTicks < 0) {
        m_fadeTicks = 1;
    }
    m_holdTicksLeft = m_holdTicks;
    m_timer->stop();
    hide();
    m_message.clear();
}

void HUD::startMessage(const QString& text, int holdMs, int fadeMs)
{
    m_holdTicks = m_holdTicksLeft = ticksOf(holdMs);
    m_fadeTicks = ticksOf(fadeMs);
    reposition(-1);
    m_message = text;
    m_fadeTick = 0;
    if (m_fadeTicks < 0) {
        m_fadeTicks = 1;
    }
    m_holdTicksLeft = m_holdTicks;
    if (!m_timer->isActive()) {
        m_timer->start();
    }
    if (isHidden()) {
        show();
    }
}

void HUD::updateTransparency()
{
    // With 33 hold ticks and 17 fade ticks, ticks 1 to 33 stay opaque, 34 to 50 fade to zero, and
    // tick 51 takes m_fadeTick to 18, which ends the message.
    if (m_holdTicksLeft > 0) {
        --m_holdTicksLeft;
        m_fadeTick = 0;
    } else {
        ++m_fadeTick;
    }
    if (m_fadeTick > m_fadeTicks) {
        stopMessage();
    }
    // A fade shorter than one tick has no ticks: the text stays opaque until
    // the hold ends and is then gone.
    const double opacity =
        m_fadeTicks > 0 ? 1.0 - static_cast<double>(m_fadeTick) / m_fadeTicks : 1.0;
    m_textAlpha = static_cast<int>(opacity * 255);
    const int boxAlpha = static_cast<int>(opacity * 80);

    int textWidth = 0;
    const QFont font = fittingFont(&textWidth);
    const int lineHeight = QFontMetrics(font).height();
    const int lineFeeds = m_message.count(QLatin1Char('\n'));
    const int width = textWidth + 10;
    int height = lineHeight;
    if (lineFeeds > 0) {
        height = lineHeight * (lineFeeds + 1);
        reposition(width);
    }
    height += 10;
    if (width != m_lastWidth) {
        reposition(width);
    }
    m_lastWidth = width;
    drawBox(width, height, m_textAlpha, boxAlpha, font);
}

QFont HUD::fittingFont(int* textWidth) const
{
    QFont font;
    font.setFamily(QStringLiteral("Courier New"));
    font.setFixedPitch(true);
    int size = 23;
    font.setPointSize(size);
    const int available = parentWidget() ? parentWidget()->width() - 20 : 0;
    *textWidth = QFontMetrics(font).horizontalAdvance(m_message);
    // Sizes go 23, 21 and so on down to 1, where the loop stops even if the text is still too
    // wide. Without a parent the available width is 0, so a text that takes up space ends at 1.
    while (*textWidth > available && size > 1) {
        size = std::max(size - 2, 1);
        font.setPointSize(size);
        *textWidth = QFontMetrics(font).horizontalAdvance(m_message);
    }
    return font;
}

void HUD::drawBox(int width, int height, int textAlpha, int boxAlpha, const QFont& font)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read for the pixmap below.
        QPainter painter(&image);
        painter.setFont(font);
        QPainterPath box;
        box.addRoundedRect(QRectF(0, 0, width, height).adjusted(4, 4, -4, -4), 2, 2);
        QColor fill = m_background;
        fill.setAlpha(boxAlpha);
        painter.fillPath(box, fill);
        const QPen pen(QColor(200, 200, 200, textAlpha), 2, Qt::SolidLine, Qt::RoundCap,
                       Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPath(box);
        painter.drawText(rect(), Qt::AlignCenter, m_message);
    }
    resize(width, height);
    setPixmap(QPixmap::fromImage(image));
    raise();
    update();
}
