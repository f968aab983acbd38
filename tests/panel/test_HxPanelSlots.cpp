#include "panel/HxPanelDescriptors.h"
#include "panel/HxPanelSlots.h"

#include <gtest/gtest.h>

namespace {

HxDevGUIInfo descriptorWith(const char* skipMask, int encoderOffset, int overlayOffset)
{
    HxDevGUIInfo d;
    d.skipMask = HxDevGUIInfo::skipMaskFromText(skipMask);
    d.encoderOffset = encoderOffset;
    d.overlayOffset = overlayOffset;
    return d;
}

// Both directions between effect types and the frames of the encoder and the
// type overlay, on the three pedals' own descriptors.
TEST(HxPanelSlots, FramesAndTypesTurnIntoEachOther)
{
    struct Case
    {
        int product;
        int type;
        int encoderFrame;
        int overlayFrame;
    };
    const Case cases[] = {
        {1, 0, 5, 3}, {1, 3, 8, 6}, {1, 6, 11, 9}, {1, 7, 0, 10}, {1, 9, 2, 0},   {1, 11, 4, 2},
        {2, 3, 8, 8}, {2, 7, 0, 0}, {2, 11, 4, 4}, {3, 0, 5, 5},  {3, 6, 11, 11}, {3, 7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "product " << c.product << " type " << c.type);
        HxDevGUIInfo d;
        ASSERT_TRUE(panelDescriptor(makeFidPid(0x12, c.product), QStringLiteral("SN"),
                                    QStringLiteral("pedal"), &d));
        const HxPanelSlots arithmetic(d);
        EXPECT_EQ(arithmetic.encoderFrame(c.type), c.encoderFrame);
        EXPECT_EQ(arithmetic.overlayFrame(c.type), c.overlayFrame);
        EXPECT_EQ(arithmetic.typeOfEncoderFrame(c.encoderFrame), c.type);
        EXPECT_EQ(arithmetic.typeOfOverlayFrame(c.overlayFrame), c.type);
    }
}

// Skipped common arithmetic move the parameter numbers of the arithmetic after them.
TEST(HxPanelSlots, SkippedCommonSlotsShiftTheParametersAfterThem)
{
    struct Case
    {
        const char* mask;
        int slot;
        bool skipped;
        int skippedBefore;
        int param;       // on the common panel
        int paramOnType; // on a type with three controls of its own
    };
    const Case cases[] = {
        {"0000000", 0, false, 0, 0, 3},    {"0000000", 7, false, 0, 7, 10},
        {"0000101", 0, true, 0, 0, 3},     {"0000101", 1, false, 1, 2, 5},
        {"0000101", 2, true, 1, 3, 6},     {"0000101", 3, false, 2, 5, 8},
        {"0000101", 40, false, 2, 42, 45}, {"10000000", 7, true, 0, 7, 10},
        {"10000000", 8, false, 1, 9, 12},  {"11111111", 8, false, 8, 16, 19},
        {"0000101", -1, false, 0, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " slot " << c.slot);
        const HxPanelSlots arithmetic(descriptorWith(c.mask, 5, 5));
        EXPECT_EQ(arithmetic.isSkipped(c.slot), c.skipped);
        EXPECT_EQ(arithmetic.skippedBefore(c.slot), c.skippedBefore);
        EXPECT_EQ(arithmetic.paramOfCommonSlot(c.slot), c.param);
        EXPECT_EQ(arithmetic.commonParam(c.slot, 3), c.paramOnType);
    }
}

// A slot of an effect panel counts past the type's own controls; one of
// those is never skipped, and the common panel's arithmetic count as they are.
TEST(HxPanelSlots, PanelSlotsAreSkippedOnlyAmongTheCommonOnes)
{
    struct Case
    {
        int panel;
        int slot;
        int ownControls;
        bool skipped;
    };
    const Case cases[] = {
        {12, 0, 6, true}, {12, 1, 6, false}, {12, 2, 6, true}, {3, 5, 6, false}, {3, 0, 6, false},
        {3, 6, 6, true},  {3, 7, 6, false},  {3, 8, 6, true},  {0, 2, 0, true},  {11, 16, 6, false},
    };
    const HxPanelSlots arithmetic(descriptorWith("0000101", 5, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.panel << "/" << c.slot << " own " << c.ownControls);
        EXPECT_EQ(arithmetic.isSlotSkipped(c.panel, c.slot, c.ownControls), c.skipped);
    }
    EXPECT_TRUE(arithmetic.isCommonPanel(12));
    EXPECT_FALSE(arithmetic.isCommonPanel(11));
    EXPECT_TRUE(arithmetic.isPanel(0));
    EXPECT_TRUE(arithmetic.isPanel(12));
    EXPECT_FALSE(arithmetic.isPanel(13));
    EXPECT_FALSE(arithmetic.isPanel(-1));
    EXPECT_FALSE(arithmetic.isType(12));
}

} // namespace
