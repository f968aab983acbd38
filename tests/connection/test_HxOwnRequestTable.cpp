#include "connection/HxAppendHex.h"
#include "connection/HxOwnRequestTable.h"

#include <gtest/gtest.h>

namespace {

HxMidiData sized(const char* head, int size)
{
    QByteArray bytes = HxMidiData(head).bytes();
    while (bytes.size() < size - 1) {
        bytes.append('\0');
    }
    bytes.append('\xF7');
    return HxMidiData(bytes);
}

TEST(HxOwnRequestTable, TellsTheProgramsOwnRequestsFromThePedalsAnswers)
{
    struct Case
    {
        const char* what;
        HxMidiData md;
        bool echo;
    };
    const Case cases[] = {
        {"preset written", sized("F0 00 01 55 12 01 62 00 05", 650), true},
        {"wrapped control change", HxMidiData("F0 00 01 55 12 01 30 0E 40 F7"), true},
        {"wrapped note off", HxMidiData("F0 00 01 55 12 02 32 3C 00 F7"), true},
        {"wrapped program change", HxMidiData("F0 00 01 55 12 01 33 07 F7"), true},
        {"serial-number request", HxMidiData("F0 00 01 55 12 01 21 F7"), true},
        {"segment checksum request", HxMidiData("F0 00 01 55 12 03 34 00 00 00 14 F7"), true},
        {"opcode 26", HxMidiData("F0 00 01 55 12 01 26 F7"), true},
        {"display text", HxMidiData("F0 00 01 55 12 01 24 41 42 43 44 45 46 F7"), true},
        {"identity request", HxMidiData("F0 7E 7F 06 01 F7"), true},
        {"preset read request", HxMidiData("F0 00 01 55 12 01 67 00 05 F7"), true},
        {"parameter message", HxMidiData("F0 00 01 55 12 02 6E 01 02 F7"), true},
        {"global-settings request", HxMidiData("F0 00 01 55 12 03 6B 7F 00 F7"), true},
        {"one global", HxMidiData("F0 00 01 55 12 01 6A 00 01 00 05 F7"), true},
        {"serial-number write", sized("F0 00 01 55 12 01 20 00 00 00 00 00 01 00 01", 16), true},
        // What pedals send.
        {"identity reply", HxMidiData("F0 7E 00 06 02 00 01 55 12 00 01 00 30 31 38 34 F7"), false},
        {"read reply", sized("F0 00 01 55 12 01 67 00 05 53", 120), false},
        {"serial-number reply", sized("F0 00 01 55 12 01 21 00 00 00 00 00 01 00 01", 16), false},
        {"write acknowledgement", HxMidiData("F0 00 01 55 12 01 00 05 45 F7"), false},
        {"control change", HxMidiData("B0 0E 40"), false},
        {"globals dump", sized("F0 00 01 55 12 01 6B 10 00", 28), false},
        {"ping timeout marker", HxMidiData("F0 00 01 55 12 01 F7"), false},
        {"lone F7", HxMidiData("F7"), false},
        {"empty", HxMidiData(), false},
        // Bytes that spell a request from the middle of a byte are the
        // pedal's data, not our request.
        {"data spelling an echo inside a byte",
         sized("F0 00 01 55 12 01 67 00 05 53 7F 00 00 15 50 00 06 20", 220), false},
    };
    const HxOwnRequestTable table;
    ASSERT_EQ(table.entries().size(), 13);
    for (const Case& c : cases) {
        EXPECT_EQ(table.isOwnRequestEcho(c.md), c.echo)
            << c.what << ": " << c.md.toHexString().toStdString();
    }
}

TEST(HxOwnRequestTable, LengthRulesBoundTheMatch)
{
    const HxOwnRequestTable table;
    // A read request is 10 bytes at most; the same start in a longer message is an answer.
    EXPECT_TRUE(table.isOwnRequestEcho(HxMidiData("F0 00 01 55 12 01 67 F7")));
    EXPECT_FALSE(table.isOwnRequestEcho(sized("F0 00 01 55 12 01 67 00 05", 11)));
    // A preset write shorter than 200 bytes is no echo.
    EXPECT_FALSE(table.isOwnRequestEcho(sized("F0 00 01 55 12 01 62 00 05", 199)));
    EXPECT_TRUE(table.isOwnRequestEcho(sized("F0 00 01 55 12 01 62 00 05", 200)));
    // Identity request matched in lower case too.
    EXPECT_TRUE(table.isOwnRequestEcho(HxMidiData("f0 7e 05 06 01 f7")));
}

TEST(HxOwnRequestTable, AppendHexAddsTheBytes)
{
    const HxMidiData header("F0 00 01 55 12 03");
    EXPECT_EQ(appendHex(header, "62"), HxMidiData("F0 00 01 55 12 03 62"));
    EXPECT_EQ(appendHex(header, "21 F7"), HxMidiData("F0 00 01 55 12 03 21 F7"));
    EXPECT_EQ(appendHex(HxMidiData(), "F7"), HxMidiData("F7"));
    EXPECT_EQ(header, HxMidiData("F0 00 01 55 12 03")) << "the original is left alone";
}

} // namespace
