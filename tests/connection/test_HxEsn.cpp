#include <gtest/gtest.h>

#include "connection/HxEsn.h"
#include "midilib/HxMidiData.h"
#include "tests/support/LogCapture.h"

#include <QSet>

namespace {

using namespace HxEsn;

const quint64 mask48 = (quint64(1) << 48) - 1;

TEST(HxEsn, FieldEncodingRoundTrips)
{
    struct Case
    {
        quint64 value;
        const char* field;
    };
    const Case cases[] = {
        {0, "00 00 00 00 00 00 00 00"},      {1, "00 00 00 00 00 00 01 01"},
        {128, "00 00 00 00 00 01 00 01"},    {0x3FFF, "00 00 00 00 00 7F 7F 7E"},
        {mask48, "3F 7F 7F 7F 7F 7F 7F 39"}, {maxValue, "7F 7F 7F 7F 7F 7F 7F 79"},
    };
    for (const Case& c : cases) {
        const HxMidiData field = encodeEsn(c.value, QString());
        EXPECT_EQ(field, HxMidiData(c.field)) << c.field;
        EXPECT_EQ(decodeEsn(field, false), c.value) << c.field;
        EXPECT_TRUE(isEsnReplyValid(field.bytes())) << c.field;
    }
}

TEST(HxEsn, EncodingStaysWithinSevenGroups)
{
    for (const quint64 value : {maxValue + 1, quint64(1) << 56, invalid}) {
        LogCapture warnings;
        EXPECT_TRUE(encodeEsn(value, QString()).isEmpty());
        EXPECT_TRUE(encodeEsn(value, QStringLiteral("F0 00 01 55 12 01 20")).isEmpty());
        EXPECT_EQ(warnings.lines(QtWarningMsg).size(), 2);
    }
}

TEST(HxEsn, EncodingWithHeaderFramesTheField)
{
    const HxMidiData expected("F0 00 01 55 12 01 20 00 00 00 00 00 01 00 01 F7");
    for (const char* header :
         {"F0 00 01 55 12 01 20", "00 01 55 12 01 20", "F000015512 0120", "f0 00 01 55 12 01 20"}) {
        EXPECT_EQ(encodeEsn(128, QLatin1String(header)), expected) << header;
    }
}

TEST(HxEsn, DecodingReplies)
{
    struct Case
    {
        const char* message;
        quint64 checked;
        quint64 unchecked;
    };
    const Case cases[] = {
        // Long form: field at 7..14.
        {"F0 00 01 55 12 01 21 00 00 00 00 00 01 00 01 F7", 128, 128},
        {"F0 00 01 55 12 01 21 00 00 00 00 00 01 00 05 F7", invalid, 128},
        // Short form: field at 6..13.
        {"F0 00 01 55 12 02 00 00 00 12 34 56 78 14 F7", 0x24D2B78ULL, 0x24D2B78ULL},
        {"F0 00 01 55 12 02 00 00 00 12 34 56 78 00 F7", invalid, 0x24D2B78ULL},
        // Too short for a field, and empty.
        {"F0 00 01 55 12 02 00 00 00 12 34 F7", invalid, invalid},
        {"", invalid, invalid},
    };
    for (const Case& c : cases) {
        const HxMidiData md(c.message);
        EXPECT_EQ(decodeEsn(md, false), c.checked) << c.message;
        EXPECT_EQ(decodeEsn(md, true), c.unchecked) << c.message;
    }
}

TEST(HxEsn, ReplySumCheck)
{
    struct Case
    {
        const char* message;
        bool valid;
    };
    const Case cases[] = {
        {"F0 00 01 55 12 01 21 00 00 00 00 00 01 00 01 F7", true},
        {"F0 00 01 55 12 01 21 00 00 00 00 00 01 00 02 F7", false},
        // Short form: bytes 6..12 against byte 13, even when byte 6 is 21.
        {"F0 00 01 55 12 03 21 00 00 00 00 00 01 22 F7", true},
        {"F0 00 01 55 12 03 21 00 00 00 00 00 01 01 F7", false},
        // A bare field starts at byte 0.
        {"00 00 00 00 00 01 00 01", true},
        {"00 00 00 00 00 01 00 02", false},
        {"F0 00 01 55 12 03 21 00 F7", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isEsnReplyValid(HxMidiData(c.message).bytes()), c.valid) << c.message;
    }
}

TEST(HxEsn, GeneratedNumbersAre48BitAndDiffer)
{
    QSet<quint64> seen;
    for (int i = 0; i < 200; ++i) {
        const quint64 esn = generateEsn();
        EXPECT_EQ(esn & ~mask48, 0u);
        seen.insert(esn);
    }
    // A repeat in 200 draws from 2^48 values would point at a broken source.
    EXPECT_EQ(seen.size(), 200);
}

TEST(HxEsn, SetMessageIsAFramedSerialNumberWrite)
{
    const QString header = HxMidiData("F0 00 01 55 12 02").toHexString() + QStringLiteral("20");
    const HxMidiData a = makeSetEsnMessage(header);
    const HxMidiData b = makeSetEsnMessage(header);
    for (const HxMidiData& md : {a, b}) {
        ASSERT_EQ(md.size(), 16);
        EXPECT_TRUE(md.matchesAnchored("F0 00 01 55 12 02 20 .. .. .. .. .. .. .. .. F7"));
        const quint64 esn = decodeEsn(md, false);
        EXPECT_NE(esn, invalid);
        EXPECT_EQ(esn & ~mask48, 0u);
    }
    EXPECT_NE(a, b);
}

} // namespace
