/*
 * Pins down HxMidiData, a byte record that also carries a timestamp, a source object and a tag.
 * The tests build records from hex text, call one group of operations and compare the result as
 * hex, numbers or lists. Where the extra fields matter, received() fills them in, and makePreset()
 * supplies the full-size message for the payload, checksum and comparison tests. A plain copy
 * keeps the extra fields, while slices and joined records start without them and streams carry the
 * bytes alone. Many tables probe the edges: ranges past the end, negative arguments and empty
 * records.
 */
#include <gtest/gtest.h>

#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiData.h"
#include "tests/midilib/HxMidiDataTestSupport.h"
#include "tests/support/LogCapture.h"

#include <QBuffer>
#include <QDataStream>
#include <QObject>
#include <QVariant>

#include <vector>

namespace {

// A 650-byte preset message: header, 7-bit body, checksum, F7.
HxMidiData makePreset()
{
    QByteArray b(650, '\0');
    const char header[] = {'\xF0', 0x00, 0x01, 0x55, 0x12, 0x01, 0x62};
    for (int i = 0; i < 7; ++i) {
        b[i] = header[i];
    }
    // The remainder keeps each byte below 0x80 and makes neighbours differ, so a range that is off
    // by one shows up.
    for (int i = 7; i < 648; ++i) {
        b[i] = char(i % 100);
    }
    b[649] = '\xF7';
    HxMidiData md(b);
    // Needs the finished body: it covers the 639 bytes at 9 to 647, and the result goes right
    // behind them at 648.
    md[648] = md.checksum(9, 639);
    return md;
}

// Sets all three extra fields, so a test can tell whether an operation keeps or drops them.
HxMidiData received(const QByteArray& bytes, const QObject* port, quint32 tag, qint64 when)
{
    const std::vector<unsigned char> v(bytes.begin(), bytes.end());
    HxMidiData md(v, port);
    md.setTag(tag);
    md.setTimestamp(when);
    return md;
}

} // namespace

TEST(HxMidiData, ConstructionSetsOnlyWhatItIsGiven)
{
    const HxMidiData empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.timestamp(), 0);
    EXPECT_EQ(empty.source(), nullptr);
    EXPECT_EQ(empty.tag(), 0u);

    QObject port;
    const HxMidiData md = received(QByteArray::fromHex("f07e7f0601f7"), &port, 7, 1234);
    EXPECT_EQ(hexOf(md), "F07E7F0601F7");
    EXPECT_EQ(md.source(), &port);

    // Unlike slice() or concatMidiData(), a plain copy takes the extra fields along.
    const HxMidiData copy = md;
    EXPECT_EQ(copy.timestamp(), 1234);
    EXPECT_EQ(copy.source(), &port);
    EXPECT_EQ(copy.tag(), 7u);
    EXPECT_EQ(copy.constData(), md.constData()) << "copies share their bytes until one writes";
}

TEST(HxMidiData, ClearKeepsTheTagOnly)
{
    QObject port;
    HxMidiData md = received(QByteArray::fromHex("f07e7f0601f7"), &port, 42, 99);
    md.clear();
    EXPECT_TRUE(md.isEmpty());
    EXPECT_EQ(md.timestamp(), 0);
    EXPECT_EQ(md.source(), nullptr);
    EXPECT_EQ(md.tag(), 42u);
}

TEST(HxMidiData, WritingAByteDetachesFromCopies)
{
    HxMidiData a = fromHex("f00102f7");
    const HxMidiData b = a;
    // The write has to give a its own bytes first, or b would change with it.
    a[1] = 0x7F;
    EXPECT_EQ(hexOf(a), "F07F02F7");
    EXPECT_EQ(hexOf(b), "F00102F7");
    EXPECT_EQ(a.at(0), 0xF0) << "bytes read unsigned";
}

