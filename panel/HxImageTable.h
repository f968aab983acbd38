#pragma once

#include "devices/HxPresetDescription.h"
#include "panel/HxImageEntry.h"

#include <array>

// Positions in the image table of the images the panels share and of each
// pedal's own (three in a row: Drevon, Kelvane, Ostrel).
enum HxImageTableIndex : int
{
    imgCharSetSmall = 0,
    imgKnobSmall,
    imgKnobSwitchSmall2,
    imgKnobSwitchSmall3,
    imgKnobSwitchSmall4,
    imgKnobSwitchSmall5,
    imgKnobSwitchSmall6,
    imgKnobSwitchSmall7,
    imgKnobSwitchSmall8,
    imgKnobSwitchSmall9,
    imgKnobSwitchSmall11,
    imgKnobSwitchSmall12,
    imgKnobSwitchSmall16,
    imgButtonSetToe,
    imgButtonSetHeel,
    imgSwitch2Steps,
    imgP1P2Labels,
    imgP1P2LabelsTrem,
    imgP1P2LabelsTremWS,
    imgNormalPanels,
    imgExtendedPanels = imgNormalPanels + 3,
    imgFootswitchLeds = imgExtendedPanels + 3,
    imgDeepEditPanels = imgFootswitchLeds + 3,
    imageTableSize = imgDeepEditPanels + 3,
};

using HxImageTable = std::array<HxImageEntry, imageTableSize>;

// The program's image table, formed on first use with the registry's suffix
// at that moment; lives to the end of the program.
HxImageTable& imageTable();

// The entry of a pedal's own image (imgNormalPanels, imgExtendedPanels,
// imgFootswitchLeds or imgDeepEditPanels); null for any other fid/pid.
HxImageEntry* productImageEntry(HxImageTableIndex firstOfThree, HxFidPid_t fidPid);
