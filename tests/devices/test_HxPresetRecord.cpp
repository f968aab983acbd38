/*
 * Checks what a description does with whole preset messages: building the default, repairing the
 * checksum, changing number or name, and reading time, colour and parameter names. Most tests
 * start from defaultPreset(), alter a few bytes and compare the result with the layout of 650
 * bytes. The checksum covers bytes 9 to 647 and is stored at 648, so edits before byte 9 leave it
 * valid while edits inside the range need withChecksum(). Bad input is expected to give an empty,
 * unchanged or fallback result. The descriptions are shared between tests and are const for that
 * reason.
 */
#include <gtest/gtest.h>

#include "devices/HxPresetChecks.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"
#include "tests/support/LogCapture.h"

#include <QColor>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Each description is built once, on the first call, and lives until the program ends, so tests
// may keep the reference. An id without a case of its own yields the family-wide description.
const HxPresetDescription& desc(int product)
{
    static const HxPresetDescription drevon(1, 0x12);
    static const HxPresetDescription kelvane(2, 0x12);
    static const HxPresetDescription ostrel(3, 0x12);
    static const HxPresetDescription test(9, 0x12);
    static const HxPresetDescription family(0x7F, 0x12);
    switch (product) {
    case 1:
        return drevon;
    case 2:
        return kelvane;
    case 3:
        return ostrel;
    case 9:
        return test;
    default:
        return family;
    }
}

bool checksumHolds(const HxMidiData& md)
{
    // The size is tested first so that byte 648 is read only when it exists. 9 and 639 are the
    // start and length of the summed range.
    return md.size() == 650 && md.checksum(9, 639) == md.at(648);
}

// Five septets, most significant first, as the pedals store a float.
void putFloat(HxMidiData& md, int start, float value)
{
    quint32 bits = 0;
    // Copying the bytes gives the bit pattern of the float without breaking the aliasing rules, as
    // a pointer cast would.
    std::memcpy(&bits, &value, sizeof bits);
    // Four septets hold 28 bits, so the first byte carries just the remaining top four. For 42.5,
    // which is 0x422A0000, it is 04.
    md[start] = (bits >> 28) & 0x0F;
    for (int i = 1; i < 5; ++i) {
        // The shifts are 21, 14, 7 and 0. For 42.5 they give 11 28 00 00, so the stored bytes are
        // 04 11 28 00 00.
        md[start + i] = (bits >> (28 - 7 * i)) & 0x7F;
    }
}

} // namespace

TEST(HxPresetRecord, FactoryDefaults)
{
    // The Kelvane and Ostrel bytes as documented sum to 0x2D and 0x08, not to
    // the 0x30 and 0x0C printed beside them; the checksum rule wins.
    struct Case
    {
        int product;
        quint8 checksum;
        int number;
        quint8 byte10;
    };
    const Case cases[] = {{1, 0x21, 5, 0x3D}, {2, 0x2D, 5, 0x5F}, {3, 0x08, 2, 0x45}};
    for (const Case& c : cases) {
        const HxPresetDescription& d = desc(c.product);
        SCOPED_TRACE(d.productName.toStdString());
        const HxMidiData preset = d.defaultPreset();
        ASSERT_EQ(preset.size(), 650);
        // Two separate checks of the checksum: the validator accepts the preset, and recomputing
        // the checksum changes nothing.
        EXPECT_TRUE(isValidPresetSysex(d, preset));
        EXPECT_EQ(d.withChecksum(preset), preset);
        EXPECT_EQ(preset.at(648), c.checksum);
        // The first seven bytes are F0, the five header bytes and opcode 62. The preset number
        // follows at 7 as two septets.
        EXPECT_EQ(preset.mid(0, 7), QByteArray(1, '\xF0') + d.presetDumpHeader.bytes());
        EXPECT_EQ(preset.get14(7), c.number);
        EXPECT_EQ(preset.at(9), 0) << "effect type";
        EXPECT_EQ(preset.at(10), c.byte10);
        EXPECT_EQ(preset.mid(20, 6), QByteArray("\x0B\x0C\x0D\x0E\x0F\x10"));
        EXPECT_EQ(preset.at(80), 0x0C);
        EXPECT_EQ(preset.at(119), 0x33);
        EXPECT_EQ(preset.mid(120, 512), QByteArray(512, '\x7F'));
        EXPECT_EQ(preset.mid(632, 16), QByteArray("DEFAULT         "));
        EXPECT_EQ(d.presetName(preset), "DEFAULT");
        EXPECT_EQ(preset.at(649), 0xF7);
    }
    // The test device and the family-wide entry have no default preset, so callers have to expect
    // an empty message and not a blank one of full size.
    EXPECT_TRUE(desc(9).defaultPreset().isEmpty());
    EXPECT_TRUE(desc(0x7F).defaultPreset().isEmpty());
    EXPECT_TRUE(HxPresetDescription().defaultPreset().isEmpty());
}

