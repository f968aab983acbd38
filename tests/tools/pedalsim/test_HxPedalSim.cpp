/*
 * Checks the simulated pedal by direct calls, without MIDI ports: its generated presets, read
 * replies, storing, .syx files, segment checksums and fault picks. generatedPreset() supplies
 * known input, and the helpers renumber it, renew its checksum or expand a reply for comparison. A
 * preset here is 650 bytes, with its number at 7 and 8, its body from 9 and its checksum at 648.
 * No pedal is shared between tests, so a change made in one does not reach another.
 */
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "devices/HxFam12Layout.h"
#include "devices/HxPresetChecks.h"
#include "devices/HxPresetDescription.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The 650-byte form of a read reply, as the program rebuilds it: the data
// bytes, then the fixed filler, then the reply's tail.
HxMidiData expandReply(const HxMidiData& reply)
{
    // Turns a 118-byte reply back into 650 bytes: 9 of header, n = 83 data bytes found from 15 on,
    // 28 rising filler bytes, 510 of 0x7F and the reply's last 20.
    const QByteArray r = reply.bytes();
    const int n = reply.get14(11, 0);
    QByteArray p = r.left(9);
    // The reply's opcode gives way to that of a preset message; the number in bytes 7 and 8 is
    // carried over.
    p[6] = '\x62';
    p.append(r.mid(15, n));
    for (int v = 0x18; v <= 0x33; ++v) {
        p.append(static_cast<char>(v));
    }
    p.append(QByteArray(510, '\x7F'));
    p.append(r.mid(15 + n));
    return HxMidiData(p);
}

HxMidiData numbered(HxMidiData preset, int number)
{
    // The number lies in front of the summed range, which starts at 9, so the checksum still
    // holds.
    preset.set14(7, number);
    return preset;
}