TEST(HxMidiData, RawDataIsUsedInPlaceAndNeverWrittenThrough)
{
    char external[] = {'\xF0', 0x01, 0x02, '\xF7'};
    HxMidiData md;
    // The record points into the caller's array until its first write, so the array must live at
    // least that long.
    md.setRawData(external, 4);
    EXPECT_EQ(md.constData(), external);
    external[1] = 0x11;
    // Seeing the change made behind the record's back proves that nothing was copied.
    EXPECT_EQ(md.at(1), 0x11);

    md[2] = 0x22;
    EXPECT_EQ(external[2], 0x02) << "a write copies the bytes first";
    // The copy is taken at the moment of the write, so it includes the 0x11 stored in the array
    // before.
    EXPECT_EQ(hexOf(md), "F01122F7");
}

TEST(HxMidiData, EqualityComparesBytesAlone)
{
    QObject port;
    const HxMidiData a = received(QByteArray::fromHex("f001f7"), &port, 1, 5);
    const HxMidiData b = fromHex("f001f7");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a != fromHex("f002f7"));
}

TEST(HxMidiData, SliceNeverIncludesTheLastByte)
{
    // A slice is given only if pos + len is less than the size: 6 + 1 = 7 fails for seven bytes
    // and passes for eight. A range that does not fit gives an empty record, not a shortened one,
    // and so does a negative argument.
    struct Case
    {
        const char* bytes;
        int pos;
        int len;
        const char* expected;
    } cases[] = {
        {"f0000155120162", 6, 1, ""},     // 7 bytes: byte 6 is the last
        {"f000015512016200", 6, 1, "62"}, // 8 bytes
        {"f0000155120162f7", 1, 5, "0001551201"},
        {"f0000155120162f7", 1, 7, ""},
        {"f0000155120162f7", -1, 2, ""},
        {"f0000155120162f7", 2, -1, ""},
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " slice(" << c.pos << ", " << c.len << ")");
        QObject port;
        const HxMidiData md = received(QByteArray::fromHex(c.bytes), &port, 3, 4);
        const HxMidiData s = md.slice(c.pos, c.len);
        EXPECT_EQ(hexOf(s), c.expected);
        EXPECT_EQ(s.timestamp(), 0);
        EXPECT_EQ(s.source(), nullptr);
        EXPECT_EQ(s.tag(), 0u);
    }
}

TEST(HxMidiData, HeaderFieldsAndPayload)
{
    // The device id is bytes 1 to 5 and the opcode is byte 6.
    const HxMidiData md = fromHex("f0000155120162f7");
    EXPECT_EQ(hexOf(md.deviceId()), "0001551201");
    EXPECT_EQ(hexOf(md.opcode()), "62");

    const HxMidiData preset = makePreset();
    const HxMidiData body = preset.payload();
    // The payload is bytes 9 to 648: it takes in the checksum, at 9 + 639 = 648, and leaves out
    // the closing F7.
    ASSERT_EQ(body.size(), 640);
    EXPECT_EQ(body.bytes(), preset.mid(9, 640));
    EXPECT_EQ(body.at(639), preset.at(648));
}

