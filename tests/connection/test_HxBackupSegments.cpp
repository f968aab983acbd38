// Backup segments without a pedal: the checksum request and reply, cutting a
// backup into segments, merging re-read presets, and finding and loading the
// newest backup file of a pedal on disk.

#include "connection/HxBackupSegments.h"
#include "devices/HxPresetDescription.h"
#include "tests/support/LogCapture.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Product 3 is also the default of pedalStore(), so this description fits the presets made there.
const HxPresetDescription ostrel(3, 0x12);

// Position n holds the preset generated for number n, so tests can index the list by preset
// number. Product 3 gives 300 presets.
HxMidiDataList_t pedalStore(int product = 3)
{
    HxMidiDataList_t list;
    for (int n = 0; n < HxPedalSim::presetCount(product); ++n) {
        list << HxPedalSim::generatedPreset(product, n);
    }
    return list;
}

// The preset for slot number with other content than the store's.
HxMidiData changedPreset(int number)
{
    // Content comes from 1000 + number, outside the store's 0 to 299, and is then renumbered:
    // changedPreset(45) is the preset generated for 1045, carrying number 45.
    return ostrel.withPresetNumber(HxPedalSim::generatedPreset(3, 1000 + number), number);
}

bool writeFile(const QString& path, const HxMidiDataList_t& presets, const QDateTime& modified)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    for (const HxMidiData& p : presets) {
        file.write(p.bytes());
    }
    // Flushed before the time is set; bytes still buffered would be written later and move the
    // modification time to the present.
    file.flush();
    return file.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

TEST(HxBackupSegments, ChecksumRequestAndReplyOnTheWire)
{
    struct Case
    {
        int product, first, count;
        const char* hex;
    };
    // After opcode 34 come the first preset and the count, each as two 7-bit bytes, high one
    // first. 280 = 2 * 128 + 24 gives 02 18, and 180 = 1 * 128 + 52 gives 01 34, where this 34 is
    // data and not the opcode. The count 20 is 00 14.
    const Case requests[] = {
        {3, 0, 20, "F0 00 01 55 12 03 34 00 00 00 14 F7"},
        {3, 40, 20, "F0 00 01 55 12 03 34 00 28 00 14 F7"},
        {3, 280, 20, "F0 00 01 55 12 03 34 02 18 00 14 F7"},
        {1, 180, 20, "F0 00 01 55 12 01 34 01 34 00 14 F7"},
    };
    for (const Case& c : requests) {
        EXPECT_EQ(segmentChecksumRequest(c.product, c.first, c.count).toHexString(' '),
                  QString::fromLatin1(c.hex));
    }

    struct Reply
    {
        const char* hex;
        bool isReply;
        // Compared only when isReply is true; the rows that are no reply just carry 0.
        quint32 value;
    };
    // A reply is 13 bytes long, with the 32-bit value in the five after the opcode: 4 bits, then
    // four times 7 bits. So 0C 7F 7F 7F 7F is 0xC << 28 plus 0x0FFFFFFF, which makes 0xCFFFFFFF.
    // The refused rows have 14 bytes, 12 bytes, another opcode and another first byte.
    const Reply replies[] = {
        {"F0 00 01 55 12 03 34 0C 7F 7F 7F 7F F7", true, 0xCFFFFFFFu},
        {"F0 00 01 55 12 03 34 00 00 00 00 01 F7", true, 1u},
        // Only size, F0 and the opcode are looked at.
        {"F0 00 01 55 12 01 34 0F 00 00 00 00 00", true, 0xF0000000u},
        {"F0 00 01 55 12 03 34 00 00 00 00 01 00 F7", false, 0},
        {"F0 00 01 55 12 03 34 00 00 00 01 F7", false, 0},
        {"F0 00 01 55 12 03 35 00 00 00 00 01 F7", false, 0},
        {"B0 00 01 55 12 03 34 00 00 00 00 01 F7", false, 0},
    };
    for (const Reply& r : replies) {
        const HxMidiData md(r.hex);
        SCOPED_TRACE(r.hex);
        EXPECT_EQ(isSegmentChecksumReply(md), r.isReply);
        if (r.isReply) {
            EXPECT_EQ(segmentChecksumReplyValue(md), r.value);
        }
    }
    // A message too short to hold a value yields 0.
    EXPECT_EQ(segmentChecksumReplyValue(HxMidiData("F0 34 F7")), 0u);
}

