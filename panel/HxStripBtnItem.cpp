/*
 * Turns mouse presses and releases into frame changes of a two- or four-frame button, made through
 * the inherited setIndex() with a notify argument taken from the button flags. A press sets
 * m_pressed, moves may follow the pointer in and out of the button while it is set, and the
 * release clears it.
 */
#include "panel/HxStripBtnItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>

HxStripBtnItem::HxStripBtnItem(QGraphicsScene* scene, QGraphicsItem* parent, const QString& name)
    : HxStripItem(scene, parent, name)
{}

void HxStripBtnItem::setButtonFlag(int mask, bool on)
{
    m_buttonFlags = on ? (m_buttonFlags | mask) : (m_buttonFlags & ~mask);
}

int HxStripBtnItem::halfOf(const QPointF& pos) const
{
    return pos.x() > boundingRect().width() / 2 ? 1 : 0;
}

void HxStripBtnItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_frames < 2 || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const bool notify = m_buttonFlags & pressNotifies;
    // A full cycle takes two clicks: press 0 to 1, release 1 to 2, press 2 to 3, release 3 to 0.
    if (m_frames == 4) {
        setIndex(m_index != 0 ? 3 : 1, notify);
    } else if (m_frames == 2) {
        if (m_buttonFlags & split) {
            setIndex(halfOf(event->pos()), notify);
        } else {
            setIndex(m_index == 0 ? 1 : 0, notify);
        }
    }
    m_pressed = true;
    event->accept();
    update();
}

void HxStripBtnItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_frames >= 2 && !(m_buttonFlags & noTracking)) {
        // On two frames, leaving the button shows frame 0 and coming back shows frame 1, both
        // unreported.
        if (m_pressed) {
            const bool inside = boundingRect().contains(event->pos());
            if (inside && m_index == 0) {
                setIndex(1, false);
            } else if (!inside && m_index != 0) {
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
    m_pressed = false;
    if (m_frames < 2) {
        event->ignore();
        return;
    }
    const bool notify = m_buttonFlags & releaseNotifies;
    if (m_frames == 2) {
        if (m_buttonFlags & split) {
            setIndex(halfOf(event->pos()), notify);
        } else if (!(m_buttonFlags & latching)) {
            // A release outside the button still shows frame 0 but reports nothing.
            setIndex(0, notify && boundingRect().contains(event->pos()));
        }
    } else if (m_frames == 4) {
        setIndex(m_index == 1 ? 2 : 0, notify);
    }
    update();
}

void HxStripBtnItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // Qt sends this in place of the second press of a quick pair, so that press changes no frame.
    event->accept();
}

void HxStripBtnItem::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    HxObjectItem::wheelEvent(event);
    event->ignore();
}