TEST(HxPresetRecord, ChecksumAndNumber)
{
    const HxPresetDescription& d = desc(2);
    const HxMidiData good = d.defaultPreset();

    HxMidiData damaged = good;
    // Byte 300 held 0x7F, as the default fills 120 to 631 with that value. The new value shifts
    // the sum by 0x6E, so the old checksum cannot still fit.
    damaged[300] = 0x11;
    EXPECT_FALSE(checksumHolds(damaged));
    const HxMidiData mended = d.withChecksum(damaged);
    EXPECT_TRUE(checksumHolds(mended));
    EXPECT_EQ(damaged.at(300), 0x11) << "the argument is not changed";
    EXPECT_EQ(mended.mid(0, 648), damaged.mid(0, 648));

    // Bytes above 0x7F count by their low seven bits.
    HxMidiData high = good;
    // The byte was 0x7F before, and 0xFF has the same low seven bits, so both versions must end up
    // with the same checksum.
    high[200] = 0xFF;
    EXPECT_EQ(d.withChecksum(high).at(648), d.withChecksum(good).at(648));

    {
        LogCapture log;
        // The last index of 648 bytes is 647, so there is no place for the checksum. The message
        // comes back as it was, with one warning.
        const HxMidiData tooShort(QByteArray(648, '\x01'));
        EXPECT_EQ(d.withChecksum(tooShort), tooShort);
        EXPECT_EQ(log.lines(QtWarningMsg).size(), 1);
        EXPECT_TRUE(HxPresetDescription().withChecksum(good) == good);
    }

    // 127 and 128 lie on either side of the step into the high septet (00 7F and 01 00), and 16383
    // is the largest value that two septets hold. 200 and above exceed the Kelvane's preset count,
    // which shows that withPresetNumber() does not check that limit.
    for (const int number : {0, 1, 127, 128, 199, 200, 299, 16383}) {
        SCOPED_TRACE(number);
        const HxMidiData renumbered = d.withPresetNumber(good, number);
        EXPECT_EQ(renumbered.get14(int(d.numberOffset)), number);
        // The number sits at 7 and 8, ahead of the summed range, so renumbering needs no new
        // checksum.
        EXPECT_EQ(renumbered.at(648), good.at(648));
        EXPECT_TRUE(isValidPresetSysex(d, renumbered));
        EXPECT_EQ(renumbered.mid(9), good.mid(9));
    }
    // Eight bytes have room for the first number byte but not for the second. Nothing is written
    // in that case, not even half a number.
    EXPECT_EQ(d.withPresetNumber(HxMidiData("F0 00 01 55 12 02 62 00"), 5).toHexString(),
              "F0000155120262"
              "00");
    EXPECT_EQ(HxPresetDescription().withPresetNumber(good, 5), good);
}