TEST(HxMidiData, RangesCopyToTheSamePositions)
{
    const HxMidiData md = fromHex("f0010203f7");
    EXPECT_EQ(md.mid(1, 3).toHex(), "010203");
    EXPECT_EQ(md.mid(3).toHex(), "03f7");
    // mid() shortens a range that is too long and may include the last byte, where slice() would
    // give nothing.
    EXPECT_EQ(md.mid(4, 10).toHex(), "f7");

    // A byte keeps its position: start 2 with length -1 writes 02 03 F7 to places 2 to 4 and
    // leaves 0 and 1 alone. Length -1 means up to the end, and a length that is too large stops
    // there.
    struct Case
    {
        int start;
        int len;
        const char* buffer;
    } cases[] = {
        {1, 2, "aa0102aaaa"},  {2, -1, "aaaa0203f7"}, {3, 100, "aaaaaa03f7"},
        {5, -1, "aaaaaaaaaa"}, {0, 0, "aaaaaaaaaa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " len " << c.len);
        // 0xAA does not occur in the record, so it marks the places copyTo() left untouched.
        QByteArray buf(5, '\xAA');
        md.copyTo(buf.data(), c.start, c.len);
        EXPECT_EQ(buf.toHex(), c.buffer);

        // The old element must be gone afterwards. Unlike copyTo(), toStdVector() packs the bytes
        // from index 0.
        std::vector<unsigned char> vec = {0x55};
        md.toStdVector(vec, c.start, c.len);
        // Taking out the filler leaves just the copied bytes, so one table serves both functions.
        const QByteArray expected = QByteArray::fromHex(c.buffer).replace('\xAA', "");
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(vec.data()), int(vec.size())), expected);
    }
}

TEST(HxMidiData, ReplaceContainsAndConcat)
{
    HxMidiData md = fromHex("f0010203f7");
    // Two bytes give way to three, so the record grows from five to six; the call changes the
    // record itself as well as returning the bytes.
    EXPECT_EQ(md.replace(1, 2, QByteArray::fromHex("7f7e7d")).toHex(), "f07f7e7d03f7");
    EXPECT_EQ(hexOf(md), "F07F7E7D03F7");

    EXPECT_TRUE(md.contains(fromHex("7e7d03")));
    // Both bytes are present but not next to each other.
    EXPECT_FALSE(md.contains(fromHex("7e03")));

    QObject port;
    const HxMidiData a = received(QByteArray::fromHex("f001"), &port, 9, 9);
    const HxMidiData ab = HxMidiData::concatMidiData(a, fromHex("02f7"));
    EXPECT_EQ(hexOf(ab), "F00102F7");
    EXPECT_EQ(ab.source(), nullptr);
    EXPECT_EQ(ab.tag(), 0u);
    EXPECT_EQ(hexOf(HxMidiData::concatMidiData(a, QByteArray::fromHex("03f7"))), "F00103F7");
}

TEST(HxMidiData, FourteenBitFields)
{
    HxMidiData md = fromHex("f0027f0123f7");
    // Two bytes form one number, high part first with seven bits each: 02 7F is 2 * 128 + 127 =
    // 383. The last index fails because its second byte would lie outside.
    struct Case
    {
        int index;
        int expected;
    } reads[] = {
        {1, 2 * 128 + 0x7F},
        {3, 0x01 * 128 + 0x23},
        {5, -1}, // size - 1
        {6, -1}, // size
        {-1, -1},
    };
    for (const Case& c : reads) {
        EXPECT_EQ(md.get14(c.index, -1), c.expected) << "index " << c.index;
    }

    // 300 is 2 * 128 + 44, stored as 02 2C.
    EXPECT_TRUE(md.set14(3, 300));
    EXPECT_EQ(hexOf(md), "F0027F022CF7");
    EXPECT_TRUE(md.set14(1, 0xFFFF)) << "only 14 bits are written";
    EXPECT_EQ(hexOf(md), "F07F7F022CF7");
    // A refused write changes neither the bytes nor the size, as the checks below confirm.
    EXPECT_FALSE(md.set14(5, 1));
    EXPECT_FALSE(md.set14(-1, 1));
    EXPECT_EQ(hexOf(md), "F07F7F022CF7");
    EXPECT_EQ(md.size(), 6);
}

