#pragma once

#include "panel/HxMultiDev.h"

struct HxPanelRecord;

// The Kelvane's front-panel controller: the shared controller with the
// Kelvane's own column layout on the deep-edit panels.
class HxKelvaneGui : public HxMultiDev
{
    Q_OBJECT

public:
    using HxMultiDev::HxMultiDev;

    /// What sets the Kelvane's front panel apart.
    static const HxPanelRecord& panelRecord();

    int remapSlot(int panel, int slot) const override;
    QString slotLabel(int panel, int slot, const char* text) const override;
};
