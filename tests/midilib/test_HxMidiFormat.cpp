/*
 * Checks how HxMidiData turns text, numbers and format strings into bytes, and how it renders and
 * searches those bytes as hex. The tests are largely table-driven: a row holds an input and the
 * expected result, and a loop runs the rows under a trace that names the failing one. Log output
 * counts as behaviour here, so a LogCapture is created before the call under test and its lines
 * are compared word for word. One test shares records and a regular expression among threads to
 * check that matching on const objects can run concurrently.
 */
#include <gtest/gtest.h>

#include "midilib/HxMidiData.h"
#include "tests/midilib/HxMidiDataTestSupport.h"
#include "tests/support/LogCapture.h"

#include <QObject>
#include <QRegularExpression>

#include <atomic>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// The format builder accepts numbers and strings only; anything else must not compile.
static_assert(std::is_constructible<HxMidiData::FormatArg, int>::value, "");
static_assert(std::is_constructible<HxMidiData::FormatArg, quint32>::value, "");
static_assert(std::is_constructible<HxMidiData::FormatArg, double>::value, "");
static_assert(std::is_constructible<HxMidiData::FormatArg, const char*>::value, "");
static_assert(std::is_constructible<HxMidiData::FormatArg, QString>::value, "");
// Both bool and pointers have implicit conversions in C++ that could let them slip in as numbers,
// so the rejections are pinned at compile time. A call that must not compile cannot be written as
// a normal test.
static_assert(!std::is_constructible<HxMidiData::FormatArg, bool>::value, "");
static_assert(!std::is_constructible<HxMidiData::FormatArg, QObject*>::value, "");
static_assert(!std::is_constructible<HxMidiData::FormatArg, const void*>::value, "");
static_assert(!std::is_constructible<HxMidiData::FormatArg, std::string>::value, "");
static_assert(!std::is_constructible<HxMidiData::FormatArg, HxMidiData>::value, "");

namespace {

// These are message prefixes. The rows append the text that the parser reports, so wording,
// spacing and the trailing blank all matter.
const QString kInvalidFormat =
    QStringLiteral("HxMidiData::HxMidiData(const char*,int) - invalid hex string format: ");
const QString kConvertError =
    QStringLiteral("HxMidiData::HxMidiData(const char*,int) - error converting hex string: ");
// Unlike the two prefixes above, this message is complete: nothing is appended to it.
const QString kNumError = QStringLiteral("HxMidiData::numHexToByteArray(quint32) - error");

} // namespace

// Separators may be blanks or commas, and empty fields between commas add nothing. An odd digit
// count rejects the whole text, and the logged text shows that blanks are gone by then: "F0 7" is
// reported as "F07". Characters that are not hex are dropped with a message while the good bytes
// stay, so "F0,ZZ,F7" still yields F0 F7. A lone "F" gives an empty record without a message.
TEST(HxMidiFormat, ParsesHexText)
{
    struct Case
    {
        const char* text;
        const char* bytes;
        // Expected messages in order; an empty list demands silence, not merely that the bytes are
        // right.
        QStringList log;
    } cases[] = {
        {"F07E7F0601F7", "F07E7F0601F7", {}},
        {"F0 7E 7F 06 01 F7", "F07E7F0601F7", {}},
        {"F0,7E,7F,06,01,F7", "F07E7F0601F7", {}},
        {"f0 7e 7f", "F07E7F", {}},
        {"  F0 7E ", "F07E", {}},
        {"F0,1234,F7", "F01234F7", {}},
        {",F0,,F7,", "F0F7", {}},
        {"0x1234", "1234", {}},
        {"0xFFFF", "00FFFF", {}},
        {"F07", "", {kInvalidFormat + "F07"}},
        {"F0 7", "", {kInvalidFormat + "F07"}},
        {"F0,ZZ,F7", "F0F7", {kConvertError + "F0,ZZ,F7"}},
        {"F0ZZF7", "F0F7", {kConvertError + "F0ZZF7"}},
        {"F0,-1,F7", "F0", {kNumError}}, // -1 ends the parse, keeping what came before
        {"F0\n7E", "", {kInvalidFormat + "F0\n7E"}},
        {"F", "", {}},
        {"", "", {}},
        {nullptr, "", {}},
    };
    for (const Case& c : cases) {
        // A null text is a valid row, but it must not be streamed into the trace as a C string.
        SCOPED_TRACE(c.text ? c.text : "(null)");
        LogCapture log;
        // The capture has to exist before this line, since the constructor does the parsing and
        // the logging.
        const HxMidiData md(c.text);
        EXPECT_EQ(hexOf(md), c.bytes);
        EXPECT_EQ(log.texts(), c.log);
        for (const LogCapture::Line& l : log.entries()) {
            EXPECT_EQ(l.type, QtDebugMsg);
            EXPECT_EQ(l.category, "default");
        }
    }
}

