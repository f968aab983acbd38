/*
 * Fills a fixed table with the resource paths of the panel artwork and looks up a pedal's own
 * entries in it. Shared images get their path by index, and pedal images by the first index of
 * their kind plus the position of the pedal's record. The table is built on the first call of
 * imageTable(), so the registry's suffix has to be set before that. Only paths are filled in here;
 * the pixmap keys start out null.
 */
#include "panel/HxImageTable.h"

#include "panel/HxImageRegistry.h"
#include "panel/HxPanelRecord.h"

#include <type_traits>

namespace {

// The pedals' own images stand three in a row, in the order of the records.
static_assert(std::tuple_size<std::remove_reference_t<decltype(panelRecords())>>::value ==
                  imgExtendedPanels - imgNormalPanels,
              "one image of a kind per panel record");

HxImageTable buildTable()
{
    HxImageTable table;
    auto shared = [&](int index, const char* name) {
        table[size_t(index)].path = HxImageRegistry::defaultsPath(name);
    };
    shared(imgCharSetSmall, "CharSetsmall36x42px");
    shared(imgKnobSmall, "Knobsmall");
    // The order must match the enumerators from imgKnobSwitchSmall2 on, which skip 10 and 13 to
    // 15. Entry 8 is therefore the 11-step image and lands at index 10, imgKnobSwitchSmall11.
    const char* const steps[] = {
        "Knobswitchsmall2STEPS",  "Knobswitchsmall3STEPS",  "Knobswitchsmall4STEPS",
        "Knobswitchsmall5STEPS",  "Knobswitchsmall6STEPS",  "Knobswitchsmall7STEPS",
        "Knobswitchsmall8STEPS",  "Knobswitchsmall9STEPS",  "Knobswitchsmall11STEPS",
        "Knobswitchsmall12STEPS", "Knobswitchsmall16STEPS",
    };
    for (int i = 0; i < 11; ++i) {
        shared(imgKnobSwitchSmall2 + i, steps[i]);
    }
    shared(imgButtonSetToe, "ButtonSETTOE");
    shared(imgButtonSetHeel, "ButtonSETHEEL");
    shared(imgSwitch2Steps, "Switch2STEPS");
    shared(imgP1P2Labels, "P1P2Labels");
    // Record i takes place i within each kind: for the second record these are indices 20, 23, 26
    // and 29.
    for (size_t i = 0; i < panelRecords().size(); ++i) {
        const HxFidPid_t fidPid = panelRecords()[i]->fidPid();
        table[imgNormalPanels + i].path = HxImageRegistry::normalPanelPath(fidPid);
        table[imgExtendedPanels + i].path = HxImageRegistry::extendedPanelPath(fidPid);
        table[imgFootswitchLeds + i].path = HxImageRegistry::footswitchLedPath(fidPid);
        table[imgDeepEditPanels + i].path = HxImageRegistry::deepEditPanelPath(fidPid);
        // One pedal has a stepped deep-edit panel, and the table one place for its labels.
        if (panelRecords()[i]->hasSteppedMarkers()) {
            table[imgP1P2LabelsTrem].path = HxImageRegistry::markerLabelsTremPath(fidPid);
            table[imgP1P2LabelsTremWS].path = HxImageRegistry::markerLabelsTremWSPath(fidPid);
        }
    }
    return table;
}

} // namespace

HxImageTable& imageTable()
{
    static HxImageTable table = buildTable();
    return table;
}

// The position is added to firstOfThree unchecked, so that must be the first index of a kind and
// not one inside it. The pointer refers into the static table and stays valid until the program
// ends.
HxImageEntry* productImageEntry(HxImageTableIndex firstOfThree, HxFidPid_t fidPid)
{
    for (size_t i = 0; i < panelRecords().size(); ++i) {
        if (panelRecords()[i]->fidPid() == fidPid) {
            return &imageTable()[size_t(firstOfThree) + i];
        }
    }
    return nullptr;
}
