#include "panel/HxStripBtnItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>

HxStripBtnItem::HxStripBtnItem(QGraphicsScene* scene, QGraphicsItem* parent, const QString& name)
    : HxStripItem(scene, parent, name)
{}

void HxStripBtnItem::setButtonFlag(int mask, bool on)
{
    buttonFlags_ = on ? (buttonFlags_ | mask) : (buttonFlags_ & ~mask);
}

int HxStripBtnItem::halfOf(const QPointF& pos) const
{
    return pos.x() > boundingRect().width() / 2 ? 1 : 0;
}

void HxStripBtnItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (frames_ < 2 || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const bool notify = buttonFlags_ & pressNotifies;
    if (frames_ == 4) {
        setIndex(index_ != 0 ? 3 : 1, notify);
    } else if (frames_ == 2) {
        if (buttonFlags_ & split) {
            setIndex(halfOf(event->pos()), notify);
        } else {
            setIndex(index_ == 0 ? 1 : 0, notify);
        }
    }
    pressed_ = true;
    event->accept();
    update();
}

void HxStripBtnItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (frames_ >= 2 && !(buttonFlags_ & noTracking)) {
        if (pressed_) {
            const bool inside = boundingRect().contains(event->pos());
            if (inside && index_ == 0) {
                setIndex(1, false);
            } else if (!inside && index_ != 0) {
                setIndex(0, false);
            }
            update();
        }
        return;
    }
    HxObjectItem::mouseMoveEvent(event);
    event->ignore();
}

void HxStripBtnItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    pressed_ = false;
    if (frames_ < 2) {
        event->ignore();
        return;
    }
    const bool notify = buttonFlags_ & releaseNotifies;
    if (frames_ == 2) {
        if (buttonFlags_ & split) {
            setIndex(halfOf(event->pos()), notify);
        } else if (!(buttonFlags_ & latching)) {
            setIndex(0, notify && boundingRect().contains(event->pos()));
        }
    } else if (frames_ == 4) {
        setIndex(index_ == 1 ? 2 : 0, notify);
    }
    update();
}

void HxStripBtnItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void HxStripBtnItem::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    HxObjectItem::wheelEvent(event);
    event->ignore();
}