TEST(HxMidiData, MultiByteValues)
{
    // get35() joins five groups of seven bits, high first, and keeps 32 bits: 01 11 51 2C 78 gives
    // 0x12345678. getValue() weighs two bytes by 128, so 01 55 is 213, but three or four by 256,
    // so 00 01 55 is 0x155 = 341. Its single bytes are signed, which makes 01 80 come to 128 - 128
    // = 0.
    struct Case
    {
        const char* bytes;
        int index;
        int n; // 0: get35
        int expected;
    } cases[] = {
        {"0111512c78", 0, 0, 0x12345678},
        {"000000007f", 0, 0, 0x7F},
        {"0f7f7f7f7f", 0, 0, -1}, // all 32 bits set
        {"7f7f7f7f7f", 0, 0, -1}, // bits above 32 drop off
        {"0111512c", 0, 0, -2},   // too short
        {"f00111512c78", 1, 0, 0x12345678},
        {"f00111512c78", 2, 0, -2},
        {"000155", 0, 3, 0x155},
        {"000155", 0, 5, -2},
        {"000155", 0, 0, -2},
        {"000155", 2, 1, 0x55},
        {"000155", 1, 2, 0x01 * 128 + 0x55},
        {"000155", 1, 3, -2},
        {"01020304", 0, 4, 0x01020304},
        {"80", 0, 1, -128}, // bytes count signed
        {"0180", 0, 2, 128 - 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " index " << c.index << " n " << c.n);
        const HxMidiData md = fromHex(c.bytes);
        if (c.n == 0) {
            // The fallback is -2 because -1 is a genuine result when all 32 bits are set.
            EXPECT_EQ(md.get35(c.index, -2), c.expected);
        } else {
            EXPECT_EQ(md.getValue(c.index, c.n, -2), c.expected);
        }
    }
}

TEST(HxMidiData, ChecksumAndAscii)
{
    const HxMidiData preset = makePreset();
    // Added up separately from the record's bytes, over the same range 9 to 647 that makePreset()
    // used.
    unsigned sum = 0;
    for (int i = 9; i < 648; ++i) {
        sum += preset.at(i);
    }
    EXPECT_EQ(preset.checksum(9, 639), sum & 0x7F);

    const HxMidiData md = fromHex("f0ff0102f7");
    // From 1 for 3 bytes the sum is 127 + 1 + 2 = 130, which leaves 2 in seven bits. Length -1
    // runs to the end, a longer one is cut there, and a start at the size gives 0.
    struct Case
    {
        int start;
        int len;
        int expected;
    } cases[] = {
        {1, 3, (0x7F + 1 + 2) & 0x7F}, // only the low 7 bits of each byte
        {5, -1, 0},
        {2, -1, (1 + 2 + 0x77) & 0x7F},
        {3, 0, 0},
        {4, 50, 0x77},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(md.checksum(c.start, c.len), c.expected) << c.start << ", " << c.len;
    }

    const HxMidiData name = fromHex("f04b61767269f7");
    EXPECT_EQ(name.toAsciiString(1, 5), "Kavri");
    // 1 + 7 = 8 is past the seven bytes, so the text is empty rather than shortened; a range
    // ending on the last byte is allowed.
    EXPECT_EQ(name.toAsciiString(1, 7), "");
    EXPECT_EQ(name.toAsciiString(6, 1), QString(QChar(0xF7))) << "Latin-1";
}

TEST(HxMidiData, CompareListsDifferingPositions)
{
    // Count and start choose a window: 2 from 2 lists positions 2 and 3. A window that does not
    // fit, such as 3 from 2 in four bytes, is not cut short; the whole record is compared instead.
    // With -1 for both, records of unequal size are compared over the shorter length without a
    // size line. Values are printed in decimal.
    struct Case
    {
        const char* a;
        const char* b;
        int count;
        int start;
        QStringList expected;
    } cases[] = {
        {"", "", -1, -1, {}},
        {"", "", 5, 0, {}},
        {"f00102f7", "f00103f7", -1, -1, {"[2] 2!=3"}},
        {"f00102f7", "f0ff02", -1, -1, {"[1] 1!=255"}}, // shorter length only, no size line
        {"f00102f7", "f0ff02", 2, -1, {"Size Mismatch: 4 != 3", "[1] 1!=255"}},
        {"f00102f7", "000102f8", 2, 0, {"[0] 240!=0"}},
        {"f00102f7", "000000f8", 2, 2, {"[2] 2!=0", "[3] 247!=248"}},
        {"f00102f7", "000000f8", 3, 2, {"[0] 240!=0", "[1] 1!=0", "[2] 2!=0", "[3] 247!=248"}},
        {"f00102f7", "000000f8", 9, 1, {"[0] 240!=0", "[1] 1!=0", "[2] 2!=0", "[3] 247!=248"}},
        {"f001", "", -1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.a << " vs " << c.b << " count " << c.count << " start " << c.start);
        EXPECT_EQ(fromHex(c.a).compare(fromHex(c.b), c.count, c.start), c.expected);
    }
}

