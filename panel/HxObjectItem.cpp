/*
 * Stores the control name in item data, scales positions by the panel scale and signals both
 * changes.
 */
#include "panel/HxObjectItem.h"

HxObjectItem::HxObjectItem(QGraphicsItem* parent) : QGraphicsObject(parent) {}

QString HxObjectItem::controlName() const
{
    return data(2).toString();
}

void HxObjectItem::setControlName(const QString& name)
{
    setData(2, name);
    m_name = name;
    emit controlNameChanged();
}

void HxObjectItem::setPos(const QPointF& pos)
{
    QGraphicsObject::setPos(pos * globalUiScale);
    emit posChanged();
}

void HxObjectItem::setOpacity(qreal opacity)
{
    // No signal is emitted here, as QGraphicsObject emits opacityChanged itself.
    QGraphicsObject::setOpacity(opacity);
}
