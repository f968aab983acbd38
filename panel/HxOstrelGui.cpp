/*
 * Supplies the Ostrel's panel data and its one deviation in slot numbering. The table of rows
 * covers effect types 0 to 11 and, as row 12, the common panel. The panel record points to that
 * table and joins it with the device record, the factory, the offsets and the artwork names, while
 * remapSlot adjusts slots on the common panel at run time.
 */
#include "panel/HxOstrelGui.h"

#include "devices/HxDevConfigTags.h"
#include "devices/HxPedalRecord.h"
#include "panel/HxPanelRecord.h"

namespace {

constexpr int B = backCode;
// A reference, so the rows below name the shared empty columns without a copy of their own here.
const HxColumnCodes& none = hxNoRowCodes;

// The deep-edit panels: one row per effect type, then the common panel.
const std::vector<HxEffectPanelRow> ostrelRows = {
    {0, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, none, -1, hxMarkersOf({1, 1, 1, 0, 0, 0}), false},
    {1, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, none, -1, hxMarkersOf({1, 1, 0, 0, 0, 0}), false},
    {2, {1, 1, 0, 0, 0, 0}, {7, 3, 0, 0, 0, 0}, none, -1, hxMarkersOf({1, 1, 0, 0, 0, 0}), false},
    {3, {1, 1, 1, 1, 1, 0}, {1, 1, 1, 3, 1, 0}, none, -1, hxMarkersOf({1, 1, 1, 1, 1, 0}), false},
    {4, {1, 1, 1, 1, 0, 0}, {1, 1, 3, 2, 0, 0}, none, -1, hxMarkersOf({1, 1, 1, 1, 0, 0}), false},
    {5, {1, 1, 1, 1, 1, 1}, {1, 6, 1, 1, 1, 1}, none, -1, hxMarkersOf({1, 1, 1, 1, 1, 1}), false},
    {6, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 3, 0, 0}, none, -1, hxMarkersOf({1, 1, 1, 1, 0, 0}), false},
    {7, {1, 1, 1, 0, 0, 0}, {1, 2, 1, 0, 0, 0}, none, -1, hxMarkersOf({1, 1, 1, 0, 0, 0}), false},
    {8, {1, 1, 1, 0, 0, 0}, {1, 1, 2, 0, 0, 0}, none, -1, hxMarkersOf({1, 1, 1, 0, 0, 0}), false},
    {9, {1, 1, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0}, none, -1, hxMarkersOf({1, 1, 0, 0, 0, 0}), false},
    {10, {1, 1, 1, 0, 0, 0}, {1, 4, 3, 0, 0, 0}, none, -1, hxMarkersOf({1, 1, 1, 0, 0, 0}), false},
    {11, {1, 1, 1, 0, 0, 0}, {1, 1, 2, 0, 0, 0}, none, -1, hxMarkersOf({1, 1, 1, 0, 0, 0}), false},
    {12,
     {1, 1, 1, 1, B, 1},
     {1, 0, 2, 0, 0, 0},
     {0, 1, 0, 1, B, 1},
     5,
     hxMarkersOf({1, 1, 1, 0, 0, 0}),
     false},
};

} // namespace

int HxOstrelGui::remapSlot(int panel, int slot) const
{
    // On the common panel slot 4 becomes 3, while slots 3 and 5 stay as they are; on an effect
    // panel slot 4 remains 4.
    return isCommonPanel(panel) && slot == 4 ? 3 : slot;
}

const HxPanelRecord& HxOstrelGui::panelRecord()
{
    // Built on the first call and kept to the end of the program, so callers may hold on to the
    // reference.
    static const HxPanelRecord record{
        OstrelDevConfigTag::record(),
        createOstrelGui,
        /* lampCount */ 3,
        /* typeOffset2 */ 5,
        /* firstPanelType */ 5,
        /* overlayOffset */ 5,
        /* encoderOffset */ 5,
        {/* doubleColumnFive */ false, &ostrelRows},
        {":/ui/res/pid3/Ostrel%1%2.png", "PanelDEEPEDIT", "FootswitchLED", "PanelDEFAULT",
         "PanelEXTENDED", "", ""},
    };
    return record;
}