TEST(HxMidiData, DiffMapGivesTheOtherBytes)
{
    using Map = QMap<int, quint8>;
    // The map holds the other record's byte at each differing position. A window past the end is
    // cut, so 9 from 3 still looks at position 3. If the other record is shorter, only the common
    // part counts, except that an empty one yields 0 for all positions.
    struct Case
    {
        const char* a;
        const char* b;
        int start;
        int len;
        Map expected;
    } cases[] = {
        {"", "", 0, -1, {}},
        {"f00102", "", 2, -1, {{0, 0}, {1, 0}, {2, 0}}}, // every position, whatever the start
        {"", "f00102", 0, -1, {}},
        {"f00102f7", "f07f0300", 0, -1, {{1, 0x7F}, {2, 0x03}, {3, 0x00}}},
        {"f00102f7", "f07f0300", 2, -1, {{2, 0x03}, {3, 0x00}}},
        {"f00102f7", "f07f0300", 1, 2, {{1, 0x7F}, {2, 0x03}}},
        {"f00102f7", "007f", 0, -1, {{0, 0x00}, {1, 0x7F}}},
        {"f00102f7", "f07f0300", 3, 9, {{3, 0x00}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b << " from " << c.start);
        EXPECT_EQ(fromHex(c.a).diffMap(fromHex(c.b), c.start, c.len), c.expected);
    }

    const HxMidiData preset = makePreset();
    HxMidiData other = preset;
    other[5] = 0x02;
    other[9] = 0x7F;
    other[647] = 0x01;
    // Position 5 differs too but lies before the start of 9, so it is left out.
    EXPECT_EQ(preset.diffMap(other, 9, -1), (Map{{9, 0x7F}, {647, 0x01}}));
}

TEST(HxMidiData, PresetEqualsToleratesPedalSideFields)
{
    // Each row changes one byte of a preset. A change of 4 passes at position 12 and a change of 5
    // does not. Positions 14 to 16 accept a change of 50. The checksum at 648 and the closing byte
    // at 649 do not count, so a changed byte needs no new checksum.
    struct Case
    {
        int pos;
        int delta;
        bool equal;
        const char* log; // nullptr: no line
    } cases[] = {
        {12, 4, true, nullptr},         {12, 5, false, nullptr},
        {10, -4, true, nullptr},        {25, 5, false, nullptr},
        {14, 50, true, nullptr},        {15, 50, true, nullptr},
        {16, 50, true, nullptr},        {69, 1, true, nullptr},
        {70, 1, true, nullptr},         {100, 1, true, nullptr},
        {631, 1, true, nullptr},        {9, 1, false, nullptr},
        {26, 1, false, nullptr},        {42, 1, false, "MSBPM Diff"},
        {43, 1, false, "IntTime Diff"}, {44, 1, false, "IntTime Diff"},
        {68, 1, false, nullptr},        {71, 1, false, "UTIME Diff"},
        {75, 1, false, "UTIME Diff"},   {632, 1, false, nullptr},
        {647, 1, false, nullptr},       {648, 9, true, nullptr},
        {649, 1, true, nullptr},
    };
    // The expected lines go to hxlib_dbg, so the category has to be on or nothing would be
    // captured.
    QLoggingCategory::setFilterRules(QStringLiteral("hxlib_dbg.debug=true"));
    const HxMidiData preset = makePreset();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.pos << " changed by " << c.delta);
        HxMidiData other = preset;
        other[c.pos] = quint8(other.at(c.pos) + c.delta);
        LogCapture log;
        EXPECT_EQ(preset.presetEquals(other), c.equal);
        EXPECT_EQ(other.presetEquals(preset), c.equal);
        // Two lines, because the comparison above runs once in each direction.
        const QStringList expected = c.log ? QStringList{c.log, c.log} : QStringList{};
        EXPECT_EQ(log.texts(), expected);
        for (const LogCapture::Line& l : log.entries()) {
            EXPECT_EQ(l.category, "hxlib_dbg");
        }
    }

    QLoggingCategory::setFilterRules(QStringLiteral("hxlib_dbg.debug=false"));
    {
        HxMidiData other = preset;
        other[42] = 0x7F;
        LogCapture log;
        EXPECT_FALSE(preset.presetEquals(other));
        EXPECT_EQ(log.count(), 0) << "the line follows the category's filter";
    }
    // Filter rules are process-wide; clearing them keeps this test from affecting others.
    QLoggingCategory::setFilterRules(QString());

    EXPECT_TRUE(HxMidiData().presetEquals(HxMidiData()));
    // Only the ignored last byte is missing, yet a different size alone makes the presets unequal.
    EXPECT_FALSE(preset.presetEquals(HxMidiData(preset.mid(0, 649))));
    EXPECT_FALSE(HxMidiData().presetEquals(preset));
}