// The QString constructor accepts line breaks that the const char* one rejects: "F0\n7E" is an
// error in the table above, while here the breaks vanish and the bytes on both sides are kept.
TEST(HxMidiFormat, TextFormDropsLineBreaks)
{
    LogCapture log;
    EXPECT_EQ(hexOf(HxMidiData(QStringLiteral("F0 00 01\n55 12\nF7\n"))), "F000015512F7");
    EXPECT_EQ(hexOf(HxMidiData(QStringLiteral("F0,1234,F7"))), "F01234F7");
    EXPECT_EQ(log.count(), 0);
}

// A value takes as many bytes as it needs, high byte first, and zero still takes one. The values
// with all bits set in two or three bytes get an extra leading zero: 0xFFFE gives FF FE, but
// 0xFFFF gives 00 FF FF. 0xFF is not affected and stays a single byte.
TEST(HxMidiFormat, NumbersToBytes)
{
    struct Case
    {
        quint32 value;
        const char* bytes;
    } cases[] = {
        {0x0, "00"},
        {0xFF, "FF"},
        {0x100, "0100"},
        {0x1234, "1234"},
        {0xFFFE, "FFFE"},
        {0xFFFF, "00FFFF"},
        {0x123456, "123456"},
        {0xFFFFFE, "FFFFFE"},
        {0xFFFFFF, "00FFFFFF"},
        {0x12345678, "12345678"},
        {0xFFFFFFFE, "FFFFFFFE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // toHex() yields lower-case digits, so they are raised before comparing with the table.
        EXPECT_EQ(HxMidiData::numHexToByteArray(c.value).toHex().toUpper(), c.bytes);
        // Starting from F0 shows that appendNum adds behind existing bytes and encodes the value
        // just as numHexToByteArray does.
        HxMidiData md(QByteArray::fromHex("F0"));
        EXPECT_TRUE(md.appendNum(c.value));
        EXPECT_EQ(hexOf(md), QString("F0") + c.bytes);
    }

    // Created after the loop so that it holds just the messages of the two failing calls below.
    LogCapture log;
    // 0xFFFFFFFF is the one value here that cannot be converted: the result is empty and an error
    // is logged. Callers therefore have to tell an empty result from a number, since zero gives
    // one byte.
    EXPECT_TRUE(HxMidiData::numHexToByteArray(0xFFFFFFFF).isEmpty());
    HxMidiData md(QByteArray::fromHex("F0"));
    // A failed append must leave the record as it was; the F0 is still alone afterwards.
    EXPECT_FALSE(md.appendNum(0xFFFFFFFF));
    EXPECT_EQ(hexOf(md), "F0");
    EXPECT_EQ(log.texts(), QStringList({kNumError, kNumError}));
}

// The prefix counts in either case, but it must stand at the very start and have something after
// it, so "0x" by itself is not prefixed.
TEST(HxMidiFormat, HexPrefix)
{
    struct Case
    {
        const char* text;
        bool prefixed;
    } cases[] = {
        {"0x1", true}, {"0X12", true}, {"0x", false}, {"x12", false}, {"00x1", false}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HxMidiData::isHexPrefixed(c.text), c.prefixed) << c.text;
    }
}

