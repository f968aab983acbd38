/*
 * Describes the Kelvane's front panel as data and adapts the shared controller's slot numbers and
 * labels to it. The table holds rows 0 to 12 with the column codes of the deep-edit panels, and
 * panelRecord() hands its address on together with offsets and image names. remapSlot() and
 * slotLabel() override the shared behaviour for the panels that deviate. A change to a row's
 * columns may therefore need a matching change in remapSlot().
 */
#include "panel/HxKelvaneGui.h"

#include "devices/HxDevConfigTags.h"
#include "devices/HxPedalRecord.h"
#include "panel/HxPanelRecord.h"

namespace {

// Short names for the two special codes, so that they stand out among the numbers in the rows
// below.
constexpr int S = spacerCode;
constexpr int B = backCode;
const HxColumnCodes& none = hxNoRowCodes;

// The deep-edit panels: one row per effect type, then the common panel.
const std::vector<HxEffectPanelRow> kelvaneRows = {
    {0, {1, 1, 1, 1, 1, 1}, {3, 8, 1, 1, 1, 5}, none, -1, hxMarkersOf({1, 1, 1, 1, 1, 1}), false},
    {1, {1, 1, 1, 1, 0, 0}, {6, 6, 7, 5, 0, 0}, none, -1, hxMarkersOf({1, 1, 1, 1, 0, 0}), false},
    {2, {1, 1, 0, 0, 0, 0}, {3, 3, 0, 0, 0, 0}, none, -1, hxMarkersOf({1, 1, 0, 0, 0, 0}), false},
    {3, none, none, none, -1, std::vector<int>(10, 1), true},
    {4, {1, 1, 0, 0, 0, 0}, {1, 4, 0, 0, 0, 0}, none, -1, hxMarkersOf({1, 1, 0, 0, 0, 0}), false},
    {5, {1, 1, 1, S, 1, 1}, {1, 1, 9, S, 1, 1}, none, -1, hxMarkersOf({1, 1, 1, S, 1, 1}), false},
    {6, {1, 1, 1, 1, 0, 0}, {4, 1, 7, 1, 0, 0}, none, -1, hxMarkersOf({1, 1, 1, 1, 0, 0}), false},
    {7, {1, 1, 1, 0, 0, 0}, {5, 1, 1, 0, 0, 0}, none, -1, hxMarkersOf({1, 1, 1, 0, 0, 0}), false},
    {8, {1, 1, 1, 0, 0, 0}, {6, 1, 1, 0, 0, 0}, none, -1, hxMarkersOf({1, 1, 1, 0, 0, 0}), false},
    {9,
     {1, 1, 1, 1, 1, 0},
     {1, 1, 1, 1, 0, 0},
     {0, 0, 0, 0, 1, 0},
     -1,
     hxMarkersOf({1, 1, 1, 1, 1, 0}),
     false},
    {10, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 2, 0, 0}, none, -1, hxMarkersOf({1, 1, 1, 1, 0, 0}), false},
    {11, {1, 1, 1, 1, 1, 0}, {7, 1, 5, 1, 5, 0}, none, -1, hxMarkersOf({1, 1, 1, 1, 1, 0}), false},
    {12,
     {1, 1, 1, B, 1, 0},
     {7, 0, 0, 0, 0, 0},
     {0, 1, 1, B, 1, 0},
     4,
     hxMarkersOf({1, 1, 0, 0, 0, 0}),
     false},
};

} // namespace

int HxKelvaneGui::remapSlot(int panel, int slot) const
{
    if (isCommonPanel(panel)) {
        // On the common panel slots from 3 up move down by one, so 2 and 3 both give 2.
        return slot > 2 ? slot - 1 : slot;
    }
    // Row 5 has a spacer in its fourth column. Counted from zero that is column 3, so columns 4
    // and 5 behind it become slots 3 and 4.
    if (panel == 5 && (slot == 4 || slot == 5)) {
        return slot - 1;
    }
    return slot;
}

// The third effect's labels carry a marker character in front.
QString HxKelvaneGui::slotLabel(int panel, int slot, const char* text) const
{
    const QString label = QString::fromLatin1(text);
    // Slots 1 to 8 lose the first character, while slots 0 and 9 keep their text whole. An empty
    // text stays empty.
    return panel == 3 && slot >= 1 && slot <= 8 ? label.mid(1) : label;
}

const HxPanelRecord& HxKelvaneGui::panelRecord()
{
    // Built on the first call and shared by later ones. The initialisers go by position, so they
    // must follow the field order of HxPanelRecord. In the image template %1 stands for the image
    // name and %2 for the resolution suffix.
    static const HxPanelRecord record{
        KelvaneDevConfigTag::record(),
        createKelvaneGui,
        /* lampCount */ 2,
        /* typeOffset2 */ 5,
        /* firstPanelType */ 5,
        /* overlayOffset */ 5,
        /* encoderOffset */ 5,
        {/* doubleColumnFive */ false, &kelvaneRows},
        {":/ui/res/pid2/Kelvane%1%2.png", "PanelMIDICLDEEPEDIT", "FootswitchLED",
         "PanelDEFAULT_NO_TAP", "PanelEXTENDED_NO_TAP", "P1P2LabelsTrem", "P1P2LabelsTremWS"},
    };
    return record;
}
