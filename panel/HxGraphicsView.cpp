/*
 * Adds two things to the standard view: a signal on resize when the scene has items, and a note of
 * the wheel's scrolling direction taken at the start of each burst of wheel events.
 */
#include "panel/HxGraphicsView.h"

#include <QDateTime>
#include <QDebug>
#include <QWheelEvent>

namespace {

constexpr qint64 wheelPauseMs = 3000;

} // namespace

HxGraphicsView::HxGraphicsView(QWidget* parent) : QGraphicsView(parent)
{
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);
}

void HxGraphicsView::resizeEvent(QResizeEvent* event)
{
    if (scene() && !scene()->items().isEmpty()) {
        // Sent before the base class handles the event, so directly connected slots run first.
        emit viewResize();
    }
    QGraphicsView::resizeEvent(event);
}

void HxGraphicsView::wheelEvent(QWheelEvent* event)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A stored time of 0 means no wheel event yet; it yields 3001 ms, just over the pause, so the
    // very first event also reads the direction.
    const qint64 sincePrevious = m_lastWheelMs == 0 ? wheelPauseMs + 1 : now - m_lastWheelMs;
    // The first wheel after a pause tells which way this device scrolls.
    if (sincePrevious > wheelPauseMs) {
        m_invertedScrolling = event->inverted();
        qDebug() << "inverted" << event->inverted() << "wheel"
                 << (event->source() == Qt::MouseEventNotSynthesized) << sincePrevious;
    }
    m_lastWheelMs = now;
    qDebug() << "diff" << sincePrevious;
    QGraphicsView::wheelEvent(event);
}
