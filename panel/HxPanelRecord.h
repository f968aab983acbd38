#pragma once

#include "devices/HxPresetDescription.h"
#include "panel/HxEffectPanelTables.h"
#include "panel/HxFrontPanelFactories.h"

#include <array>

struct HxPedalRecord;

/// The names of a pedal's own artwork in the external resource file.
struct HxPanelImages
{
    /// Takes the image's name, then the resolution suffix.
    const char* pathTemplate;
    const char* deepEditPanel;
    const char* footswitchLed;
    const char* normalPanel;
    const char* extendedPanel;
    /// The marker labels of a stepped deep-edit panel; empty without one.
    const char* markerLabelsTrem;
    const char* markerLabelsTremWS;
};

/// Everything that sets one pedal's front panel apart, in one record beside
/// its controller class (HxDrevonGui.cpp, ...): what the descriptor, the
/// deep-edit panels, the artwork and the factory take. What the device
/// record already says (key, hidden knobs, assignable pots) is read there.
struct HxPanelRecord
{
    const HxPedalRecord& pedal;
    HxFrontPanelFactory factory;
    int lampCount;
    int typeOffset2;
    /// Panels are made for the types first, first + 1, ... mod 12.
    int firstPanelType;
    int overlayOffset;
    int encoderOffset;
    HxEffectPanelTable effectPanels;
    HxPanelImages images;

    HxFidPid_t fidPid() const;
    /// One assign button per assignable pot.
    int assignButtonCount() const;
    bool hasKnob(int index) const;
    bool hasSteppedMarkers() const;
};

/// The Drevon, Kelvane and Ostrel panel records, in the order of the
/// device records.
const std::array<const HxPanelRecord*, 3>& panelRecords();
/// Null for a fid/pid that is none of the three pedals.
const HxPanelRecord* findPanelRecord(HxFidPid_t fidPid);
