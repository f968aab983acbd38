/*
 * Checks how an edit-buffer dump is told from an ordinary preset reply, and how the differences
 * between two dumps become MIDI messages. The helpers build a simulated dump and patch single
 * bytes in a copy, so each table row differs from its base only where it says. The expected
 * messages are compared as hex text and in order: assignments, then time, then controls.
 */
#include "connection/HxEditBuffer.h"
#include "devices/HxPresetDescription.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The pedal's answer to the edit-buffer request: the compact read reply of
// the preset it is editing, under the number one past its last preset.
HxMidiData dumpOf(int product, int presetCount, int from = 0)
{
    // Presets count from 0, so a number equal to the preset count belongs to no stored preset. The
    // from argument only chooses which generated preset supplies the contents.
    const HxPresetDescription desc(product, 0x12);
    return HxPedalSim::compactReply(
        desc.withPresetNumber(HxPedalSim::generatedPreset(product, from), presetCount));
}

// Takes the message by value and returns the patched copy, so one base can serve many cases.
HxMidiData withBytes(HxMidiData md, std::initializer_list<std::pair<int, int>> bytes)
{
    for (const auto& b : bytes) {
        md[b.first] = static_cast<quint8>(b.second);
    }
    return md;
}

// Spreads the 32 bits of the float over bytes 81 to 85, top 4 bits first and then four groups of
// 7, because MIDI data bytes must stay below 0x80. For example 500.0 is 0x43FA0000 and becomes 04
// 1F 68 00 00.
HxMidiData withTime(const HxMidiData& md, float time)
{
    quint32 bits;
    // Copies the bit pattern; a plain conversion to an integer would keep only the numeric value.
    std::memcpy(&bits, &time, sizeof bits);
    return withBytes(md, {{81, int(bits >> 28)},
                          {82, int((bits >> 21) & 0x7F)},
                          {83, int((bits >> 14) & 0x7F)},
                          {84, int((bits >> 7) & 0x7F)},
                          {85, int(bits & 0x7F)}});
}

// As strings, a failed comparison prints readable messages.
QStringList hexOf(const HxMidiDataList_t& list)
{
    QStringList out;
    for (const HxMidiData& md : list) {
        out << md.toHexString(' ');
    }
    return out;
}

