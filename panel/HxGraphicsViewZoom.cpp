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

HxGraphicsViewZoom::HxGraphicsViewZoom(QGraphicsView* view) : QObject(view), view_(view)
{
    view_->viewport()->installEventFilter(this);
    view_->setMouseTracking(true);
}

bool HxGraphicsViewZoom::armed() const
{
    return QApplication::keyboardModifiers() == modifiers_;
}

void HxGraphicsViewZoom::setCursor(Qt::CursorShape shape)
{
    view_->viewport()->setCursor(shape);
}

void HxGraphicsViewZoom::setMagnifierCursor()
{
    const QPixmap picture(QStringLiteral(":/images/magnifier.png"));
    if (picture.isNull()) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    view_->viewport()->setCursor(QCursor(picture));
}

double HxGraphicsViewZoom::minimumScale() const
{
    const QRectF scene = view_->scene() ? view_->scene()->itemsBoundingRect() : QRectF();
    const QSize viewport = view_->viewport()->size();
    if (scene.isEmpty() || viewport.isEmpty()) {
        return 0.01;
    }
    const double fit =
        std::min(viewport.width() / scene.width(), viewport.height() / scene.height());
    return std::max(0.01, std::min(1.0, fit / 4));
}

void HxGraphicsViewZoom::zoom(double factor)
{
    const double current = view_->transform().m11();
    if (current > 0) {
        const double target = std::clamp(current * factor, minimumScale(), maximumScale);
        factor = target / current;
    }
    view_->scale(factor, factor);
    view_->centerOn(targetScenePos_);
    const QPointF offset = lastMousePos_ - QPointF(view_->viewport()->width() / 2.0,
                                                   view_->viewport()->height() / 2.0);
    const QPointF viewCentre = view_->mapFromScene(targetScenePos_);
    view_->centerOn(view_->mapToScene((viewCentre - offset).toPoint()));
    emit zoomed();
}

bool HxGraphicsViewZoom::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF delta = mouse->localPos() - lastMousePos_;
        if (std::abs(delta.x()) > 5 || std::abs(delta.y()) > 5) {
            lastMousePos_ = mouse->localPos();
            targetScenePos_ = view_->mapToScene(mouse->pos());
        }
        if (panning_ && armed()) {
            moved_ = true;
            view_->horizontalScrollBar()->setValue(view_->horizontalScrollBar()->value() +
                                                   panAnchor_.x() - mouse->pos().x());
            view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value() +
                                                 panAnchor_.y() - mouse->pos().y());
            panAnchor_ = mouse->pos();
        }
        return false;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (armed() && wheel->angleDelta().y() != 0 && wheel->angleDelta().x() == 0) {
            zoom(std::pow(zoomBase_, wheel->angleDelta().y()));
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
            panning_ = true;
            moved_ = false;
            panAnchor_ = mouse->pos();
            setCursor(Qt::ClosedHandCursor);
        } else if (mouse->button() == Qt::LeftButton) {
            moved_ = false;
            setMagnifierCursor();
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (!armed()) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        panning_ = false;
        if (!moved_ && mouse->button() == Qt::RightButton) {
            zoom(std::pow(zoomBase_, -200));
        } else if (!moved_ && mouse->button() == Qt::LeftButton) {
            zoom(std::pow(zoomBase_, 200));
        }
        moved_ = false;
        if (modifierKeyHeld_) {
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
        moved_ = false;
        modifierKeyHeld_ = true;
        setMagnifierCursor();
        return true;
    case QEvent::KeyRelease:
        moved_ = false;
        modifierKeyHeld_ = false;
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
                const double step = pinch->lastScaleFactor() <= pinch->scaleFactor() ? 1.08 : 0.92;
                qCDebug(hxlib_dbg) << "pinch" << step;
                zoom(step);
                pinchTotal_ = pinch->totalScaleFactor();
            }
            if (pinch->state() == Qt::GestureFinished) {
                pinchScale_ *= pinchTotal_;
                pinchTotal_ = 1.0;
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
