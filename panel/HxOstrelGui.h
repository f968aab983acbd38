#pragma once

#include "panel/HxMultiDev.h"

// The Ostrel's front-panel controller: the shared controller with the
// Ostrel's own column layout on the deep-edit panels.
class HxOstrelGui : public HxMultiDev
{
    Q_OBJECT

public:
    using HxMultiDev::HxMultiDev;

    int remapSlot(int panel, int slot) const override;
};
