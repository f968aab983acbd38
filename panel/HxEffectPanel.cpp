/*
 * Tags a panel with its effect type and pedal, then makes the given controls its children, so that
 * deleting the panel deletes them too.
 */
#include "panel/HxEffectPanel.h"

HxEffectPanel::HxEffectPanel(int effectType, HxFidPid_t fidPid, const HxDevGUIInfo& descriptor)
    : m_effectType(effectType)
{
    setDescriptor(descriptor);
    setData(2, QStringLiteral("effectctrls_%1").arg(effectType));
    setData(4, fidPid);
    setData(5, descriptor.name);
}

HxEffectPanel::~HxEffectPanel() = default;

void HxEffectPanel::adoptItems(const QList<QGraphicsItem*>& items)
{
    setItemList(items);
    for (QGraphicsItem* item : items) {
        item->setParentItem(this);
    }
}
