/*
 * Checks how a pedal's global-settings dump is accepted, edited and reported. Helper code builds
 * dumps with a matching checksum, and a recorder connected to the object's two signals collects
 * outgoing messages and time-mode changes. The editing tests load a dump first, since a setting is
 * written into that stored message, and then compare the recorded signals with the bytes of
 * dump(). Data byte i lies at message byte 9 + i, so a dump of 20 data bytes has its checksum at
 * 29 and F7 at 30.
 */
#include <gtest/gtest.h>

#include "devices/HxFam12GlobalParams.h"
#include "tests/devices/ModelTestSupport.h"

#include <QVector>

#include <utility>

namespace {

// A dump of n data bytes, data byte i = i % 8 unless set, with its checksum.
HxMidiData globalsDump(int product, int n, std::initializer_list<std::pair<int, int>> set = {})
{
    QByteArray bytes = hexBytes("F0 00 01 55 12 00 6B 00 05");
    bytes[5] = static_cast<char>(product);
    bytes[7] = static_cast<char>(n);
    QByteArray data(n, '\0');
    for (int i = 0; i < n; ++i) {
        data[i] = static_cast<char>(i % 8);
    }
    for (const auto& s : set) {
        // Positions in set count from the first data byte and must be below n: {14, 1} ends up in
        // message byte 23.
        data[s.first] = static_cast<char>(s.second);
    }
    bytes += data;
    // Holds the place of the checksum, which can be computed only once the message is whole.
    bytes += '\0';
    bytes += '\xF7';
    HxMidiData md(bytes);
    md[9 + n] = md.checksum(9, n);
    return md;
}

HxPresetDescription pedal(int product)
{
    return HxPresetDescription(product, 0x12);
}

// What one global-parameter object emits.
struct Emitted
{
    // Both connections capture this and nothing here undoes them, so the recorder must not be
    // moved or copied, and globals must not emit after the recorder is gone.
    explicit Emitted(HxFam12GlobalParams& globals)
    {
        QObject::connect(&globals, &HxFam12GlobalParams::sendMsg,
                         [this](const HxMidiData& md) { sent << md.toHexString(' '); });
        QObject::connect(&globals, &HxFam12GlobalParams::timeModeChanged,
                         [this](uint32_t key, int mode) {
                             modes.append({key, mode});
                         });
    }
    QStringList sent;
    QVector<std::pair<uint32_t, int>> modes;
};

} // namespace

TEST(HxFam12GlobalParams, ValidDumpsSetTheTimeModeOnce)
{
    struct Case
    {
        int product;
        int modeIndex;
    };
    for (const Case c : {Case{drevon, 14}, Case{kelvane, 9}, Case{ostrel, 9}}) {
        SCOPED_TRACE(pedalName(c.product));
        HxFam12GlobalParams globals(pedal(c.product));
        Emitted out(globals);
        const HxMidiData dump = globalsDump(c.product, 20, {{c.modeIndex, 1}});
        EXPECT_TRUE(globals.setGlobalsDump(dump));
        // The same dump is accepted again but changes no mode, so two loads leave one recorded
        // signal.
        EXPECT_TRUE(globals.setGlobalsDump(dump));
        ASSERT_EQ(out.modes.size(), 1);
        EXPECT_EQ(out.modes.at(0).first, makeFidPid(0x12, c.product));
        EXPECT_EQ(out.modes.at(0).second, 1);
        EXPECT_EQ(globals.timeMode(), 1);
        // A mode of 0 in the first dump is news as well: the cache starts at -1.
        HxFam12GlobalParams fresh(pedal(c.product));
        Emitted freshOut(fresh);
        EXPECT_TRUE(fresh.setGlobalsDump(globalsDump(c.product, 20, {{c.modeIndex, 0}})));
        EXPECT_EQ(freshOut.modes.size(), 1);
    }
}

