#pragma once

#include "panel/HxDevGUIInfo.h"

// The layout descriptor of a pedal's front panel with its product's values;
// false (and the descriptor untouched) for a fid/pid that is not one of the
// three pedals.
bool panelDescriptor(HxFidPid_t fidPid, const QString& name, const QString& deviceName,
                     HxDevGUIInfo* descriptor);
