/*
 * Describes the Drevon to the shared panel code through a table of column codes, a record that
 * points at that table, and one slot remapping. The record stores the address of the rows, not a
 * copy, so the table must stay a static object.
 */
#include "panel/HxDrevonGui.h"

#include "devices/HxDevConfigTags.h"
#include "devices/HxPedalRecord.h"
#include "panel/HxPanelRecord.h"

namespace {

// In row 12 the B in column 4 makes no control but takes the running shift to -1, so column 5 gets
// slot 5 - (-1) = 6.
constexpr int B = backCode;
// Its first code is noRow, so no button row is built. Row 9 starts with 0 instead, and its button
// row is walked as usual.
const HxColumnCodes& none = hxNoRowCodes;

// The deep-edit panels: one row per effect type, then the common panel.
const std::vector<HxEffectPanelRow> drevonRows = {
    {0, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, none, -1, {}, false},
    {1, {1, 1, 1, 1, 1, 0}, {1, 3, 1, 1, 1, 0}, none, -1, {}, false},
    {2, {1, 1, 1, 1, 0, 0}, {1, 1, 2, 1, 0, 0}, none, -1, {}, false},
    {3, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, none, -1, {}, false},
    {4, {1, 1, 1, 1, 0, 0}, {5, 1, 1, 1, 0, 0}, none, -1, {}, false},
    {5, {1, 1, 1, 1, 1, 1}, {11, 1, 1, 1, 2, 1}, none, -1, {}, false},
    {6, {1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 9, 0}, none, -1, {}, false},
    {7, {1, 1, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0}, none, -1, {}, false},
    {8, {1, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}, none, -1, {}, false},
    {9, {1, 1, 1, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, -1, {}, false},
    {10, {1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 2, 0}, none, -1, {}, false},
    {11, {1, 1, 1, 0, 0, 0}, {16, 1, 1, 0, 0, 0}, none, -1, {}, false},
    {12, {1, 1, 1, 1, B, 1}, {5, 1, 0, 0, 0, 0}, {0, 0, 1, 1, B, 1}, 5, {}, false},
};

} // namespace

int HxDrevonGui::remapSlot(int panel, int slot) const
{
    // Only the common panel's slot 5 changes, to 4; slot 6 and the effect panels pass through.
    return isCommonPanel(panel) && slot == 5 ? 4 : slot;
}

const HxPanelRecord& HxDrevonGui::panelRecord()
{
    static const HxPanelRecord record{
        DrevonDevConfigTag::record(),
        createDrevonGui,
        /* lampCount */ 2,
        /* typeOffset2 */ 3,
        /* firstPanelType */ 0,
        /* overlayOffset */ 3,
        /* encoderOffset */ 5,
        {/* doubleColumnFive */ true, &drevonRows},
        {":/ui/res/pid1/Drevon%1%2.png", "PanelDEEPEDIT_WCLK", "FootswitchLED",
         "PanelDEFAULT_NO_TAP", "PanelEXTENDED_NO_TAP", "", ""},
    };
    return record;
}
