/*
 * Turns events of a graphics view's viewport into zooming about the mouse and panning by a right
 * drag. Mouse moves keep a pair of positions, one in the viewport and the scene point found under
 * it, and zoom() uses that pair to hold the point in place. Wheel, click and pinch handling meet
 * in zoom(), which limits the scale and emits zoomed(). A button press resets the moved flag that
 * the release reads to tell a click from a drag. Wheel, buttons and panning ask armed() first,
 * while gestures work without the modifiers.
 */
#include "panel/HxGraphicsViewZoom.h"

#include "midilib/HxLogCategories.h"

#include <QApplication>
#include <QGestureEvent>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPanGesture>
#include <QPinchGesture>
#include <QScrollBar>
#include <QSwipeGesture>
#include <QWheelEvent>

#include <cmath>

HxGraphicsViewZoom::HxGraphicsViewZoom(QGraphicsView* view) : QObject(view), m_view(view)
{
    // A scroll area gets its mouse and wheel events on the viewport, so the filter sits there and
    // not on the view itself.
    m_view->viewport()->installEventFilter(this);
    m_view->setMouseTracking(true);
}

bool HxGraphicsViewZoom::armed() const
{
    // This is equality, not a bit test: with Ctrl chosen, Ctrl+Shift does not arm the filter.
    return QApplication::keyboardModifiers() == m_modifiers;
}

void HxGraphicsViewZoom::setCursor(Qt::CursorShape shape)
{
    m_view->viewport()->setCursor(shape);
}

void HxGraphicsViewZoom::setMagnifierCursor()
{
    const QPixmap picture(QStringLiteral(":/images/magnifier.png"));
    if (picture.isNull()) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    m_view->viewport()->setCursor(QCursor(picture));
}

// The floor is a quarter of the scale at which the items fit, but between 0.01 and 1. Items of
// 4000 x 1000 in a viewport of 800 x 600 fit at 0.2, which gives 0.05. Without a scene, items or
// viewport area there is nothing to divide by, so 0.01 is returned.
double HxGraphicsViewZoom::minimumScale() const
{
    const QRectF scene = m_view->scene() ? m_view->scene()->itemsBoundingRect() : QRectF();
    const QSize viewport = m_view->viewport()->size();
    if (scene.isEmpty() || viewport.isEmpty()) {
        return 0.01;
    }
    const double fit =
        std::min(viewport.width() / scene.width(), viewport.height() / scene.height());
    return std::max(0.01, std::min(1.0, fit / 4));
}

void HxGraphicsViewZoom::zoom(double factor)
{
    const double current = m_view->transform().m11();
    // The factor is cut down so that the resulting scale stays in range: at scale 4 a factor of 3
    // becomes 2, as 8 is the limit. A scale that is not positive skips this, which also avoids
    // dividing by zero.
    if (current > 0) {
        const double target = std::clamp(current * factor, minimumScale(), maximumScale);
        factor = target / current;
    }
    m_view->scale(factor, factor);
    m_view->centerOn(m_targetScenePos);
    // Centring alone would move the target point away from the mouse, so the view is centred a
    // second time, shifted by the mouse's distance from the middle. In a viewport of 800 x 600
    // with the mouse at (500, 300) the offset is (100, 0); centring on view point (300, 300)
    // brings the target from (400, 300) to (500, 300).
    const QPointF offset = m_lastMousePos - QPointF(m_view->viewport()->width() / 2.0,
                                                    m_view->viewport()->height() / 2.0);
    const QPointF viewCentre = m_view->mapFromScene(m_targetScenePos);
    m_view->centerOn(m_view->mapToScene((viewCentre - offset).toPoint()));
    emit zoomed();
}

