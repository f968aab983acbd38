/*
 * Checks which lists of presets pass as a complete backup of one product. Each case starts from a
 * whole store built of renumbered default presets, damages a single thing and looks at both the
 * verdict and the log. A wrong number of presets is refused silently, while wrong numbering or a
 * bad preset leaves a warning with the reason.
 */
#include <gtest/gtest.h>

#include "devices/HxPresetChecks.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"
#include "tests/support/LogCapture.h"

#include <functional>

namespace {

// A whole store of the product: the default preset renumbered for every slot.
HxMidiDataList_t store(const HxPresetDescription& desc)
{
    HxMidiDataList_t list;
    for (int n = 0; n < desc.presetCount; ++n) {
        list << desc.withPresetNumber(desc.defaultPreset(), n);
    }
    return list;
}

bool anyLineHas(const QStringList& lines, const QString& text)
{
    for (const QString& line : lines) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(HxBackupPresetList, WholeStoresOfEachProductPass)
{
    for (int product : {1, 2, 3}) {
        const HxPresetDescription desc(product, 0x12);
        SCOPED_TRACE(desc.productName.toStdString());
        // Made anew for each product, so a warning about one store is not counted against the
        // next.
        LogCapture warnings;
        EXPECT_TRUE(validateBackupPresetList(desc, store(desc)));
        EXPECT_TRUE(warnings.lines(QtWarningMsg).isEmpty())
            << warnings.lines(QtWarningMsg).join('\n').toStdString();
    }
}

TEST(HxBackupPresetList, DamagedStoresFailWithTheirReason)
{
    const HxPresetDescription ostrel(3, 0x12);
    const HxPresetDescription drevon(1, 0x12);
    struct Case
    {
        const char* name;
        std::function<void(HxMidiDataList_t&)> damage;
        // Empty: refused without a log line.
        const char* warning;
    };
    // Each damage leaves the other properties intact, so that only the intended check can refuse
    // the list. The foreign preset, for instance, gets number 5 for place 5, and the swapped pair
    // keeps the count.
    const Case cases[] = {
        {"one preset short", [](HxMidiDataList_t& l) { l.removeLast(); }, ""},
        {"one preset too many",
         [&](HxMidiDataList_t& l) { l << ostrel.withPresetNumber(ostrel.defaultPreset(), 300); },
         ""},
        {"empty list", [](HxMidiDataList_t& l) { l.clear(); }, ""},
        {"numbers 0, 1, 3, ...",
         [&](HxMidiDataList_t& l) {
             // Raises each number from place 2 on by one, giving 0, 1, 3, 4 and so on up to 300,
             // while the list still has 300 entries.
             for (int i = 2; i < l.size(); ++i) {
                 l[i] = ostrel.withPresetNumber(l[i], i + 1);
             }
         },
         "Backup: preset number sequence error"},
        {"two presets swapped", [](HxMidiDataList_t& l) { l.swapItemsAt(10, 11); },
         "Backup: preset number sequence error"},
        {"bad checksum in the last preset",
         [](HxMidiDataList_t& l) {
             HxMidiData& last = l.last();
             // Changes one byte without renewing the checksum; the mask keeps it a valid seven-bit
             // data byte.
             last[20] = (last.at(20) + 1) & 0x7F;
         },
         "Backup: preset invalid"},
        {"a preset of another product",
         [&](HxMidiDataList_t& l) { l[5] = drevon.withPresetNumber(drevon.defaultPreset(), 5); },
         "Backup: preset invalid"},
        {"a preset cut short",
         [](HxMidiDataList_t& l) { l[7] = HxMidiData(l[7].mid(0, 600) + '\xF7'); },
         "Backup: preset invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HxMidiDataList_t list = store(ostrel);
        c.damage(list);
        // Starts after the damage is done, so just the lines of the validation itself are
        // captured.
        LogCapture warnings;
        EXPECT_FALSE(validateBackupPresetList(ostrel, list));
        // An empty text means that the refusal must leave no warning at all.
        if (*c.warning) {
            EXPECT_TRUE(anyLineHas(warnings.lines(QtWarningMsg), QString::fromLatin1(c.warning)))
                << warnings.lines(QtWarningMsg).join('\n').toStdString();
        } else {
            EXPECT_TRUE(warnings.lines(QtWarningMsg).isEmpty())
                << warnings.lines(QtWarningMsg).join('\n').toStdString();
        }
    }
}

TEST(HxBackupPresetList, ADescriptionWithoutPresetsMatchesNoList)
{
    // An empty list has the preset count of an unknown product, yet is no store.
    EXPECT_FALSE(validateBackupPresetList(HxPresetDescription(), {}));
    // Product 0x55 is unknown, so its description has no presets either.
    EXPECT_FALSE(validateBackupPresetList(HxPresetDescription(0x55, 0x12), {}));
}
