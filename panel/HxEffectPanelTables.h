#pragma once

#include "devices/HxPresetDescription.h"

#include <array>
#include <vector>

// Column codes of the deep-edit panels: 0 nothing, spacer (later slots one
// lower), back (later slots one higher), 1 a continuous control, N >= 2 a
// switch knob of N steps.
constexpr int spacerCode = -999;
constexpr int backCode = -1;
constexpr int noRow = -2000; // first code of a row that is not built

using HxColumnCodes = std::array<int, 6>;

struct HxEffectPanelRow
{
    int panel; // effect type 0..11, 12 the common panel
    HxColumnCodes display;
    HxColumnCodes knobs;
    HxColumnCodes buttons;
    int heelToeSlot;          // slot of the SET TOE / SET HEEL pair, or -1
    std::vector<int> markers; // six codes, ten for the stepped panel, none for no markers
    bool stepped;             // narrow step rows instead of the display and knob rows
};

// What one pedal's deep-edit panels are made of, in its panel record.
struct HxEffectPanelTable
{
    // Its common panel's column-5 display has a second display for the same
    // slot, and a column-5 button is made as two switches.
    bool doubleColumnFive;
    const std::vector<HxEffectPanelRow>* rows;
};

// What the pedals' rows are written with.
constexpr HxColumnCodes hxNoRowCodes = {noRow, 0, 0, 0, 0, 0};
inline std::vector<int> hxMarkersOf(const HxColumnCodes& codes)
{
    return std::vector<int>(codes.begin(), codes.end());
}

// Null for a fid/pid without deep-edit panels.
const HxEffectPanelTable* effectPanelTable(HxFidPid_t fidPid);
// Null when the pedal has no panel of that number.
const HxEffectPanelRow* effectPanelRow(HxFidPid_t fidPid, int panel);
