/*
 * Draws a picture with a message laid inside margins that shrink along with it. showMessage()
 * stores text, alignment and colour and repaints; the painting then reaches drawContents(), which
 * reads those members and not the base class's message. fitToWindow() replaces the pixmap, scales
 * the margins in proportion and centres the splash. A click starts fadeOut(), whose animation
 * needs a running event loop.
 */
#include "app/HxSplashScreen.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Device-independent size, the unit of window geometry: 800 pixels at a ratio of 2 measure 400.
QSizeF logicalSize(const QPixmap& pixmap)
{
    return QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
}

// The picture shrunk into target; a target left empty by the overshoot (a
// picture half again as large as the window) falls back to the window itself.
QPixmap shrunkInto(const QPixmap& pixmap, const QRect& target, const QRect& window)
{
    const QSize size = target.isEmpty() ? window.size() : target.size();
    // scaled() counts device pixels, so the logical size is multiplied by the ratio first.
    return pixmap.scaled(size * pixmap.devicePixelRatio(), Qt::KeepAspectRatio,
                         Qt::SmoothTransformation);
}

} // namespace

HxSplashScreen::HxSplashScreen(QWidget* parent, const QPixmap& pixmap) : QSplashScreen(pixmap)
{
    // Owned by the main window, still a window of its own.
    setParent(parent, windowFlags());
}

void HxSplashScreen::showMessage(const QString& text, int alignment, const QColor& colour)
{
    m_message = text;
    m_alignment = alignment;
    m_colour = colour;
    emit messageChanged(m_message);
    // repaint() draws at once, without waiting for the event loop, which may not be running yet
    // during start-up.
    repaint();
}

void HxSplashScreen::drawContents(QPainter* painter)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                            QPainter::SmoothPixmapTransform);
    painter->setPen(m_colour);
    const QRect area = rect().adjusted(m_hMargin, m_vMargin, -m_hMargin, -m_vMargin);
    if (Qt::mightBeRichText(m_message)) {
        QTextDocument document;
        document.setHtml(m_message);
        document.setTextWidth(area.width());
        QTextCursor cursor(&document);
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        // A document takes no drawText() flags, so the alignment is merged into the format of all
        // its blocks.
        format.setAlignment(Qt::Alignment(m_alignment));
        cursor.mergeBlockFormat(format);
        // The document's own text colour would ignore the message's.
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, m_colour);
        painter->save();
        // The document draws from its own origin; the shift puts that at the margins' corner.
        painter->translate(area.topLeft());
        document.documentLayout()->draw(painter, context);
        painter->restore();
    } else {
        painter->drawText(area, m_alignment, m_message);
    }
}

// The base class would hide the splash at once, so its handler is not called.
void HxSplashScreen::mousePressEvent(QMouseEvent* event)
{
    fadeOut(this, 400);
    event->accept();
}

void HxSplashScreen::fadeOut(QWidget* widget, int ms)
{
    auto* animation = new QPropertyAnimation(widget, "windowOpacity", widget);
    animation->setDuration(ms);
    // Starting from the present opacity avoids a jump when a fade is already under way. The
    // opacity stays 0 after the hide.
    animation->setStartValue(widget->windowOpacity());
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::OutQuart);
    connect(animation, &QPropertyAnimation::finished, widget, &QWidget::hide);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HxSplashScreen::fitToWindow(HxSplashScreen* splash, QWidget* window)
{
    const QSizeF picture = logicalSize(splash->pixmap());
    const QRect windowRect = window->geometry();
    if (picture.height() > windowRect.height()) {
        // The overshoot comes off both edges. A 900x600 picture over an 800x500 window gives d =
        // 100 and a target of 800x300, so the picture becomes 450x300.
        const int d = static_cast<int>(picture.height() - windowRect.height());
        splash->setPixmap(
            shrunkInto(splash->pixmap(), windowRect.adjusted(0, d, 0, -d), windowRect));
    }
    if (logicalSize(splash->pixmap()).width() > windowRect.width()) {
        const int d = static_cast<int>(logicalSize(splash->pixmap()).width() - windowRect.width());
        splash->setPixmap(
            shrunkInto(splash->pixmap(), windowRect.adjusted(d, 0, -d, 0), windowRect));
    }
    splash->resize(logicalSize(splash->pixmap()).toSize());
    // A missing picture leaves nothing to scale the margins by.
    if (!picture.isEmpty()) {
        // Measured against the size before shrinking: from 900x600 to 450x300, the margins 83 and
        // 112 become 41 and 56.
        splash->m_hMargin = static_cast<int>(splash->width() / picture.width() * splash->m_hMargin);
        splash->m_vMargin =
            static_cast<int>(splash->height() / picture.height() * splash->m_vMargin);
    }
    QRect placed(QPoint(0, 0), splash->size());
    placed.moveCenter(windowRect.center());
    splash->move(placed.topLeft());
    if (splash->isVisible()) {
        splash->repaint();
    }
}
