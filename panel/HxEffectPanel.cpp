#include "panel/HxEffectPanel.h"

HxEffectPanel::HxEffectPanel(int effectType, HxFidPid_t fidPid, const HxDevGUIInfo& descriptor)
    : effectType_(effectType)
{
    setDescriptor(descriptor);
    setData(2, QStringLiteral("effectctrls_%1").arg(effectType));
    setData(4, fidPid);
    setData(5, descriptor.name);
}

// Items never handed to a window or a scene have no other owner.
HxEffectPanel::~HxEffectPanel()
{
    for (QGraphicsItem* item : children()) {
        if (!item->parentItem() && !item->scene()) {
            delete item;
        }
    }
    effectType_ = 0;
}