TEST(HxPresetRecord, NameReadAndRenameRoundTrip)
{
    const HxPresetDescription& d = desc(3);
    const HxMidiData preset = d.defaultPreset();

    const char* names[] = {"A", "ABC", "MY PRESET", "0123456789ABCDEF", "lower Case", " LEAD"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const HxMidiData renamed = d.renamePreset(preset, QString::fromLatin1(name));
        ASSERT_EQ(renamed.size(), 650);
        // Reading trims both ends while the field itself keeps a leading space. " LEAD" is stored
        // with its space but read back as "LEAD".
        EXPECT_EQ(d.presetName(renamed), QString::fromLatin1(name).trimmed());
        // Short names are padded with spaces to the full 16 bytes, so no letters of the old name
        // remain behind the new one.
        EXPECT_EQ(renamed.mid(632, 16), QByteArray(name).leftJustified(16, ' '));
        EXPECT_TRUE(isValidPresetSysex(d, renamed));
        EXPECT_EQ(renamed.mid(0, 632), preset.mid(0, 632));
    }

    const HxMidiData abc = d.renamePreset(preset, "ABC");
    EXPECT_EQ(abc.mid(632, 16), QByteArray("ABC             "));
    EXPECT_EQ(abc.at(648), abc.checksum(9, 639));
    // With padding, the name bytes add up to 805 for DEFAULT and 614 for ABC. The difference of
    // 191 is not a multiple of 128, so a seven-bit sum has to change.
    EXPECT_NE(abc.at(648), preset.at(648));
    // A full-length name equal to the current one comes back unchanged.
    const HxMidiData full = d.renamePreset(preset, "0123456789ABCDEF");
    EXPECT_EQ(d.renamePreset(full, "0123456789ABCDEF"), full);

    // Refusals.
    EXPECT_TRUE(d.renamePreset(preset, "0123456789ABCDEFG").isEmpty());
    EXPECT_TRUE(d.renamePreset(HxMidiData(), "ABC").isEmpty());
    EXPECT_TRUE(d.renamePreset(preset, QString()).isEmpty());
    EXPECT_TRUE(d.renamePreset(HxMidiData(preset.mid(0, 649)), "ABC").isEmpty());
    // The accented letter lies outside ASCII and has no seven-bit form that could be stored in the
    // message.
    EXPECT_TRUE(d.renamePreset(preset, QString::fromUtf8("CAF\xC3\x89")).isEmpty());
    EXPECT_TRUE(HxPresetDescription().renamePreset(preset, "ABC").isEmpty());
}

TEST(HxPresetRecord, NameFieldFromOutsideIsBounded)
{
    const HxPresetDescription& d = desc(1);
    // 649 bytes is one less than a preset, which is enough for the name to be read from
    // replyNameOffset and not from 632.
    HxMidiData reply(QByteArray(649, '\x20'));
    reply.replace(100, 5, "REPLY");
    EXPECT_EQ(d.presetName(reply), "REPLY") << "shorter than a preset: name at 100";

    // The message ends at index 103, so four of the sixteen name bytes exist and just those are
    // read. With 100 bytes the field would start past the end and the name is empty.
    HxMidiData cut(QByteArray(104, '\x20'));
    cut.replace(100, 4, "SHOR");
    EXPECT_EQ(d.presetName(cut), "SHOR");
    EXPECT_EQ(d.presetName(HxMidiData(QByteArray(100, 'x'))), QString());
    EXPECT_EQ(d.presetName(HxMidiData()), QString());

    HxMidiData preset = d.defaultPreset();
    // The explicit length is needed because the literal contains a NUL, where QByteArray would
    // otherwise stop. The NUL also ends the name, so CD is ignored.
    preset.replace(632, 16, QByteArray("AB\0CD           ", 16));
    EXPECT_EQ(d.presetName(preset), "AB");
    // Bytes that are not UTF-8 are read, never past the field.
    preset.replace(632, 16, QByteArray(16, '\xFF'));
    EXPECT_EQ(d.presetName(preset).size(), 16);
}