TEST(HxMidiData, SplitIntoPieces)
{
    // 650 bytes in chunks of 32 give twenty full pieces and one of 10; 64 bytes give two with no
    // empty one behind. A chunk that is zero, negative or not smaller than the record gives no
    // pieces, so an empty list does not mean the record was empty.
    struct Case
    {
        int size;
        int chunk;
        std::vector<int> pieces;
    } cases[] = {
        {650, 32, {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32,
                   32, 32, 32, 32, 32, 32, 32, 32, 32, 10}},
        {650, 650, {}},
        {650, 0, {}},
        {650, -1, {}},
        {650, 1000, {}},
        {64, 32, {32, 32}},
        {0, 32, {}},
        {3, 1, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " chunk " << c.chunk);
        QByteArray bytes(c.size, '\0');
        for (int i = 0; i < c.size; ++i) {
            bytes[i] = char(i & 0x7F);
        }
        QObject port;
        const HxMidiDataList_t pieces = received(bytes, &port, 1, 1).split(c.chunk);
        // Fatal on failure, since the loop below uses the same index in both lists.
        ASSERT_EQ(pieces.size(), int(c.pieces.size()));
        QByteArray joined;
        for (int i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].size(), c.pieces[size_t(i)]);
            EXPECT_EQ(pieces[i].source(), nullptr);
            joined += pieces[i].bytes();
        }
        if (!pieces.isEmpty()) {
            EXPECT_EQ(joined, bytes);
        }
    }
}

