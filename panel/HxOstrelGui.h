#pragma once

#include "panel/HxMultiDev.h"

struct HxPanelRecord;

// The Ostrel's front-panel controller: the shared controller with the
// Ostrel's own column layout on the deep-edit panels.
class HxOstrelGui : public HxMultiDev
{
    Q_OBJECT

public:
    using HxMultiDev::HxMultiDev;

    /// What sets the Ostrel's front panel apart.
    static const HxPanelRecord& panelRecord();

    int remapSlot(int panel, int slot) const override;
};