TEST(HxPresetRecord, NormalizeName)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Surrounding spaces survive and count towards the sixteen characters, but text made of
    // whitespace alone becomes empty, which renamePreset() then refuses.
    const Case cases[] = {
        {"  my lead  ", "  MY LEAD  "},
        {"a name longer than sixteen", "A NAME LONGER TH"},
        {"     ", ""},
        {"", ""},
        {"\t\n", ""},
        {"Ok", "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalizePresetName(desc(1), QString::fromLatin1(c.text)),
                  QString::fromLatin1(c.expected));
    }
    // Upper-casing turns the sharp s into SS and adds a character, so the cut has to come
    // afterwards: sixteen characters cut first would grow to 17. The literal is split so that the
    // following e is not read as part of the hex escape.
    EXPECT_EQ(normalizePresetName(desc(1), QString::fromUtf8("stra\xC3\x9F"
                                                             "e very long name"))
                  .size(),
              16);
    const QString ready = normalizePresetName(desc(1), "short name");
    EXPECT_EQ(desc(1).presetName(desc(1).renamePreset(desc(1).defaultPreset(), ready)),
              "SHORT NAME");
}

TEST(HxPresetRecord, LocationNames)
{
    struct Case
    {
        int product;
        int number;
        const char* expected;
    };
    // The bank is the number divided by the bank size and the letter is the remainder: 299 / 3 is
    // 99 with 2 left, giving 99-C. 300 is past the Ostrel's last preset and still gets a name,
    // while a negative number gets none.
    const Case cases[] = {
        {1, 0, "0-A"}, {1, 1, "0-B"},    {1, 2, "1-A"},     {2, 199, "99-B"}, {3, 4, "1-B"},
        {3, 0, "0-A"}, {3, 299, "99-C"}, {3, 300, "100-A"}, {9, 3, "1-B"},    {1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(desc(c.product).locationName(c.number), QString::fromLatin1(c.expected));
    }
    // No banks known: two per bank.
    EXPECT_EQ(HxPresetDescription().locationName(5), "2-B");
}

TEST(HxPresetRecord, TimeValues)
{
    const HxPresetDescription& kelvane = desc(2);
    // The opcode at byte 6 decides where the float is read: 7 in a time message, 81 in a read
    // reply and 75 in a Kelvane dump. The blocks below go through these one by one.
    EXPECT_NEAR(kelvane.timeValue(kelvane.defaultPreset()), 319.1077f, 1e-3);

    HxMidiData timeMsg("F0 00 01 55 12 02 69 00 00 00 00 00 F7");
    putFloat(timeMsg, 7, 512.25f);
    EXPECT_FLOAT_EQ(kelvane.timeValue(timeMsg), 512.25f);

    HxMidiData reply(QByteArray(120, '\0'));
    // The header contains a zero byte, so its length is passed explicitly. The 120 bytes leave
    // room for the float at 81 to 85.
    reply.replace(0, 7, QByteArray("\xF0\x00\x01\x55\x12\x02\x67", 7));
    putFloat(reply, 81, 42.5f);
    EXPECT_FLOAT_EQ(kelvane.timeValue(reply), 42.5f);

    HxMidiData factory = kelvane.defaultPreset();
    factory[6] = 0x65;
    EXPECT_NEAR(kelvane.timeValue(factory), 319.1077f, 1e-3);
    factory[6] = 0x63;
    EXPECT_NEAR(kelvane.timeValue(factory), 319.1077f, 1e-3);

    // The Drevon keeps its float time four bytes earlier than the others.
    HxMidiData drevon = desc(1).defaultPreset();
    putFloat(drevon, 71, 250.0f);
    EXPECT_FLOAT_EQ(desc(1).timeValue(drevon), 250.0f);

    struct NoTime
    {
        const char* what;
        HxMidiData message;
    };
    HxMidiData zeros = kelvane.defaultPreset();
    zeros.replace(75, 5, QByteArray(5, '\0'));
    HxMidiData negative = kelvane.defaultPreset();
    putFloat(negative, 75, -20.0f);
    HxMidiData tiny = kelvane.defaultPreset();
    // This value is positive, so a plain test for greater than zero would let it through. It has
    // to count as no time as well.
    putFloat(tiny, 75, 1e-8f);
    HxMidiData nan = kelvane.defaultPreset();
    putFloat(nan, 75, std::nanf(""));
    HxMidiData infinite = kelvane.defaultPreset();
    putFloat(infinite, 75, std::numeric_limits<float>::infinity());
    // Each of these gives 1.0, so a caller always gets a finite, positive time and cannot tell a
    // missing one from a real value of 1.
    const NoTime cases[] = {
        {"opcode 36", HxMidiData("F0 00 01 55 12 02 36 01 02 F7")},
        {"zero float", zeros},
        {"negative float", negative},
        {"denormal-sized float", tiny},
        {"not a number", nan},
        {"infinity", infinite},
        {"preset cut before its float", HxMidiData(kelvane.defaultPreset().mid(0, 78))},
        {"time message cut short", HxMidiData("F0 00 01 55 12 02 69 04 1C")},
        {"opcode only", HxMidiData("F0 00 01 55 12 02")},
        {"empty", HxMidiData()},
    };
    for (const NoTime& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kelvane.timeValue(c.message), 1.0f);
    }
    EXPECT_EQ(HxPresetDescription().timeValue(kelvane.defaultPreset()), 1.0f);
}

