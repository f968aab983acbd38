/*
 * Checks the editing rules of a preset table held as slots, each with a clean and a working copy.
 * setPresets binds the list to the product of the first preset and fills the slots; stores, shifts
 * and swaps then change working copies. A slot counts as modified when its copies differ by more
 * than the description tolerates. Clean copies stay at their index while working presets move, so
 * undoing an edit clears the modified state without a call to setClean.
 */
#include <gtest/gtest.h>

#include "PresetTableFixture.h"
#include "cmn/qt/qcmn/HxPresetSlot.h"
#include "cmn/qt/qcmn/HxPresetSlotList.h"
#include "tests/support/LogCapture.h"

namespace {

// With the default count of -1 the list gets the full table, for example 300 presets for product
// 3. The check inside is EXPECT_TRUE because the ASSERT macros work only in functions that return
// void.
HxPresetSlotList boundList(int product, int count = -1)
{
    HxPresetSlotList list;
    EXPECT_TRUE(list.setPresets(makePresets(descriptionOf(product), count)));
    return list;
}

} // namespace

TEST(HxPresetSlot, StoreFollowsTheTolerantComparison)
{
    const HxPresetDescription desc = descriptionOf(3);
    const HxMidiData md = makePreset(desc, 4);
    HxPresetSlot slot(md);
    EXPECT_EQ(slot.clean(), md);
    EXPECT_EQ(slot.working(), md);
    EXPECT_FALSE(slot.isModified());

    // Byte 100 lies in a range the pedal rewrites on its own.
    slot.store(withByte(desc, md, 100, 0x11));
    EXPECT_FALSE(slot.isModified());
    // The bytes do differ: the store is kept, it just does not count as an edit.
    EXPECT_NE(slot.working(), md);

    const HxMidiData renamed = desc.renamePreset(md, QStringLiteral("OTHER"));
    slot.store(renamed);
    EXPECT_TRUE(slot.isModified());
    EXPECT_EQ(slot.clean(), md);

    // Modified is a comparison, not a sticky flag, so storing the clean preset again clears it.
    slot.store(md);
    EXPECT_FALSE(slot.isModified());

    slot.store(renamed);
    // setClean takes the working copy over as the new clean copy, so the rename survives.
    slot.setClean();
    EXPECT_FALSE(slot.isModified());
    EXPECT_EQ(slot.clean(), renamed);
}

// A slot that holds nothing of the pedal's: whatever is stored there later is
// an edit to write, never taken for the slot's clean copy.
TEST(HxPresetSlot, AnEmptyCleanCopyNeverHidesAnEdit)
{
    const HxPresetDescription desc = descriptionOf(1);
    const HxMidiData md = makePreset(desc, 3);
    // The slot is taken by value because the elements of an initializer list are const and store()
    // changes the slot.
    for (HxPresetSlot slot : {HxPresetSlot(), HxPresetSlot(HxMidiData())}) {
        slot.store(md);
        EXPECT_TRUE(slot.isModified());
        EXPECT_TRUE(slot.clean().isEmpty());
        EXPECT_EQ(slot.working(), md);
        // The second store would expose an implementation that had quietly adopted the first one
        // as the clean copy.
        slot.store(makePreset(desc, 4));
        EXPECT_TRUE(slot.isModified()) << "and the next store too";
    }
    const HxPresetSlot loaded(md);
    EXPECT_FALSE(loaded.isModified());
    EXPECT_EQ(loaded.clean(), md);
}

TEST(HxPresetSlotList, SetPresetsBindsToTheFirstPreset)
{
    HxPresetSlotList list = boundList(3);
    EXPECT_EQ(list.count(), 300);
    EXPECT_EQ(list.description().productId, 3);
    EXPECT_EQ(list.description().presetsPerBank, 3);
    EXPECT_FALSE(list.anyModified());
    EXPECT_TRUE(list.changedPresets().isEmpty());
    EXPECT_EQ(list.allPresets(), makePresets(descriptionOf(3)));
}

