#include "panel/HxShadeItem.h"

#include <QEvent>

HxShadeItem::HxShadeItem(const QRectF& rect, QGraphicsItem* parent)
    : QGraphicsRectItem(rect, parent)
{
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
    setAcceptTouchEvents(true);
    setHandlesChildEvents(true);
}

bool HxShadeItem::sceneEvent(QEvent* event)
{
    QGraphicsRectItem::sceneEvent(event);
    event->accept();
    return true;
}