TEST(HxBackupSegments, ABackupInWholeSegmentsOfTwenty)
{
    const HxMidiDataList_t store = pedalStore();
    const HxPresetMidiDataList_t segments = makeBackupSegments(store, QStringLiteral("Ostrel:ch0"));
    ASSERT_EQ(segments.size(), 15);
    for (int i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i].presets, store.mid(i * 20, 20)) << i;
        EXPECT_EQ(segments[i].checksum, segmentChecksum(store.mid(i * 20, 20))) << i;
        // Zero is how the merge tests below mark a segment as stale, so a computed checksum of
        // zero would make a good segment look stale.
        EXPECT_NE(segments[i].checksum, 0u) << i;
    }
    // The last of the 15 segments starts at 14 * 20 = 280.
    EXPECT_EQ(segmentFirstPresets(segments).value(14), 280);

    // Presets after the last whole segment belong to none.
    const HxPresetMidiDataList_t cut = makeBackupSegments(store.mid(0, 199), QString());
    // 199 presets hold nine whole segments, 0 to 179; the remaining 19 are dropped.
    ASSERT_EQ(cut.size(), 9);
    EXPECT_EQ(cut.last().presets.last(), store.at(179));
    EXPECT_TRUE(makeBackupSegments(store.mid(0, 19), QString()).isEmpty());

    // One changed byte in one preset changes its segment's checksum alone.
    HxMidiDataList_t changed = store;
    // The mask keeps the result a 7-bit data byte, so 7F would wrap to 00. Preset 45 lies in
    // segment 45 / 20 = 2, the one expected to differ.
    changed[45][30] = (changed[45].at(30) + 1) & 0x7F;
    const HxPresetMidiDataList_t after = makeBackupSegments(changed, QString());
    for (int i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].checksum == segments[i].checksum, i != 2) << i;
    }
}

TEST(HxBackupSegments, MergeTakesFreshPresetsForStaleSegmentsOnly)
{
    const HxMidiDataList_t store = pedalStore();
    HxPresetMidiDataList_t segments = makeBackupSegments(store, QString());
    // Checksum 0 marks the segment as stale, here presets 40 to 59.
    segments[2].checksum = 0;

    // Fresh presets in any order; a duplicate number keeps the later one, and
    // fresh presets of segments that matched are not taken.
    HxMidiDataList_t fresh;
    for (int n = 59; n >= 40; --n) {
        fresh << changedPreset(n);
    }
    // Number 50 now occurs three times, and the last one, changed, has to stand. Number 7 belongs
    // to segment 0, which is not stale, so the store's own preset must survive.
    fresh << HxPedalSim::generatedPreset(3, 50) << changedPreset(50) << changedPreset(7);

    QList<int> missing;
    const HxMidiDataList_t merged = mergePresets(fresh, segments, ostrel, &missing);
    ASSERT_EQ(merged.size(), 300);
    EXPECT_TRUE(missing.isEmpty());
    for (int n = 0; n < 300; ++n) {
        EXPECT_EQ(merged[n], n >= 40 && n < 60 ? changedPreset(n) : store[n]) << n;
    }

    // Nothing stale: the backup as it is, whatever was read.
    segments[2].checksum = 1;
    // An arbitrary non-zero checksum is enough to count as matching, so the fresh 40 to 59 are now
    // ignored although their content differs.
    EXPECT_EQ(mergePresets(fresh, segments, ostrel), store);
    EXPECT_TRUE(mergePresets({}, {}, ostrel).isEmpty());
}

TEST(HxBackupSegments, MergeNamesThePresetsTheReadDidNotDeliver)
{
    const HxMidiDataList_t store = pedalStore();
    HxPresetMidiDataList_t segments = makeBackupSegments(store, QString());
    segments[2].checksum = 0;
    HxMidiDataList_t fresh;
    for (int n = 40; n < 60; ++n) {
        if (n != 45) {
            fresh << changedPreset(n);
        }
    }

    QList<int> missing;
    const HxMidiDataList_t merged = mergePresets(fresh, segments, ostrel, &missing);
    EXPECT_EQ(missing, QList<int>{45});
    ASSERT_EQ(merged.size(), 300);
    // The gap is filled with a placeholder that carries the right number in the two bytes from
    // offset 7, instead of the backup's outdated preset. The list thus keeps 300 entries, and
    // position still equals preset number.
    EXPECT_EQ(merged[45].get14(7), 45);
    EXPECT_EQ(ostrel.presetName(merged[45]).trimmed(), QStringLiteral("Empty 45"));
    EXPECT_EQ(merged[44], changedPreset(44));
    EXPECT_EQ(merged[46], changedPreset(46));

    // A whole stale segment unread: every one of its numbers is reported.
    segments[0].checksum = 0;
    // Emptied so that the count below can only come from the next call.
    missing.clear();
    mergePresets(fresh, segments, ostrel, &missing);
    // The 20 presets of segment 0 plus number 45, which is still absent from fresh; the lowest
    // number comes first.
    EXPECT_EQ(missing.size(), 21);
    EXPECT_EQ(missing.first(), 0);
}

TEST(HxBackupSegments, TheBackupFolderJoinsTheRootProductAndSerialNumber)
{
    EXPECT_EQ(backupFolder(QStringLiteral("/some/where"), QStringLiteral("Ostrel"),
                           QStringLiteral("1A2B")),
              QStringLiteral("/some/where/Ostrel/1A2B"));
}

