/*
 * Checks how resource paths are put together for shared images and for each of the three products,
 * and that the image table holds its entries in a fixed order. The registry works with static
 * functions and one static suffix, which changes the paths of later calls, so a test that sets it
 * must put it back. The table is reached by index or through productImageEntry, which picks a
 * product's entry from a group.
 */
#include "panel/HxImageRegistry.h"
#include "panel/HxImageTable.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Clears the suffix when the test ends, even if it ends early. The suffix is static, so later
// tests in the same process would otherwise get paths with @2x in them.
struct SuffixGuard
{
    ~SuffixGuard() { HxImageRegistry::setSuffix(QString()); }
};

TEST(HxImageRegistry, SharedPathsPutTheSuffixBetweenNameAndExtension)
{
    SuffixGuard guard;
    EXPECT_EQ(HxImageRegistry::defaultsPath("Knoblarge"),
              QStringLiteral(":/ui/res/shared/DefaultsKnoblarge.png"));
    EXPECT_EQ(HxImageRegistry::defaultsPath("Knobsmall"),
              QStringLiteral(":/ui/res/shared/DefaultsKnobsmall.png"));
    HxImageRegistry::setSuffix(QStringLiteral("@2x"));
    // The name goes after "Defaults", then comes the suffix, then the extension. With an empty
    // suffix the same call gives DefaultsKnobsmall.png.
    EXPECT_EQ(HxImageRegistry::defaultsPath("Knobsmall"),
              QStringLiteral(":/ui/res/shared/DefaultsKnobsmall@2x.png"));
    // Product paths take the suffix as well, and the 3 at the end of the id leads to the pid3
    // directory.
    EXPECT_EQ(HxImageRegistry::normalPanelPath(0x120003),
              QStringLiteral(":/ui/res/pid3/OstrelPanelDEFAULT@2x.png"));
}