HxMidiData withSum(HxMidiData preset)
{
    // The sum covers the 639 bytes 9 to 647 and sits right behind them, at 648.
    preset[648] = preset.checksum(9, 639);
    return preset;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

TEST(HxPedalSim, GeneratedPresetsAreValidAndDistinctForEveryProduct)
{
    for (int product : {1, 2, 3}) {
        SCOPED_TRACE(product);
        const HxPresetDescription desc(product, 0x12);
        HxPedalSim pedal(HxPedalSimConfig{product});
        const HxMidiDataList_t presets = pedal.presets();
        ASSERT_EQ(presets.size(), desc.presetCount);
        QSet<QString> names;
        QSet<QByteArray> bodies;
        for (int n = 0; n < presets.size(); ++n) {
            const HxMidiData& p = presets.at(n);
            EXPECT_TRUE(isValidPresetSysex(desc, p)) << n;
            EXPECT_EQ(p.get14(7, -1), n);
            names.insert(desc.presetName(p));
            // Taken without the number in bytes 7 and 8, which would make the entries differ by
            // itself.
            bodies.insert(p.bytes().mid(9, 83));
            // A read gives back exactly what the store holds.
            EXPECT_EQ(expandReply(HxPedalSim::compactReply(p)), p) << n;
        }
        EXPECT_EQ(names.size(), presets.size());
        EXPECT_EQ(bodies.size(), presets.size());
        EXPECT_EQ(pedal.editBuffer().get14(7, -1), desc.presetCount);
    }
}

TEST(HxPedalSim, CompactReplyLayout)
{
    const HxMidiData preset = HxPedalSim::generatedPreset(3, 299);
    const HxMidiData reply = HxPedalSim::compactReply(preset);
    ASSERT_EQ(reply.size(), 118);
    // The last two bytes are the number, seven bits each and high part first: 0x02 * 128 + 0x2B =
    // 299.
    EXPECT_EQ(reply.mid(0, 9), QByteArray::fromHex("F0000155120367022B"));
    EXPECT_EQ(reply.get14(11, -1), 83);
    EXPECT_EQ(reply.mid(15, 83), preset.mid(9, 83));
    // The 20 bytes from 630 on follow the data directly, at 15 + 83 = 98; the 538 filler bytes
    // between them are left out.
    EXPECT_EQ(reply.mid(98), preset.mid(630));
    const HxPresetDescription desc(3, 0x12);
    EXPECT_EQ(desc.presetName(reply), QStringLiteral("OSTREL 299"));
    EXPECT_TRUE(HxPedalSim::compactReply(HxMidiData(QByteArray(649, '\0'))).isEmpty());
}

TEST(HxPedalSim, SetPresetKeepsWhatTheReplyCarries)
{
    HxPedalSim pedal;
    const HxMidiData source = HxPedalSim::generatedPreset(1, 42);

    ASSERT_TRUE(pedal.setPreset(7, source));
    EXPECT_EQ(pedal.preset(7), numbered(source, 7));

    // Filler the pedal has no room for comes back as the fixed block, with a
    // checksum that holds again.
    HxMidiData odd = source;
    // Byte 300 lies inside the 0x7F run, 120 to 629. The sum is made anew, or the preset would be
    // refused like the bad checksum below.
    odd[300] = 0x11;
    odd = withSum(odd);
    ASSERT_TRUE(pedal.setPreset(8, odd));
    EXPECT_EQ(pedal.preset(8), numbered(source, 8));

    // 200 is the edit buffer's number and the highest one accepted; 201 is refused below.
    ASSERT_TRUE(pedal.setPreset(200, source));
    EXPECT_EQ(pedal.editBuffer(), numbered(source, 200));

    struct Case
    {
        const char* what;
        HxMidiData preset;
        int number;
    };
    HxMidiData badSum = source;
    badSum[648] = (source.at(648) + 1) & 0x7F;
    const Case refused[] = {
        {"bad checksum", badSum, 9},
        {"other product", HxPedalSim::generatedPreset(2, 9), 9},
        {"short", HxMidiData(source.bytes().left(649)), 9},
        {"number past the edit buffer", source, 201},
        {"negative number", source, -1},
    };
    for (const Case& c : refused) {
        QString error;
        EXPECT_FALSE(pedal.setPreset(c.number, c.preset, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    EXPECT_EQ(pedal.preset(9), HxPedalSim::generatedPreset(1, 9));
}

TEST(HxPedalSim, SyxFilesRoundTripAndBadFilesChangeNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HxPedalSim kelvane(HxPedalSimConfig{2});
    // Makes one slot differ from the generated set, so the copy can match only if the file's
    // content was really taken over.
    ASSERT_TRUE(kelvane.setPreset(3, HxPedalSim::generatedPreset(2, 150)));
    const QString saved = dir.filePath(QStringLiteral("kelvane.syx"));
    ASSERT_TRUE(kelvane.saveSyx(saved));
    // The presets lie back to back, 130000 bytes in all; the edit buffer is not in the file.
    EXPECT_EQ(QFile(saved).size(), 200 * 650);

    HxPedalSim copy(HxPedalSimConfig{2});
    QString error;
    ASSERT_TRUE(copy.loadSyx(saved, &error)) << error.toStdString();
    EXPECT_EQ(copy.presets(), kelvane.presets());

    // Presets land by their numbers; other slots keep what they hold, other
    // messages in the file are skipped, and a factory dump is stored as a preset.
    HxMidiData factory = HxPedalSim::generatedPreset(2, 11);
    factory[6] = 0x65;
    const QByteArray partial = QByteArray::fromHex("F000015512024700F7") +
                               numbered(HxPedalSim::generatedPreset(2, 50), 7).bytes() +
                               QByteArray::fromHex("0102") + factory.bytes();
    const QString partialPath = dir.filePath(QStringLiteral("partial.syx"));
    ASSERT_TRUE(writeFile(partialPath, partial));
    HxPedalSim target(HxPedalSimConfig{2});
    ASSERT_TRUE(target.loadSyx(partialPath, &error)) << error.toStdString();
    EXPECT_EQ(target.preset(7), numbered(HxPedalSim::generatedPreset(2, 50), 7));
    // Equal only when slot 11 holds the ordinary opcode, not the 0x65 from the file.
    EXPECT_EQ(target.preset(11), HxPedalSim::generatedPreset(2, 11));
    EXPECT_EQ(target.preset(8), HxPedalSim::generatedPreset(2, 8));

    HxMidiData corrupt = HxPedalSim::generatedPreset(2, 4);
    corrupt[20] = (corrupt.at(20) + 1) & 0x7F;
    struct Case
    {
        const char* what;
        QByteArray content;
    };
    // One bad message refuses the whole file, even behind a good preset. Number 200 names the edit
    // buffer, not a preset, so a file may not use it; 199 is the last.
    const Case bad[] = {
        {"another product",
         HxPedalSim::generatedPreset(2, 1).bytes() + HxPedalSim::generatedPreset(3, 2).bytes()},
        {"a bad checksum", HxPedalSim::generatedPreset(2, 1).bytes() + corrupt.bytes()},
        {"a number past the last preset", numbered(HxPedalSim::generatedPreset(2, 1), 200).bytes()},
        {"no presets", QByteArray::fromHex("F07E000601F7")},
    };
    for (const Case& c : bad) {
        const QString path = dir.filePath(QStringLiteral("bad.syx"));
        ASSERT_TRUE(writeFile(path, c.content));
        HxPedalSim pedal(HxPedalSimConfig{2});
        const HxMidiDataList_t before = pedal.presets();
        EXPECT_FALSE(pedal.loadSyx(path, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(pedal.presets(), before) << c.what;
    }
    EXPECT_FALSE(target.loadSyx(dir.filePath(QStringLiteral("missing.syx")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Unable to open the file: ")));

    // The program's own reader and its bound: a larger file of good presets is
    // refused unread, and said to be too large rather than empty.
    QByteArray big;
    while (big.size() <= HxPresetFiles::maxFileSize) {
        big += HxPedalSim::generatedPreset(2, 1).bytes();
    }
    const QString bigPath = dir.filePath(QStringLiteral("big.syx"));
    ASSERT_TRUE(writeFile(bigPath, big));
    const HxMidiDataList_t before = target.presets();
    EXPECT_FALSE(target.loadSyx(bigPath, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("holds no"))) << error.toStdString();
    EXPECT_EQ(target.presets(), before);
    EXPECT_FALSE(target.saveSyx(dir.filePath(QStringLiteral("no/such/folder/x.syx")), &error));
}

TEST(HxPedalSim, SegmentChecksumIsTheChainedCrc)
{
    // 0xCBF43926 is the standard check value of CRC-32 for these nine digits.
    EXPECT_EQ(HxPedalSim::crc32(QByteArray("123456789"), 0), 0xCBF43926u);

    HxPedalSim pedal;
    // 640 bytes from 9 on take in the checksum byte at 648 and leave out the final byte, 649.
    const QByteArray body0 = pedal.preset(0).bytes().mid(9, 640);
    const QByteArray body1 = pedal.preset(1).bytes().mid(9, 640);
    EXPECT_EQ(pedal.segmentChecksum(0, 1), HxPedalSim::crc32(body0, 0));
    // Each result seeds the next as it is, so this is not the CRC of the joined bytes.
    EXPECT_NE(pedal.segmentChecksum(0, 2), HxPedalSim::crc32(body0 + body1, 0));

    const quint32 first = pedal.segmentChecksum(0, 20);
    const quint32 second = pedal.segmentChecksum(20, 20);
    // Slot 5 belongs to the first segment, 0 to 19, so the sum of 20 to 39 must not move.
    ASSERT_TRUE(pedal.setPreset(5, HxPedalSim::generatedPreset(1, 150)));
    EXPECT_NE(pedal.segmentChecksum(0, 20), first);
    EXPECT_EQ(pedal.segmentChecksum(20, 20), second);
    // A count reaching past the end is cut there: 190 to 209 gives the sum of 190 to 199.
    EXPECT_EQ(pedal.segmentChecksum(190, 20), pedal.segmentChecksum(190, 10));
    EXPECT_EQ(pedal.segmentChecksum(0, 0), 0u);
}

TEST(HxPedalSim, FaultPicks)
{
    struct Case
    {
        const char* text;
        bool parses;
        QList<int> picked; // of occurrences 1..10
    };
    const Case cases[] = {
        {"3", true, {3}},
        {"3-5", true, {3, 4, 5}},
        {"8-", true, {8, 9, 10}},
        {"*4", true, {4, 8}},
        {"ALL", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"0", false, {}},
        {"5-3", false, {}},
        {"*0", false, {}},
        {"x", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        HxPedalFaultPick pick;
        // The loop below also runs for texts that do not parse, so a failed parse must leave a
        // pick that picks nothing.
        ASSERT_EQ(HxPedalFaultPick::parse(QString::fromLatin1(c.text), &pick), c.parses) << c.text;
        QList<int> picked;
        for (int i = 1; i <= 10; ++i) {
            if (pick.picks(i)) {
                picked.append(i);
            }
        }
        EXPECT_EQ(picked, c.picked) << c.text;
    }
    HxPedalFaultPick both{2, 1, 5};
    // One pick can join a single occurrence with a repeat: 2 on its own, then 5 and 10 as
    // multiples of 5.
    EXPECT_TRUE(both.picks(2) && both.picks(5) && both.picks(10) && !both.picks(3));
    EXPECT_FALSE(HxPedalFaultPick().isSet());
}

} // namespace

// The stand-in keeps its own numbers on purpose; here they meet the layout the
// program reads presets with.
TEST(HxPedalSim, MessagesFollowTheFamilyLayout)
{
    namespace layout = HxFam12Layout;
    for (int product = 1; product <= 3; ++product) {
        SCOPED_TRACE(product);
        const HxMidiData preset = HxPedalSim::generatedPreset(product, 17);
        ASSERT_EQ(preset.size(), layout::presetSize);
        EXPECT_EQ(preset.at(layout::opcodeAt), layout::dumpOpcode);
        EXPECT_EQ(preset.get14(layout::numberAt, -1), 17);
        EXPECT_EQ(preset.checksum(layout::bodyAt, layout::checksumLength),
                  preset.at(layout::checksumAt));
        // The filler is rebuilt from the layout's numbers: a run rising by one from
        // fixedBlockFirst, then fixedBlockFiller bytes of 0x7F.
        QByteArray fixed;
        for (int i = 0; i < layout::fixedBlockAscending; ++i) {
            fixed += static_cast<char>(layout::fixedBlockFirst + i);
        }
        fixed += QByteArray(layout::fixedBlockFiller, '\x7F');
        EXPECT_EQ(preset.mid(layout::fixedBlockAt, fixed.size()), fixed);

        const HxMidiData reply = HxPedalSim::compactReply(preset);
        EXPECT_EQ(reply.at(layout::opcodeAt), layout::readOpcode);
        EXPECT_EQ(reply.get14(layout::replyCountAt, -1), layout::replyDataBytes);
        EXPECT_EQ(reply.mid(layout::replyDataAt, layout::replyDataBytes),
                  preset.mid(layout::bodyAt, layout::replyDataBytes));
        // mid() without a length runs to the end, so this also fails when the reply carries bytes
        // too many or too few.
        EXPECT_EQ(reply.mid(layout::replyDataAt + layout::replyDataBytes),
                  preset.mid(layout::replyTailFrom));
    }
}
