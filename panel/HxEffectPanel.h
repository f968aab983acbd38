#pragma once

#include "panel/HxDevItem.h"

// One deep-edit panel of a pedal (an effect type, or the common panel): the
// controls of that panel, held as a list and shown and hidden together. The
// panel owns them as its child items until they are attached to the pedal's
// window, which then owns them in its scene.
class HxEffectPanel : public HxDevItem
{
    Q_OBJECT

public:
    HxEffectPanel(int effectType, HxFidPid_t fidPid, const HxDevGUIInfo& descriptor);
    ~HxEffectPanel() override;

    // Lists the items and takes them as the panel's own, out of any scene.
    void adoptItems(const QList<QGraphicsItem*>& items);
    int effectType() const { return m_effectType; }

private:
    int m_effectType;
};