bool HxGraphicsViewZoom::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF delta = mouse->localPos() - m_lastMousePos;
        // The anchor follows the mouse after more than 5 pixels on one axis. Smaller jitter
        // between zoom steps therefore keeps the same scene point as the target.
        if (std::abs(delta.x()) > 5 || std::abs(delta.y()) > 5) {
            m_lastMousePos = mouse->localPos();
            m_targetScenePos = m_view->mapToScene(mouse->pos());
        }
        if (m_panning && armed()) {
            m_moved = true;
            // Moving the mouse right lowers the scroll value, so the scene follows the hand. The
            // anchor then advances to the current position, because the next move adds just its
            // own distance.
            m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->value() +
                                                    m_panAnchor.x() - mouse->pos().x());
            m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value() +
                                                  m_panAnchor.y() - mouse->pos().y());
            m_panAnchor = mouse->pos();
        }
        return false;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (armed() && wheel->angleDelta().y() != 0 && wheel->angleDelta().x() == 0) {
            // The power makes steps multiply evenly: a delta of 120 scales by about 1.197, and
            // -120 by the inverse. Returning true keeps the view from scrolling as well.
            zoom(std::pow(m_zoomBase, wheel->angleDelta().y()));
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        if (!armed()) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            m_panning = true;
            m_moved = false;
            m_panAnchor = mouse->pos();
            setCursor(Qt::ClosedHandCursor);
        } else if (mouse->button() == Qt::LeftButton) {
            m_moved = false;
            setMagnifierCursor();
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (!armed()) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_panning = false;
        // A right drag has set m_moved and must not zoom on release. A plain right click scales by
        // about 0.74, a left click by about 1.35.
        if (!m_moved && mouse->button() == Qt::RightButton) {
            zoom(std::pow(m_zoomBase, -200));
        } else if (!m_moved && mouse->button() == Qt::LeftButton) {
            zoom(std::pow(m_zoomBase, 200));
        }
        m_moved = false;
        if (m_modifierKeyHeld) {
            setMagnifierCursor();
        } else {
            setCursor(Qt::ArrowCursor);
        }
        return true;
    }
    case QEvent::KeyPress:
        if (!armed()) {
            return false;
        }
        m_moved = false;
        m_modifierKeyHeld = true;
        setMagnifierCursor();
        return true;
    case QEvent::KeyRelease:
        // There is no armed() test here: once the modifier is up the set no longer matches, yet
        // the cursor still has to go back.
        m_moved = false;
        m_modifierKeyHeld = false;
        setCursor(Qt::ArrowCursor);
        return false;
    case QEvent::Gesture: {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* swipe = static_cast<QSwipeGesture*>(gestures->gesture(Qt::SwipeGesture))) {
            if (swipe->state() == Qt::GestureFinished) {
                const bool back = swipe->horizontalDirection() == QSwipeGesture::Left ||
                                  swipe->verticalDirection() == QSwipeGesture::Up;
                qCDebug(hxlib_dbg) << (back ? "swipeTriggered(): swipe to previous"
                                            : "swipeTriggered(): swipe to next");
            }
        } else if (auto* pan = gestures->gesture(Qt::PanGesture)) {
            const bool active =
                pan->state() == Qt::GestureStarted || pan->state() == Qt::GestureUpdated;
            setCursor(active ? Qt::SizeAllCursor : Qt::ArrowCursor);
        }
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
                // The step has a fixed size and takes just its direction from the fingers: from
                // 1.0 to 1.1 gives 1.08, from 1.1 to 1.05 gives 0.92. Equal factors count as
                // opening.
                const double step = pinch->lastScaleFactor() <= pinch->scaleFactor() ? 1.08 : 0.92;
                qCDebug(hxlib_dbg) << "pinch" << step;
                zoom(step);
                m_pinchTotal = pinch->totalScaleFactor();
            }
            if (pinch->state() == Qt::GestureFinished) {
                m_pinchScale *= m_pinchTotal;
                m_pinchTotal = 1.0;
            }
        }
        return true;
    }
    case QEvent::GestureOverride:
        event->accept();
        return true;
    default:
        return false;
    }
}