TEST(HxFam12GlobalParams, RefusedDumps)
{
    HxMidiData wrongSum = globalsDump(drevon, 20);
    wrongSum[29] = (wrongSum.at(29) + 1) & 0x7F;
    HxMidiData longLength = globalsDump(drevon, 20);
    // This claims 127 data bytes, which would put the checksum at byte 136 of a 31-byte message.
    longLength[7] = 0x7F;
    HxMidiData shortLength = globalsDump(drevon, 20);
    shortLength[7] = 3;
    struct Case
    {
        const char* what;
        HxMidiData dump;
        // Whether dump() returns the message although it was refused. Even then setGlobal() fails,
        // so having a stored dump is not enough to allow edits.
        bool cached;
    };
    const Case cases[] = {
        {"21 bytes", globalsDump(drevon, 10), true},
        {"another product", globalsDump(kelvane, 20), true},
        {"wrong checksum", wrongSum, false},
        // The length byte comes from the pedal and must fit the message.
        {"length past the end", longLength, false},
        {"length short of the checksum", shortLength, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HxFam12GlobalParams globals(pedal(drevon));
        Emitted out(globals);
        EXPECT_FALSE(globals.setGlobalsDump(c.dump));
        EXPECT_EQ(globals.dump() == c.dump, c.cached);
        EXPECT_FALSE(globals.setGlobal(1, 0));
        EXPECT_TRUE(out.sent.isEmpty());
    }
}

TEST(HxFam12GlobalParams, SetTimeModeOnADrevon)
{
    HxFam12GlobalParams globals(pedal(drevon));
    ASSERT_TRUE(globals.setGlobalsDump(globalsDump(drevon, 20)));
    // Connected after the load, whose own mode signal would otherwise be counted. The dump holds
    // 14 % 8 = 6 as the mode, so setting 1 is a real change.
    Emitted out(globals);
    globals.setTimeMode(1, true);
    EXPECT_EQ(out.sent, QStringList{QStringLiteral("F0 00 01 55 12 01 6A 01 0E 01 01 F7")});
    ASSERT_EQ(out.modes.size(), 1);
    EXPECT_EQ(out.modes.at(0).first, 0x120001u);
    EXPECT_EQ(out.modes.at(0).second, 1);
    EXPECT_EQ(globals.dump().at(23), 1);
    EXPECT_EQ(globals.dump().at(29), globals.dump().checksum(9, 20));
    EXPECT_EQ(globals.timeMode(), 1);

    // The mode goes from 1 to 0 and a message is sent, but with false as the second argument no
    // timeModeChanged follows.
    globals.setTimeMode(0, false);
    EXPECT_EQ(out.sent.size(), 2);
    EXPECT_EQ(out.modes.size(), 1);
}

TEST(HxFam12GlobalParams, SingleSettingsStayInsideTheData)
{
    HxFam12GlobalParams globals(pedal(kelvane));
    ASSERT_TRUE(globals.setGlobalsDump(globalsDump(kelvane, 20)));
    const HxMidiData before = globals.dump();
    Emitted out(globals);
    struct Case
    {
        int value;
        int index;
    };
    // Values of 128 on, negative indexes, and indexes on the checksum or F7.
    for (const Case c :
         {Case{128, 3}, Case{-1, 3}, Case{1, -1}, Case{1, 20}, Case{1, 21}, Case{1, 255}}) {
        SCOPED_TRACE(c.index);
        EXPECT_FALSE(globals.setGlobal(c.value, c.index));
    }
    EXPECT_TRUE(out.sent.isEmpty());
    EXPECT_EQ(globals.dump(), before);
    // The largest value at the last index lands on byte 28, right before the checksum, which has
    // to be recomputed while F7 stays in place.
    EXPECT_TRUE(globals.setGlobal(0x7F, 19));
    EXPECT_EQ(globals.dump().at(28), 0x7F);
    EXPECT_EQ(globals.dump().at(29), globals.dump().checksum(9, 20));
    EXPECT_EQ(globals.dump().at(30), 0xF7);
}

TEST(HxFam12GlobalParams, TimeModeOfAShortDumpIsNoDataByte)
{
    // 13 data bytes: byte 23 is the F7, not setting 14.
    HxFam12GlobalParams globals(pedal(drevon));
    // These 24 bytes are a valid dump that is merely too short for setting 14, so timeMode() must
    // check the index against the data length and answer 0.
    EXPECT_TRUE(globals.setGlobalsDump(globalsDump(drevon, 13)));
    EXPECT_EQ(globals.dump().at(23), 0xF7);
    EXPECT_EQ(globals.timeMode(), 0);
}

TEST(HxFam12GlobalParams, OtherProductsSendNothing)
{
    HxFam12GlobalParams globals(pedal(4));
    Emitted out(globals);
    globals.setTimeMode(1, true);
    EXPECT_TRUE(out.sent.isEmpty());
}