TEST(HxImageRegistry, ProductPathsUseEachPedalsOwnNames)
{
    using Path = QString (*)(HxFidPid_t);
    // One path function with the result it must give for products 1, 2 and 3, in that order.
    struct Case
    {
        const char* what;
        Path path;
        const char* drevon;
        const char* kelvane;
        const char* ostrel;
    };
    // The names follow no common rule: the deep-edit panel has a different ending for each
    // product, and the NO_TAP ending is found on products 1 and 2 but not on 3. A path can
    // therefore not be derived from another product's path.
    const Case cases[] = {
        {"deep edit", &HxImageRegistry::deepEditPanelPath,
         ":/ui/res/pid1/DrevonPanelDEEPEDIT_WCLK.png",
         ":/ui/res/pid2/KelvanePanelMIDICLDEEPEDIT.png", ":/ui/res/pid3/OstrelPanelDEEPEDIT.png"},
        {"lamp", &HxImageRegistry::footswitchLedPath, ":/ui/res/pid1/DrevonFootswitchLED.png",
         ":/ui/res/pid2/KelvaneFootswitchLED.png", ":/ui/res/pid3/OstrelFootswitchLED.png"},
        {"normal", &HxImageRegistry::normalPanelPath, ":/ui/res/pid1/DrevonPanelDEFAULT_NO_TAP.png",
         ":/ui/res/pid2/KelvanePanelDEFAULT_NO_TAP.png", ":/ui/res/pid3/OstrelPanelDEFAULT.png"},
        {"extended", &HxImageRegistry::extendedPanelPath,
         ":/ui/res/pid1/DrevonPanelEXTENDED_NO_TAP.png",
         ":/ui/res/pid2/KelvanePanelEXTENDED_NO_TAP.png", ":/ui/res/pid3/OstrelPanelEXTENDED.png"},
        // Only Kelvane has names of its own for the tremolo marker labels.
        {"markers", &HxImageRegistry::markerLabelsTremPath, ":/ui/res/pid1/Drevon.png",
         ":/ui/res/pid2/KelvaneP1P2LabelsTrem.png", ":/ui/res/pid3/Ostrel.png"},
        {"markers ws", &HxImageRegistry::markerLabelsTremWSPath, ":/ui/res/pid1/Drevon.png",
         ":/ui/res/pid2/KelvaneP1P2LabelsTremWS.png", ":/ui/res/pid3/Ostrel.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.path(0x120001), QLatin1String(c.drevon));
        EXPECT_EQ(c.path(0x120002), QLatin1String(c.kelvane));
        EXPECT_EQ(c.path(0x120003), QLatin1String(c.ostrel));
        // Product numbers 0 and 4, a different family (0x13) and an id with no family part all
        // give an empty path, so a caller has to expect one for an unknown device.
        for (HxFidPid_t other : {0x120000u, 0x120004u, 0x130001u, 0x1234u}) {
            EXPECT_TRUE(c.path(other).isEmpty()) << std::hex << other;
        }
    }
}

TEST(HxImageRegistry, NamesThirtySevenDistinctImages)
{
    const QStringList& names = HxImageRegistry::imageNames();
    EXPECT_EQ(names.size(), 37);
    // A set drops duplicates, so an equal size shows that the names are distinct.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 37);
    EXPECT_EQ(names.first(), QStringLiteral("PanelDEEPEDIT"));
    EXPECT_EQ(names.last(), QStringLiteral("WindowbgTILE"));
}

TEST(HxImageTable, HoldsTheThirtyOneEntriesInOrder)
{
    const HxImageTable& table = imageTable();
    // Ends the test on a wrong size, because the loop below indexes the table up to 30 without a
    // check of its own.
    ASSERT_EQ(table.size(), 31u);
    // A sample of the entries, chosen around the places where a group begins or ends. Entries 19
    // to 30 are four groups of three, with product 1 first and product 3 last in each.
    const struct
    {
        int index;
        const char* path;
    } expected[] = {
        {0, ":/ui/res/shared/DefaultsCharSetsmall36x42px.png"},
        {1, ":/ui/res/shared/DefaultsKnobsmall.png"},
        {2, ":/ui/res/shared/DefaultsKnobswitchsmall2STEPS.png"},
        {9, ":/ui/res/shared/DefaultsKnobswitchsmall9STEPS.png"},
        {10, ":/ui/res/shared/DefaultsKnobswitchsmall11STEPS.png"},
        {12, ":/ui/res/shared/DefaultsKnobswitchsmall16STEPS.png"},
        {13, ":/ui/res/shared/DefaultsButtonSETTOE.png"},
        {14, ":/ui/res/shared/DefaultsButtonSETHEEL.png"},
        {15, ":/ui/res/shared/DefaultsSwitch2STEPS.png"},
        {16, ":/ui/res/shared/DefaultsP1P2Labels.png"},
        {17, ":/ui/res/pid2/KelvaneP1P2LabelsTrem.png"},
        {18, ":/ui/res/pid2/KelvaneP1P2LabelsTremWS.png"},
        {19, ":/ui/res/pid1/DrevonPanelDEFAULT_NO_TAP.png"},
        {21, ":/ui/res/pid3/OstrelPanelDEFAULT.png"},
        {22, ":/ui/res/pid1/DrevonPanelEXTENDED_NO_TAP.png"},
        {24, ":/ui/res/pid3/OstrelPanelEXTENDED.png"},
        {25, ":/ui/res/pid1/DrevonFootswitchLED.png"},
        {27, ":/ui/res/pid3/OstrelFootswitchLED.png"},
        {28, ":/ui/res/pid1/DrevonPanelDEEPEDIT_WCLK.png"},
        {29, ":/ui/res/pid2/KelvanePanelMIDICLDEEPEDIT.png"},
        {30, ":/ui/res/pid3/OstrelPanelDEEPEDIT.png"},
    };
    for (const auto& e : expected) {
        // The message counts from 1, so index 0 is reported as entry 1.
        EXPECT_EQ(table[size_t(e.index)].path, QLatin1String(e.path)) << "entry " << e.index + 1;
    }
    // The deep-edit group starts at index 28, so product 2 is at 28 + 1 = 29. Addresses are
    // compared: the result has to be the table's own entry, not a copy.
    EXPECT_EQ(productImageEntry(imgDeepEditPanels, 0x120002), &table[29]);
    // A product outside the group gives null, which callers must check before use.
    EXPECT_EQ(productImageEntry(imgFootswitchLeds, 0x120004), nullptr);
}

} // namespace