// Specifiers work in either case. vv writes a plain number in as many bytes as it needs, so 300
// becomes 01 2C, and values below zero or beyond a signed int become 00. p14 writes two 7-bit
// groups, high first: 300 is 2 * 128 + 44, hence 02 2C. ut and v32 write five 7-bit groups, and
// f32 does the same with the bits of a float: 1.0 is 3F800000, hence 03 7C 00 00 00.
TEST(HxMidiFormat, BuildsFromFormatStrings)
{
    // One row captures this string by reference, so it has to outlive the table.
    const QString emptyText;
    struct Case
    {
        const char* name;
        // Wrapping the call in a function lets rows pass different numbers and types of arguments
        // to format while sharing one table.
        std::function<bool(HxMidiData&)> build;
        const char* bytes;
        // False does not mean that nothing was built. A bad specifier is left out and the rest of
        // the format still runs, so bytes is checked for failing rows too. A value of the wrong
        // type is used up by its specifier: with "01" and 2 for two vv, the first fails and the
        // second takes 2, giving F0 02 F7.
        bool ok;
        QStringList log;
    } cases[] = {
        {"vv",
         [](HxMidiData& m) { return m.format("F0 7E vv 06 01 F7", 0x7F); },
         "F07E7F0601F7",
         true,
         {}},
        {"lower-case format, vv above a byte",
         [](HxMidiData& m) { return m.format("f0 7e VV f7", 300); },
         "F07E012CF7",
         true,
         {}},
        {"vv zero", [](HxMidiData& m) { return m.format("vv", 0); }, "00", true, {}},
        {"vv negative", [](HxMidiData& m) { return m.format("vv", -5); }, "00", true, {}},
        {"vv past a signed int",
         [](HxMidiData& m) { return m.format("vv", 0x80000000u); },
         "00",
         true,
         {}},
        {"vv enum", [](HxMidiData& m) { return m.format("vv", QtDebugMsg); }, "00", true, {}},
        {"p14", [](HxMidiData& m) { return m.format("P14", 300); }, "022C", true, {}},
        {"p14 keeps 14 bits",
         [](HxMidiData& m) { return m.format("p14", 0xFFFF); },
         "7F7F",
         true,
         {}},
        {"ut", [](HxMidiData& m) { return m.format("UT", 0x12345678); }, "0111512C78", true, {}},
        {"v32",
         [](HxMidiData& m) { return m.format("V32", quint32(0x12345678)); },
         "0111512C78",
         true,
         {}},
        {"v32 all bits",
         [](HxMidiData& m) { return m.format("v32", 0xFFFFFFFFu); },
         "0F7F7F7F7F",
         true,
         {}},
        {"ut negative", [](HxMidiData& m) { return m.format("ut", -1); }, "0F7F7F7F7F", true, {}},
        {"f32 double", [](HxMidiData& m) { return m.format("F32", 1.0); }, "037C000000", true, {}},
        {"f32 float", [](HxMidiData& m) { return m.format("f32", 1.0f); }, "037C000000", true, {}},
        {"f32 integer", [](HxMidiData& m) { return m.format("f32", 1); }, "037C000000", true, {}},
        {"mstr",
         [](HxMidiData& m) { return m.format("F0 mstr vv F7", "00 01 55", 0x12); },
         "F000015512F7",
         true,
         {}},
        {"mstr text",
         [](HxMidiData& m) { return m.format("F0 mstr F7", QString("000155")); },
         "F0000155F7",
         true,
         {}},
        {"mstr empty",
         [](HxMidiData& m) { return m.format("F0 mstr vv F7", "", 0x12); },
         "F012F7",
         false,
         {"Invalid value for format( F0 mstr vv F7 ) at specifier MSTR"}},
        {"mstr null",
         [](HxMidiData& m) {
             // The cast gives the null pointer the type const char*, so it is passed as a text
             // value. mstr then fails and adds nothing, yet vv still receives 0x12 and not the
             // null.
             return m.format("F0 mstr vv F7", static_cast<const char*>(nullptr), 0x12);
         },
         "F012F7",
         false,
         {"Invalid value for format( F0 mstr vv F7 ) at specifier MSTR"}},
        {"mstr that parses to nothing",
         [](HxMidiData& m) { return m.format("F0 mstr F7", "ZZ"); },
         "F0F7",
         false,
         {kConvertError + "ZZ", "Invalid value for format( F0 mstr F7 ) at specifier MSTR"}},
        {"cstr", [](HxMidiData& m) { return m.format("24 cstr F7", "Kv"); }, "244B76F7", true, {}},
        {"cstr latin-1 text",
         [](HxMidiData& m) { return m.format("cstr", QString::fromLatin1("\xE9")); },
         "E9",
         true,
         {}},
        {"cstr empty",
         [&emptyText](HxMidiData& m) { return m.format("24 cstr F7", emptyText); },
         "24F7",
         false,
         {"Invalid value for format( 24 cstr F7 ) at specifier CSTR"}},
        {"two blanks add nothing",
         [](HxMidiData& m) { return m.format("F0  F7"); },
         "F0F7",
         true,
         {}},
        {"bad literals are skipped quietly",
         [](HxMidiData& m) { return m.format("F0 .. %1 ZZ 0x12 F7"); },
         "F012F7",
         true,
         {}},
        {"multi-digit literal",
         [](HxMidiData& m) { return m.format("F0 1234 F7"); },
         "F01234F7",
         true,
         {}},
        {"value missing",
         [](HxMidiData& m) { return m.format("F0 vv vv F7", 1); },
         "F001F7",
         false,
         {"Invalid value for format( F0 vv vv F7 ) at specifier VV"}},
        {"text where a number belongs",
         [](HxMidiData& m) { return m.format("F0 vv vv F7", "01", 2); },
         "F002F7",
         false,
         {"Invalid value for format( F0 vv vv F7 ) at specifier VV"}},
        {"number where text belongs",
         [](HxMidiData& m) { return m.format("F0 cstr F7", 65); },
         "F0F7",
         false,
         {"Invalid value for format( F0 cstr F7 ) at specifier CSTR"}},
        {"fraction where an integer belongs",
         [](HxMidiData& m) { return m.format("P14", 2.5); },
         "",
         false,
         {"Invalid value for format( P14 ) at specifier P14"}},
        {"values left over",
         [](HxMidiData& m) { return m.format("F0 vv F7", 1, 2); },
         "F001F7",
         false,
         {"Unused values for format( F0 vv F7 )"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The leading 55 is a marker: format has to clear the record first, or it would show up in
        // the result.
        HxMidiData md(QByteArray::fromHex("55"));
        LogCapture log;
        EXPECT_EQ(c.build(md), c.ok);
        EXPECT_EQ(hexOf(md), c.bytes);
        EXPECT_EQ(log.texts(), c.log);
    }
}

// format resets the timestamp and the source along with the bytes, but the tag survives. Code that
// formats into a received record loses where and when it came from.
TEST(HxMidiFormat, FormatClearsButKeepsTheTag)
{
    QObject port;
    HxMidiData md(std::vector<unsigned char>{0xF0, 0x01}, &port);
    md.setTag(17);
    md.setTimestamp(100);
    EXPECT_TRUE(md.format("F0 7E vv F7", 3));
    EXPECT_EQ(hexOf(md), "F07E03F7");
    EXPECT_EQ(md.tag(), 17u);
    EXPECT_EQ(md.timestamp(), 0);
    EXPECT_EQ(md.source(), nullptr);

    // appendFormat keeps the existing bytes and adds to them. The 5 takes five bytes because v32
    // has a fixed width, while vv shrinks to fit.
    EXPECT_TRUE(md.appendFormat("vv v32 F7", 0x10, 5u));
    EXPECT_EQ(hexOf(md), "F07E03F7"
                         "10"
                         "0000000005"
                         "F7");
}

TEST(HxMidiFormat, PlaceholdersAreFilledBeforeFormatting)
{
    HxMidiData md;
    // QString::arg replaces %1 before format sees the text, so the inserted bytes are parsed as
    // literals and use up no values. The two vv therefore still get 0x01 and 0x7F.
    EXPECT_TRUE(md.format(QStringLiteral("F0 %1 30 vv vv F7").arg("00 01 55 12"), 0x01, 0x7F));
    EXPECT_EQ(hexOf(md), "F0000155123001"
                         "7F"
                         "F7");
}

// Patterns are regular expressions over the hex text, with blanks ignored, case ignored and XX
// standing for one byte of any value. A hit counts only if it starts on a byte boundary, that is
// at an even position in the text. In 0F 0F 00 F0 AA, "F0" also appears at odd positions 1 and 3;
// the search must go on to position 6.
TEST(HxMidiFormat, MatchesHexPatterns)
{
    struct Case
    {
        const char* bytes;
        const char* pattern;
        bool unanchored;
        // Anchoring ties the match to the start of the record and not to its end: F0 7E 00 06 02
        // 00 01 55 matches a five-byte pattern although three bytes follow.
        bool anchored;
    } cases[] = {
        {"f07e000602000155", "F0 7E XX 06 02", true, true},
        {"00f07e000602000155", "F0 7E XX 06 02", true, false},
        {"f07e000602", "f0 7e xx 06 02", true, true},
        // Only matches that start at a byte count: 0F7 lies across two bytes,
        // and F0 00 01 55 14 must not be read out of 0F 00 00 15 51 40.
        {"00f7", "0F7", false, false},
        {"0f0000155140", "F0 00 01 55 14", false, false},
        // Hits inside a byte do not hide the one at a byte further on.
        {"0f0f00f0aa", "F0 ..", true, false},
        {"f0000155120145f7", "F000015512..(21)?45F7", true, true},
        {"f000015512012145f7", "F000015512..(21)?45F7", true, true},
        {"f0000155124546f7", "F000015512..(21)?45F7", false, false},
        {"f000015542080102", "F0 00 01 55 42 0[89] .. ..", true, true},
        {"f000015542090102", "F0 00 01 55 42 0[89] .. ..", true, true},
        {"f0000155420a0102", "F0 00 01 55 42 0[89] .. ..", false, false},
        {"f000015512013600010203f7", "F0 00 01 55 12 .. 36 .. .. F7", false, false},
        {"f0000155120136aabbf7", "F0 00 01 55 12 .. 36 .. .. F7", true, true},
        {"f07e", "F0(", false, false}, // not a valid expression
        {"", "F0", false, false},
        {"f07e", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " ~ " << c.pattern);
        const HxMidiData md = fromHex(c.bytes);
        LogCapture log;
        EXPECT_EQ(md.matches(c.pattern), c.unanchored);
        EXPECT_EQ(md.matchesAnchored(c.pattern), c.anchored);
        // The flag on matches has to give the same answer as matchesAnchored.
        EXPECT_EQ(md.matches(QString(c.pattern), true), c.anchored);
        // An invalid expression such as "F0(" is a plain non-match and must not log.
        EXPECT_EQ(log.count(), 0);
    }
}

// A lower-case expression still matches although its own options do not ask for that. The function
// must get there without altering the caller's object, which may be shared, as the thread test
// does.
TEST(HxMidiFormat, MatchesRegularExpressionsWithoutCase)
{
    const QRegularExpression re(QStringLiteral("f07e..06"));
    const HxMidiData md = fromHex("f07e0006");
    EXPECT_TRUE(md.matches(re, true));
    EXPECT_FALSE(fromHex("00f07e0006").matches(re, true));
    EXPECT_TRUE(fromHex("00f07e0006").matches(re, false));
    // The text 0F07E00060 holds F07E0006 from its second digit on, which is the middle of a byte.
    EXPECT_FALSE(fromHex("0f07e00060").matches(re, false)) << "found only inside bytes";
    EXPECT_FALSE(re.patternOptions() & QRegularExpression::CaseInsensitiveOption)
        << "the caller's expression is left as it was";
    EXPECT_FALSE(md.matches(QRegularExpression(QStringLiteral("(")), false));
}

// Four threads match against the same records and the same expression, mixing repeated patterns
// with many different ones. Shared mutable state behind the const calls, such as a pattern cache
// without a lock, could show up as a wrong answer or a crash.
TEST(HxMidiFormat, MatchingFromManyThreadsAtOnce)
{
    struct Case
    {
        HxMidiData md;
        const char* pattern;
        bool expected;
    };
    const std::vector<Case> cases = {
        {fromHex("f07e000602000155"), "F0 7E XX 06 02", true},
        {fromHex("f07e000603"), "F0 7E XX 06 02", false},
        {fromHex("f0000155122145f7"), "F000015512..(21)?45F7", true},
        {fromHex("f0000155420a0102"), "F0 00 01 55 42 0[89] .. ..", false},
    };
    const QRegularExpression shared(QStringLiteral("f07e..06"));
    // The threads only count their wrong answers; the single check comes after they have finished.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while threads run. The rest is captured by
        // reference and must stay alive until the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Adding t shifts the starting row, so threads in step with each other still use
                // different patterns: at i = 0, thread 0 takes row 0 and thread 1 takes row 1.
                const Case& c = cases[size_t((i + t) % int(cases.size()))];
                if (c.md.matches(c.pattern) != c.expected) {
                    ++wrong;
                }
                if (!cases[0].md.matches(shared, true)) {
                    ++wrong;
                }
                // A stream of distinct patterns, as callers that build them from data produce.
                const QString own = QStringLiteral("F0 7E %1").arg(i, 2, 16, QLatin1Char('0'));
                // The pattern asks for digits beyond F0 7E, and the record has just those two
                // bytes, so a match here is an error for every i.
                if (fromHex("f07e").matches(own)) {
                    ++wrong;
                }
            }
        });
    }
    // Joining comes before reading the counter, and before the locals the threads refer to go
    // away. Destroying a thread that is still joinable would end the program.
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(HxMidiFormat, HexStrings)
{
    const HxMidiData md = fromHex("f07e7f06");
    struct Case
    {
        // The argument type picks the meaning: a char is a separator, an int is a byte count.
        // toHexString(' ') therefore shows the whole record, while toHexString(2) shows two bytes.
        // With three arguments the order is separator, start, count, where -1 means up to the end
        // and a count that is too large is cut to what is there.
        std::function<QString()> render;
        const char* expected;
    } cases[] = {
        {[&] { return md.toHexString(); }, "F07E7F06"},
        {[&] { return md.toHexString(2); }, "F07E"},
        {[&] { return md.toHexString(99); }, "F07E7F06"},
        {[&] { return md.toHexString(0); }, ""},
        {[&] { return md.toHexString(' '); }, "F0 7E 7F 06"},
        {[&] { return md.toHexString(' ', 3); }, "F0 7E 7F"},
        {[&] { return md.toHexString(',', 1); }, "F0"},
        {[&] { return md.toHexString(' ', 1, 2); }, "7E 7F"},
        {[&] { return md.toHexString(' ', 1, -1); }, "7E 7F 06"},
        {[&] { return md.toHexString(' ', 2, 9); }, "7F 06"},
        {[&] { return md.toHexString(' ', 9, 2); }, "F0 7E"}, // a start past the end counts from 0
        {[&] { return md.toHexString(' ', 4, -1); }, "F0 7E 7F 06"},
        {[&] { return md.rightHexString(2); }, "7F06"},
        {[&] { return md.rightHexString(10); }, "F07E7F06"},
        {[&] { return md.rightHexString(0); }, ""},
        {[&] { return HxMidiData().toHexString(' '); }, ""},
    };
    // Rows have no name, so the index identifies a failure.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].render(), cases[i].expected) << "case " << i;
    }
}