TEST(HxPresetRecord, Colours)
{
    struct Case
    {
        int code;
        bool wrap;
        QColor expected;
    };
    const QColor grey(55, 55, 55, 200);
    // Codes 0 to 11 have a colour of their own. With wrap set, a larger code is taken modulo 12,
    // so 24 gives the colour of 0. Without it, codes outside the range give grey.
    const Case cases[] = {
        {0, false, QColor(254, 250, 78, 200)},
        {5, false, QColor(80, 64, 99, 200)},
        {8, false, QColor(97, 163, 227, 200)},
        {11, false, QColor(154, 209, 82, 200)},
        {12, false, grey},
        {13, false, grey},
        {13, true, QColor(246, 178, 90, 200)},
        {24, true, QColor(254, 250, 78, 200)},
        {255, false, grey},
        {-1, false, grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(colorFromCode(c.code, 200, c.wrap), c.expected);
    }

    const HxPresetDescription& d = desc(3);
    HxMidiData preset = d.defaultPreset();
    // The colour comes from the effect type at byte 9, which is 0 in the default preset. The
    // second argument is the alpha value.
    EXPECT_EQ(d.presetColor(preset, 255), QColor(254, 250, 78));
    preset[9] = 7;
    EXPECT_EQ(d.presetColor(preset, 10), QColor(62, 84, 141, 10));
    preset[9] = 12;
    // Code 12 turns grey here, so presetColor() does not wrap. The message in the next check ends
    // before byte 9 and gets the same grey.
    EXPECT_EQ(d.presetColor(preset, 255), QColor(55, 55, 55));
    EXPECT_EQ(d.presetColor(HxMidiData("F0 00 01 55 12"), 255), QColor(55, 55, 55));
}

TEST(HxPresetRecord, ParamNames)
{
    struct Case
    {
        int product;
        int offset;
        int id;
        const char* name;
    };
    // Offsets from 10 index the knob names, and past the end of the list the last name is used:
    // Kelvane offset 17 is index 7 of seven names and gives PARAM_2. Bytes that belong to one
    // wider value share an id, so 50 and 61 report 46, and the time bytes report 10. Without knob
    // names, offset 12 becomes KNOB 3, counted from 10, and the time falls back to TIME.
    const Case cases[] = {
        {1, 9, 9, "EFFECT TYPE"},
        {1, 46, 46, "EXP ASSIGNMENT"},
        {1, 50, 46, "EXP ASSIGNMENT"},
        {1, 61, 46, "EXP ASSIGNMENT"},
        {1, 10, 10, "TIME"},
        {1, 11, 11, "MIX"},
        {1, 17, 17, "DEPTH"},
        {1, 25, 25, "DEPTH"},
        {2, 13, 13, ""},
        {2, 17, 17, "PARAM_2"},
        {1, 26, 26, "PARAM"},
        {1, 30, 30, "PARAM"},
        {1, 41, 41, "PARAM"},
        {1, 43, 10, "TIME"},
        {3, 44, 10, "DECAY"},
        {2, 73, 10, "SPEED"},
        {1, 77, 10, "TIME"},
        {1, 79, 10, "TIME"},
        {1, 42, 42, "MS_BPM"},
        {1, 100, 100, "?? offset=100"},
        {1, 80, 80, "?? offset=80"},
        {1, -3, -3, "?? offset=-3"},
        {9, 12, 12, "KNOB 3"},
        {0x7F, 43, 10, "TIME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const QPair<int, QString> p = desc(c.product).paramName(c.offset);
        EXPECT_EQ(p.first, c.id);
        EXPECT_EQ(p.second, QString::fromLatin1(c.name));
    }
}

TEST(HxPresetRecord, ValidPresetSysex)
{
    const HxMidiData drevon = desc(1).defaultPreset();
    HxMidiData badChecksum = drevon;
    // Adding one and masking always gives a different value that is still a valid data byte, even
    // if the checksum was 0x7F.
    badChecksum[648] = (drevon.at(648) + 1) & 0x7F;
    HxMidiData factory = drevon;
    // Bytes 4, 6 and 649 lie outside the summed range, so these variants keep a valid checksum and
    // are judged by header, opcode or end byte alone.
    factory[6] = 0x65;
    HxMidiData readOpcode = drevon;
    readOpcode[6] = 0x67;
    HxMidiData noF7 = drevon;
    noF7[649] = 0x00;
    HxMidiData foreignFamily = drevon;
    foreignFamily[4] = 0x13;
    const HxMidiData longer = HxMidiData::concatMidiData(drevon, QByteArray(1, '\x00'));
    // A read-reply opcode whose body happens to hold a dump header.
    HxMidiData headerInBody = readOpcode;
    headerInBody.replace(200, 6, desc(1).presetDumpHeader.bytes());
    // The checksum is renewed so that it cannot be the reason for the refusal. What remains is the
    // opcode 67 at the front, which a search through the whole message would miss.
    headerInBody = desc(1).withChecksum(headerInBody);

    struct Case
    {
        const char* what;
        int product;
        HxMidiData message;
        bool valid;
    };
    // The family-wide description skips the product byte but still insists on the family, the size
    // and the checksum.
    const Case cases[] = {
        {"default", 1, drevon, true},
        {"factory opcode", 1, factory, true},
        {"bad checksum", 1, badChecksum, false},
        {"read-reply opcode", 1, readOpcode, false},
        {"dump header only inside the body", 1, headerInBody, false},
        {"no F7 at the end", 1, noF7, false},
        {"one byte short", 1, HxMidiData(drevon.mid(0, 649)), false},
        {"one byte long", 1, longer, false},
        {"empty", 1, HxMidiData(), false},
        {"another product", 2, drevon, false},
        {"test device", 9, drevon, false},
        {"family-wide takes a Drevon", 0x7F, drevon, true},
        {"family-wide takes an Ostrel", 0x7F, desc(3).defaultPreset(), true},
        {"family-wide, foreign family", 0x7F, foreignFamily, false},
        {"family-wide, bad checksum", 0x7F, badChecksum, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_EQ(isValidPresetSysex(desc(c.product), c.message), c.valid);
    }
    EXPECT_FALSE(isValidPresetSysex(HxPresetDescription(), drevon));

    // The header must start the message, not only occur in it.
    HxMidiData shifted = HxMidiData::concatMidiData(HxMidiData(QByteArray(1, '\x00')),
                                                    HxMidiData(drevon.mid(0, 649)));
    LogCapture log;
    EXPECT_FALSE(isValidPresetSysex(desc(1), shifted));
    // A refusal logs a single warning that starts with the bytes of the message, so the misplaced
    // 00 can be seen in the log.
    ASSERT_EQ(log.lines(QtWarningMsg).size(), 1);
    EXPECT_TRUE(log.lines(QtWarningMsg)
                    .first()
                    .startsWith("hxlib_errors:Invalid Preset: 00 F0 00 01 55 12 01"));
}