TEST(HxEditBuffer, DumpIsTheReadReplyForThePresetCount)
{
    struct Case
    {
        const char* what;
        int descProduct;
        HxMidiData md;
        bool dump;
    };
    const HxPresetDescription drevon(1, 0x12);
    // The number has to match the count of the described product: 200 marks a dump for products 1
    // and 2 but is an ordinary preset for product 3, whose count is 300. The right number alone is
    // not enough, as the uncompacted 650-byte preset shows, and short or empty input must give
    // false.
    const Case cases[] = {
        {"Drevon 200", 1, dumpOf(1, 200), true},
        {"Drevon preset 199", 1, dumpOf(1, 199), false},
        {"Drevon preset 0", 1, dumpOf(1, 0), false},
        {"Kelvane 200", 2, dumpOf(2, 200), true},
        {"Ostrel 300", 3, dumpOf(3, 300), true},
        {"Ostrel preset 200", 3, dumpOf(3, 200), false},
        {"Drevon dump, Kelvane description", 2, dumpOf(1, 200), false},
        {"650-byte preset numbered 200", 1,
         drevon.withPresetNumber(HxPedalSim::generatedPreset(1, 0), 200), false},
        {"header and opcode only", 1, HxMidiData("F0 00 01 55 12 01 67"), false},
        {"empty", 1, HxMidiData(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isEditBufferDump(HxPresetDescription(c.descProduct, 0x12), c.md), c.dump)
            << c.what;
    }
}

TEST(HxEditBuffer, ChangesBetweenTwoDumps)
{
    const HxPresetDescription desc(1, 0x12);
    // The base time of 250 differs from both 500 and 0, so either one counts as a change.
    const HxMidiData base = withTime(dumpOf(1, 200), 250.0f);
    struct Case
    {
        const char* what;
        HxMidiData last;
        HxMidiData dump;
        int channel;
        QStringList expected;
    };
    // Assignment bytes start at 53 and come in pairs: byte 58 is offset 5, giving index 5 / 2 = 2
    // and half 5 % 2 = 1, hence "02 22 01". Control bytes 16 to 23 map to controller numbers that
    // are not consecutive, and the channel is added to B0. A time of 0 is sent as 03 7C 00 00 00,
    // which is 1.0. When either dump is cut short, only bytes present in both are compared: with
    // 20 bytes, 17 still counts but 22 and 54 do not.
    const Case cases[] = {
        {"first dump", HxMidiData(), base, 0, {}},
        {"same dump", base, base, 0, {}},
        {"assignment byte 58",
         base,
         withBytes(base, {{58, 0x22}}),
         0,
         {"F0 00 01 55 14 02 01 00 02 22 01 F7"}},
        {"first and last assignment bytes",
         base,
         withBytes(base, {{53, 0x05}, {68, 0x7F}}),
         0,
         {"F0 00 01 55 14 02 01 00 00 05 00 F7", "F0 00 01 55 14 02 01 00 07 7F 01 F7"}},
        {"control byte 20 on channel 2", base, withBytes(base, {{20, 0x40}}), 2, {"B2 10 40"}},
        {"every control on channel 15",
         base,
         withBytes(base, {{16, 1}, {17, 2}, {18, 3}, {19, 4}, {20, 5}, {21, 6}, {22, 7}, {23, 8}}),
         15,
         {"BF 03 01", "BF 09 02", "BF 0E 03", "BF 0F 04", "BF 10 05", "BF 43 06", "BF 11 07",
          "BF 12 08"}},
        {"time 500",
         base,
         withTime(base, 500.0f),
         0,
         {"F0 00 01 55 14 02 02 04 1F 68 00 00 04 1F 68 00 00 F7"}},
        {"time without a value",
         base,
         withTime(base, 0.0f),
         0,
         {"F0 00 01 55 14 02 02 03 7C 00 00 00 03 7C 00 00 00 F7"}},
        {"bytes 24..31 and outside every range",
         base,
         withBytes(base, {{24, 0x11}, {31, 0x11}, {40, 0x11}, {70, 0x11}, {90, 0x11}}),
         0,
         {}},
        {"assignment, time and control in that order",
         base,
         withBytes(withTime(base, 500.0f), {{23, 0x01}, {60, 0x33}}),
         1,
         {"F0 00 01 55 14 02 01 00 03 33 01 F7",
          "F0 00 01 55 14 02 02 04 1F 68 00 00 04 1F 68 00 00 F7", "B1 12 01"}},
        {"dump cut short inside the assignments",
         base,
         HxMidiData(withBytes(base, {{17, 0x01}, {54, 0x01}, {60, 0x01}}).bytes().left(58)),
         0,
         {"F0 00 01 55 14 02 01 00 00 01 01 F7", "B0 09 01"}},
        {"last dump cut short",
         HxMidiData(base.bytes().left(20)),
         withBytes(base, {{17, 0x01}, {22, 0x01}, {54, 0x01}}),
         0,
         {"B0 09 01"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexOf(editBufferChanges(desc, c.last, c.dump, c.channel)), c.expected) << c.what;
    }
}

// A dump in which the user turned one knob and moved one expression
// assignment is exactly those two changes.
TEST(HxEditBuffer, TwoChangedParametersGiveTwoChanges)
{
    for (int product : {1, 2, 3}) {
        const HxPresetDescription desc(product, 0x12);
        const HxMidiData last = dumpOf(product, desc.presetCount, 7);
        HxMidiData dump = last;
        // Adding 9 and masking to 7 bits always gives a different, valid data byte, even on
        // wrap-around: 0x7F becomes 0x08.
        dump[17] = static_cast<quint8>((last.at(17) + 9) & 0x7F);
        // Byte 61 is offset 8 from 53, so the message below carries index 4 and half 0.
        dump[61] = static_cast<quint8>((last.at(61) + 1) & 0x7F);
        ASSERT_TRUE(isEditBufferDump(desc, dump));
        const HxMidiDataList_t changes = editBufferChanges(desc, last, dump, 3);
        // The size is asserted first because the next checks index both entries. The assignment
        // comes first although its byte lies behind the control's.
        ASSERT_EQ(changes.size(), 2) << product;
        EXPECT_EQ(changes[0].toHexString(' '), QStringLiteral("F0 00 01 55 14 02 01 00 04 %1 00 F7")
                                                   .arg(dump.at(61), 2, 16, QLatin1Char('0'))
                                                   .toUpper());
        // Byte 17 is the second control, which goes out as controller 09; channel 3 makes the
        // status byte B3.
        EXPECT_EQ(changes[1].toHexString(' '),
                  QStringLiteral("B3 09 %1").arg(dump.at(17), 2, 16, QLatin1Char('0')).toUpper());
    }
}

} // namespace