TEST(HxMidiFormat, HexDumps)
{
    // The column header appears just for sixteen bytes per row; the rows with other widths expect
    // none. Even an empty record gets it, followed by a bare "000 | " label.
    const QString header =
        QStringLiteral("      00 01 02 03 04 05 06 07   08 09 0A 0B 0C 0D 0E 0F\n"
                       "\t ------------------------ - -----------------------\n");
    // Each byte equals its own offset, so a row labelled 010 must begin with 10. With 34 bytes
    // there are two full rows and one of two bytes.
    QByteArray counting;
    for (int i = 0; i < 34; ++i) {
        counting.append(char(i));
    }
    const HxMidiData md(counting);

    struct Case
    {
        HxMidiData md;
        // -1 dumps the whole record; other values limit how many bytes are shown.
        int len;
        // Bytes per row, which is also the step between labels: with 2, the second row is labelled
        // 002. Zero or less gives an empty string.
        int n;
        QString expected;
    } cases[] = {
        {HxMidiData(), -1, 16, header + "000 | "},
        {HxMidiData(counting.left(10)), -1, 4, "000 | 00 01 02 03\n004 | 04 05 06 07\n008 | 08 09"},
        {md, 18, 16,
         header + "000 | 00 01 02 03 04 05 06 07 - 08 09 0A 0B 0C 0D 0E 0F\n010 | 10 11"},
        {md, -1, 16,
         header + "000 | 00 01 02 03 04 05 06 07 - 08 09 0A 0B 0C 0D 0E 0F\n"
                  "010 | 10 11 12 13 14 15 16 17 - 18 19 1A 1B 1C 1D 1E 1F\n"
                  "020 | 20 21"},
        {HxMidiData(counting.left(16)), -1, 16,
         header + "000 | 00 01 02 03 04 05 06 07 - 08 09 0A 0B 0C 0D 0E 0F"},
        {md, 3, 2, "000 | 00 01\n002 | 02"},
        {md, -1, 0, ""},
        {md, -1, -3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.md.size() << " bytes, len " << c.len << ", n " << c.n);
        EXPECT_EQ(c.md.hexDump(c.len, c.n), c.expected);
    }

    QByteArray big(0x110, '\0');
    const QString dump = HxMidiData(big).hexDump(-1, 16);
    EXPECT_TRUE(dump.contains("\n100 | 00")) << "labels grow past three digits when needed";
}