// A refused list leaves the old binding and every slot as they were.
TEST(HxPresetSlotList, RefusedListChangesNothing)
{
    const HxPresetDescription drevon = descriptionOf(1);
    const HxMidiData preset = makePreset(drevon, 0);
    struct Case
    {
        const char* what;
        HxMidiDataList_t presets;
    };
    // Byte 4 holds the family and byte 5 the product. The short message has five bytes, indexes 0
    // to 4, so it ends just before the product byte.
    const Case cases[] = {
        {"empty list", {}},
        {"unsupported product", {withByte(drevon, preset, 5, 4)}},
        {"other family", {withByte(drevon, preset, 4, 0x13)}},
        {"family byte 0xFF", {withByte(drevon, preset, 4, 0xFF)}},
        {"product byte 0xFF", {withByte(drevon, preset, 5, 0xFF)}},
        {"too short", {HxMidiData("F0 00 01 55 12")}},
    };
    for (const Case& c : cases) {
        HxPresetSlotList list = boundList(3);
        // The edit gives the list some state to lose: a refusal has to keep the modified mark on
        // slot 7 as well as the presets.
        list.storeAt(7, makePreset(list.description(), 7, QStringLiteral("EDITED")), false);
        const HxMidiDataList_t before = list.allPresets();
        EXPECT_FALSE(list.setPresets(c.presets)) << c.what;
        EXPECT_EQ(list.description().productId, 3) << c.what;
        EXPECT_EQ(list.description().presetCount, 300) << c.what;
        EXPECT_EQ(list.allPresets(), before) << c.what;
        EXPECT_TRUE(list.isModified(7)) << c.what;
    }
}

TEST(HxPresetSlotList, InsertDefault)
{
    HxPresetSlotList list = boundList(1, 4);
    const HxMidiData def = list.description().defaultPreset();
    list.insertDefault(1);
    list.insertDefault(99);
    list.insertDefault(-1);
    // Three calls on 4 slots give 6, so one of the two indexes outside the list adds a default at
    // the end and the other adds nothing.
    ASSERT_EQ(list.count(), 6);
    EXPECT_EQ(list.presetAt(1), def);
    EXPECT_EQ(list.presetAt(5), def);
    // The old preset 1 moved to slot 2 and still carries number 1: unlike insertShifting, this
    // insert does not renumber what it pushes along.
    EXPECT_EQ(presetNumber(list.description(), list.presetAt(2)), 1);
    EXPECT_FALSE(list.anyModified());
}

TEST(HxPresetSlotList, IndexesOutsideTheListAreIgnored)
{
    HxPresetSlotList list = boundList(2);
    const HxMidiDataList_t before = list.allPresets();
    const HxMidiData other = makePreset(list.description(), 0, QStringLiteral("OTHER"));
    // The table has 200 slots, so 199 is the last valid index and 200 the first one past the end.
    for (const int i : {-1, 200, 201}) {
        // A fresh capture for each index, checked right after isModified, ties the message to that
        // call and not to the ones below.
        LogCapture log;
        EXPECT_FALSE(list.isModified(i));
        EXPECT_TRUE(log.hasStart(QStringLiteral("hxlib_errors"), QStringLiteral("invalid index")))
            << i;
        list.setClean(i);
        list.storeAt(i, other, true);
        list.storeFixingNumber(i, other);
        EXPECT_TRUE(list.insertShifting(i, other).isEmpty()) << i;
        list.removeShifting(i, other);
        // Both argument positions are tried, since a swap that checked just one index could still
        // change slot 0.
        list.swap(i, 0);
        list.swap(0, i);
        EXPECT_TRUE(list.presetAt(i).isEmpty()) << i;
    }
    EXPECT_EQ(list.allPresets(), before);
    EXPECT_FALSE(list.anyModified());
}

TEST(HxPresetSlotList, StoreRefusesAnEmptyPreset)
{
    HxPresetSlotList list = boundList(2, 4);
    const HxMidiData before = list.presetAt(2);
    list.storeAt(2, HxMidiData(), true);
    list.storeFixingNumber(2, HxMidiData());
    EXPECT_EQ(list.presetAt(2), before);
    EXPECT_FALSE(list.isModified(2));
}

