/*
 * Adds the latching flag to whatever button flags the base constructor has set.
 */
#include "panel/HxStripSwitchItem.h"

HxStripSwitchItem::HxStripSwitchItem(QGraphicsScene* scene, QGraphicsItem* parent,
                                     const QString& name)
    : HxStripBtnItem(scene, parent, name)
{
    m_buttonFlags |= latching;
}
