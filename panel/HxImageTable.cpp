#include "panel/HxImageTable.h"

#include "panel/HxImageRegistry.h"

namespace {

constexpr HxFidPid_t products[3] = {0x120001, 0x120002, 0x120003};

HxImageTable buildTable()
{
    HxImageTable table;
    auto shared = [&](int index, const char* name) {
        table[size_t(index)].path = HxImageRegistry::defaultsPath(name);
    };
    shared(imgCharSetSmall, "CharSetsmall36x42px");
    shared(imgKnobSmall, "Knobsmall");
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
    table[imgP1P2LabelsTrem].path = HxImageRegistry::markerLabelsTremPath(products[1]);
    table[imgP1P2LabelsTremWS].path = HxImageRegistry::markerLabelsTremWSPath(products[1]);
    for (size_t i = 0; i < 3; ++i) {
        table[imgNormalPanels + i].path = HxImageRegistry::normalPanelPath(products[i]);
        table[imgExtendedPanels + i].path = HxImageRegistry::extendedPanelPath(products[i]);
        table[imgFootswitchLeds + i].path = HxImageRegistry::footswitchLedPath(products[i]);
        table[imgDeepEditPanels + i].path = HxImageRegistry::deepEditPanelPath(products[i]);
    }
    return table;
}

} // namespace

HxImageTable& imageTable()
{
    static HxImageTable table = buildTable();
    return table;
}

HxImageEntry* productImageEntry(HxImageTableIndex firstOfThree, HxFidPid_t fidPid)
{
    for (size_t i = 0; i < 3; ++i) {
        if (products[i] == fidPid) {
            return &imageTable()[size_t(firstOfThree) + i];
        }
    }
    return nullptr;
}