TEST(HxBackupSegments, LoadsTheNewestBackupFileOnly)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder =
        backupFolder(root.path(), QStringLiteral("Ostrel"), QStringLiteral("1F"));
    const HxMidiDataList_t store = pedalStore();
    const QString label = QStringLiteral("Ostrel:ch0");
    // Every file below gets its time as an offset from this base, so which one is newest does not
    // depend on how fast the test writes them.
    const QDateTime t0 = QDateTime::currentDateTime().addDays(-2);
    HxPresetMidiDataList_t segments;

    // No folder yet, then an empty one.
    EXPECT_FALSE(
        loadBackupSegmentsFrom(folder, QStringLiteral("Ostrel"), ostrel, label, &segments));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(
        loadBackupSegmentsFrom(folder, QStringLiteral("Ostrel"), ostrel, label, &segments));

    HxMidiDataList_t older = store;
    // One differing preset is enough to tell the files apart: loading this one by mistake would
    // change the presets and checksum of segment 0.
    older[3] = changedPreset(3);
    ASSERT_TRUE(writeFile(folder + "/Ostrel_20240101_100000.syx", older, t0));
    ASSERT_TRUE(writeFile(folder + "/Ostrel_20240102_100000.syx", store, t0.addSecs(60)));
    // Newer still, but not named for the product.
    ASSERT_TRUE(writeFile(folder + "/Drevon_20240103_100000.syx", older, t0.addSecs(120)));
    ASSERT_TRUE(loadBackupSegmentsFrom(folder, QStringLiteral("Ostrel"), ostrel, label, &segments));
    ASSERT_EQ(segments.size(), 15);
    HxPresetMidiDataList_t expected = makeBackupSegments(store, label);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(segments[i].checksum, expected[i].checksum);
        EXPECT_EQ(segments[i].presets, expected[i].presets);
    }

    // The modification time decides, not the name; a newest file that fails
    // is not passed over for an older one.
    HxMidiDataList_t damaged = store;
    damaged.removeLast();
    // This name has the earliest date but the file has the latest modification time, so it is the
    // one chosen. With 299 presets it is then refused, although two complete Ostrel files lie
    // beside it.
    ASSERT_TRUE(writeFile(folder + "/Ostrel_20230101_000000.syx", damaged, t0.addSecs(180)));
    LogCapture log;
    segments.clear();
    EXPECT_FALSE(
        loadBackupSegmentsFrom(folder, QStringLiteral("Ostrel"), ostrel, label, &segments));
    EXPECT_TRUE(segments.isEmpty());
    EXPECT_TRUE(log.has(QStringLiteral("Trying to load backup ") + folder + " Error Msg: "))
        << log.text();
}

TEST(HxBackupSegments, ABackupThatIsNoWholeStoreIsRefused)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const HxMidiDataList_t store = pedalStore();
    struct Case
    {
        const char* name;
        std::function<QByteArray()> content;
        // Text the log must contain, which tells a numbering error from the other refusals.
        const char* logged;
    };
    const auto bytesOf = [](const HxMidiDataList_t& list) {
        QByteArray b;
        for (const HxMidiData& p : list) {
            b += p.bytes();
        }
        return b;
    };
    const Case cases[] = {
        {"299 presets", [&] { return bytesOf(store.mid(0, 299)); }, "Trying to load backup "},
        {"301 presets", [&] { return bytesOf(store + HxMidiDataList_t{changedPreset(300)}); },
         "Trying to load backup "},
        {"numbers 0, 1, 3, ...",
         [&] {
             // Still 300 presets, but numbered 0, 1, 3 up to 300, so a check of the count alone
             // would accept them.
             HxMidiDataList_t l = store;
             for (int i = 2; i < l.size(); ++i) {
                 l[i] = ostrel.withPresetNumber(l[i], i + 1);
             }
             return bytesOf(l);
         },
         "Backup: preset number sequence error"},
        {"a damaged record",
         [&] {
             QByteArray b = bytesOf(store);
             // Flips the lowest bit of byte 650 * 7 + 100 = 4650; the file keeps its length and
             // the byte its top bit, so only a check of the content can notice.
             b[650 * 7 + 100] = '\x01' ^ b[650 * 7 + 100];
             return b;
         },
         "Trying to load backup "},
        {"presets of another pedal", [&] { return bytesOf(pedalStore(1)); },
         "Trying to load backup "},
        {"an empty file", [] { return QByteArray(); }, "Trying to load backup "},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that the loader cannot pick up the file of an earlier one.
        const QString folder = root.path() + QStringLiteral("/%1").arg(++round);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + "/Ostrel_20240102_100000.syx");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content());
        // Closed before loading, so that the buffered bytes are in the file when it is read.
        file.close();
        LogCapture log;
        HxPresetMidiDataList_t segments;
        EXPECT_FALSE(
            loadBackupSegmentsFrom(folder, QStringLiteral("Ostrel"), ostrel, QString(), &segments));
        EXPECT_TRUE(segments.isEmpty());
        EXPECT_TRUE(log.has(QString::fromLatin1(c.logged))) << log.text();
    }
}
