#pragma once

#include "panel/HxDevItem.h"

// One deep-edit panel of a pedal (an effect type, or the common panel): the
// controls of that panel, held as a list; they become children of the
// pedal's window item and are shown and hidden together.
class HxEffectPanel : public HxDevItem
{
    Q_OBJECT

public:
    HxEffectPanel(int effectType, HxFidPid_t fidPid, const HxDevGUIInfo& descriptor);
    ~HxEffectPanel() override;

    int effectType() const { return effectType_; }

private:
    int effectType_;
};