TEST(HxPresetSlotList, StoreFixingNumberRenumbersAndLogs)
{
    HxPresetSlotList list = boundList(2, 10);
    const HxPresetDescription& desc = list.description();
    const HxMidiData wrong = makePreset(desc, 3, QStringLiteral("MOVED"));
    {
        LogCapture log;
        // The preset carries number 3 and goes to slot 5, so it is renumbered. The log line shows
        // the preset as it was passed in, before the change.
        list.storeFixingNumber(5, wrong);
        EXPECT_TRUE(log.lines().contains(QStringLiteral("hxlib_verbose:Fixing preset number: ") +
                                         wrong.toHexString(10)));
    }
    EXPECT_EQ(list.presetAt(5), desc.withPresetNumber(wrong, 5));
    EXPECT_TRUE(list.isModified(5));
    {
        LogCapture log;
        // Number and slot are both 6, so nothing is fixed or logged. The separate scope keeps the
        // earlier message out of this capture.
        list.storeFixingNumber(6, makePreset(desc, 6, QStringLiteral("IN PLACE")));
        EXPECT_FALSE(log.hasStart(QStringLiteral("hxlib_verbose"), QStringLiteral("Fixing")));
    }

    // A new slot keeps the preset as given as its clean copy.
    HxPresetSlotList fresh = boundList(2, 1);
    // Adds an empty slot at index 1, behind the single preset. Storing number 3 there renumbers it
    // to 1 and leaves the slot modified.
    fresh.append({HxMidiData()});
    fresh.storeFixingNumber(1, wrong);
    EXPECT_EQ(fresh.presetAt(1), desc.withPresetNumber(wrong, 1));
    EXPECT_TRUE(fresh.isModified(1));
    fresh.setClean(1);
    EXPECT_EQ(fresh.presetAt(1), desc.withPresetNumber(wrong, 1));
}

TEST(HxPresetSlotList, InsertAndRemoveShiftingAreInverse)
{
    HxPresetSlotList list = boundList(2);
    const HxPresetDescription& desc = list.description();
    const HxMidiDataList_t before = list.allPresets();
    const HxMidiData incoming = makePreset(desc, 0, QStringLiteral("INCOMING"));

    // The old presets 10 to 198 move up to 11 to 199, each renumbered to its new slot. The old
    // last preset falls out and is returned with its number unchanged, because the count stays at
    // 200.
    const HxMidiData pushed = list.insertShifting(10, incoming);
    EXPECT_EQ(pushed, before.at(199));
    EXPECT_EQ(list.count(), 200);
    EXPECT_EQ(list.presetAt(10), desc.withPresetNumber(incoming, 10));
    for (int i = 11; i < 200; ++i) {
        // ASSERT stops at the first mismatch; a wrong shift would otherwise report up to 189
        // failures.
        ASSERT_EQ(list.presetAt(i), desc.withPresetNumber(before.at(i - 1), i)) << i;
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(list.isModified(i)) << i;
    }
    EXPECT_TRUE(list.isModified(10));
    EXPECT_TRUE(list.isModified(199));

    // The caller has to hand back the preset that fell out, as the list does not supply it. It
    // refills slot 199 once the others have moved down, and every slot matches its clean copy
    // again.
    list.removeShifting(10, pushed);
    EXPECT_EQ(list.allPresets(), before);
    EXPECT_FALSE(list.anyModified());

    // At the last slot only that slot changes.
    EXPECT_EQ(list.insertShifting(199, incoming), before.at(199));
    EXPECT_EQ(list.presetAt(198), before.at(198));
    list.removeShifting(199, before.at(199));
    EXPECT_EQ(list.allPresets(), before);
}

TEST(HxPresetSlotList, SwapRenumbersBoth)
{
    HxPresetSlotList list = boundList(3);
    const HxPresetDescription& desc = list.description();
    // Both presets are read before the swap, because the expected values are the old ones with
    // their numbers exchanged.
    const HxMidiData a = list.presetAt(3);
    const HxMidiData b = list.presetAt(250);
    list.swap(3, 250);
    EXPECT_EQ(list.presetAt(3), desc.withPresetNumber(b, 3));
    EXPECT_EQ(list.presetAt(250), desc.withPresetNumber(a, 250));
    EXPECT_EQ(list.changedPresets().size(), 2);
    // Swapping back with the arguments reversed restores the old numbers too, so neither slot
    // stays modified.
    list.swap(250, 3);
    EXPECT_EQ(list.presetAt(3), a);
    EXPECT_FALSE(list.anyModified());
}