TEST(HxMidiData, SplitMessagesCutsAtStatusBytes)
{
    // A byte with the high bit set starts a message, except that F7 closes one already open. Data
    // bytes with no status before them stay together as a message, and an unfinished one at the
    // end is kept.
    struct Case
    {
        const char* stream;
        QStringList messages;
    } cases[] = {
        {"f001f7907f7f804000", {"F001F7", "907F7F", "804000"}},
        {"01020304", {"01020304"}},
        {"", {}},
        {"f7f7", {"F7F7"}}, // a stray F7 opens a message, the next closes it
        {"f7900102", {"F7", "900102"}},
        {"f00102", {"F00102"}},
        {"c005c006", {"C005", "C006"}},
        {"f0f7f0", {"F0F7", "F0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        QStringList got;
        for (const HxMidiData& md : fromHex(c.stream).splitMessages()) {
            got << hexOf(md);
        }
        EXPECT_EQ(got, c.messages);
    }
}

TEST(HxMidiData, StreamsTheBytesAlone)
{
    QObject port;
    const HxMidiData md = received(QByteArray::fromHex("f07e7f0601f7"), &port, 5, 77);
    QByteArray wire;
    {
        QDataStream out(&wire, QIODevice::WriteOnly);
        out << md;
    }
    // A four-byte length, high byte first, then the bytes: the timestamp, source and tag are not
    // written.
    EXPECT_EQ(wire.toHex(), "00000006f07e7f0601f7");

    HxMidiData fresh;
    QDataStream in(wire);
    in >> fresh;
    EXPECT_EQ(fresh.bytes(), md.bytes());
    EXPECT_EQ(fresh.timestamp(), 0);
    EXPECT_EQ(fresh.source(), nullptr);
    EXPECT_EQ(fresh.tag(), 0u);

    // Reading into a record in use replaces its bytes and leaves the other fields as they were.
    HxMidiData existing = received(QByteArray::fromHex("00"), &port, 8, 88);
    QDataStream again(wire);
    again >> existing;
    EXPECT_EQ(existing.bytes(), md.bytes());
    EXPECT_EQ(existing.timestamp(), 88);
    EXPECT_EQ(existing.source(), &port);
    EXPECT_EQ(existing.tag(), 8u);
}

TEST(HxMidiData, ListsStreamAsCountThenRecords)
{
    const HxMidiDataList_t list = {fromHex("f001f7"), HxMidiData(), fromHex("90407f")};
    QByteArray wire;
    {
        QDataStream out(&wire, QIODevice::WriteOnly);
        out << list;
    }
    // An empty record writes as Qt's null byte array.
    EXPECT_EQ(wire.toHex(), "00000003"
                            "00000003f001f7"
                            "ffffffff"
                            "0000000390407f");

    // Starts with an element that must be gone after reading, which shows that the list is
    // replaced and not extended.
    HxMidiDataList_t back = {fromHex("55")};
    QDataStream in(wire);
    in >> back;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(back, list);
}

TEST(HxMidiData, DamagedListsReadAsEmpty)
{
    // The first case claims 0x7FFFFFFF records with one behind it. In the second the first record
    // is complete, but the next promises five bytes and has one, so the good record is dropped as
    // well.
    struct Case
    {
        const char* name;
        QByteArray wire;
    } cases[] = {
        {"count far beyond the data", QByteArray::fromHex("7fffffff00000001f7")},
        {"record cut short", QByteArray::fromHex("0000000200000001f700000005f0")},
        {"no count", QByteArray::fromHex("0000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Not empty to begin with, so an empty list afterwards proves that the failed read cleared
        // it.
        HxMidiDataList_t list = {fromHex("55")};
        QDataStream in(c.wire);
        in >> list;
        EXPECT_NE(in.status(), QDataStream::Ok);
        EXPECT_TRUE(list.isEmpty());
    }
}

TEST(HxMidiData, RegisteredForQueuedSignals)
{
    // Queued connections look up argument types by name, so the list's alias has to be registered
    // under its own spelling and lead to the same id as the type.
    HxMidiData::registerMetaTypes();
    EXPECT_EQ(QMetaType::type("HxMidiData"), qMetaTypeId<HxMidiData>());
    EXPECT_EQ(QMetaType::type("HxMidiDataList_t"), qMetaTypeId<HxMidiDataList_t>());

    const HxMidiDataList_t list = {fromHex("f001f7")};
    const QVariant v = QVariant::fromValue(list);
    EXPECT_EQ(v.value<HxMidiDataList_t>(), list);
}
