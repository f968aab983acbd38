#pragma once

#include "panel/HxMultiDev.h"

struct HxPanelRecord;

// The Drevon's front-panel controller: the shared controller with the
// Drevon's own column layout on the deep-edit panels.
class HxDrevonGui : public HxMultiDev
{
    Q_OBJECT

public:
    using HxMultiDev::HxMultiDev;

    /// What sets the Drevon's front panel apart.
    static const HxPanelRecord& panelRecord();

    int remapSlot(int panel, int slot) const override;
};
