/*
 * Checks how preset and sysex files are read back, using files written to a temporary folder. read
 * cuts a file into 650-byte records counted from byte 0 and takes, refuses (errors) or passes over
 * (skipped) each, while readSysexFile goes by F0 and F7 and returns messages of differing lengths.
 * The helpers build a valid preset and then damage chosen bytes, so a refusal can be traced to
 * them. readPresetFile reports errors and skipped records in one list.
 */
#include <gtest/gtest.h>

#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "devices/HxPresetDescription.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

constexpr int kSize = 650;

// A whole, well-formed preset built here byte by byte, so these tests do not
// lean on the description's own preset operations.
QByteArray makePreset(int product, int number, int opcode = 0x62, int fill = 0)
{
    // Layout: 0 to 6 header, 7 and 8 number, 9 to 647 body, 648 checksum, 649 the closing F7.
    QByteArray p(kSize, '\0');
    const char header[] = {char(0xF0), 0x00, 0x01, 0x55, 0x12, char(product), char(opcode)};
    for (int i = 0; i < 7; ++i) {
        p[i] = header[i];
    }
    // Two 7-bit halves, high one first: 299 is stored as 2 and 43.
    p[7] = char((number >> 7) & 0x7F);
    p[8] = char(number & 0x7F);
    int sum = 0;
    // The mask keeps body bytes below 0x80, so no F0 or F7 inside a preset can split it in
    // readSysexFile.
    for (int i = 9; i < 648; ++i) {
        p[i] = char((i * 7 + number + fill) & 0x7F);
        sum += p[i] & 0x7F;
    }
    // The low seven bits of the body sum: number 0 sums to 40584, which leaves 8, and number 1
    // leaves 7.
    p[648] = char(sum & 0x7F);
    p[649] = char(0xF7);
    return p;
}

// Works on a copy, so the caller's preset stays valid. The checksum is not redone: changing a body
// byte breaks the sum, while changing the opcode at byte 6 does not.
QByteArray withByte(QByteArray bytes, int pos, int value)
{
    bytes[pos] = char(value);
    return bytes;
}

// A record that is not a preset but carries a saved refusal reply, as a
// preset list written from a failed transfer can.
QByteArray refusalRecord(int product)
{
    QByteArray r = makePreset(product, 0);
    const char reply[] = {0x00, 0x01, 0x55, 0x12, char(product), 0x47, char(0xF7)};
    // The reply lands on 643 to 649, so its F7 is also the record's last byte and 0x47 replaces
    // the checksum. The preset header stays valid.
    for (int i = 0; i < 7; ++i) {
        r[643 + i] = reply[i];
    }
    return r;
}

// Its 16 bytes push every preset after it off the 650-byte grid.
const QByteArray identityReply =
    HxMidiData("F0 7E 00 06 02 00 01 55 12 00 01 00 31 38 34 F7").bytes();

class PresetFilesTest : public ::testing::Test
{
protected:
    // WriteOnly empties an existing file, so a test can use a name again. The file is closed on
    // return, before a reader opens it.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }

    QTemporaryDir dir;
    const HxPresetDescription drevon{1, 0x12};
    // Product 0x7F takes every product: the cases below read products 1, 2 and 3 with it, where
    // drevon stops at a foreign one.
    const HxPresetDescription familyWide{0x7F, 0x12};
};

bool anyContains(const QStringList& texts, const QString& part)
{
    for (const QString& t : texts) {
        if (t.contains(part)) {
            return true;
        }
    }
    return false;
}

// Each case is one file with what a read must report about it. Records are counted from 1 and
// bytes from 0, hence "record 2 (byte 650)".
TEST_F(PresetFilesTest, ReadsRecordsAsTheFileHoldsThem)
{
    const QByteArray p0 = makePreset(1, 0), p1 = makePreset(1, 1), p2 = makePreset(1, 2);
    // Adding 1 within seven bits always gives another value, even when 127 wraps to 0; here 7
    // becomes 8.
    const QByteArray badSum = withByte(p1, 648, (p1.at(648) + 1) & 0x7F);
    const QByteArray noF7 = withByte(p1, 649, 0x7F);
    const QByteArray kelvane = makePreset(2, 1);
    // Holds the Drevon's dump header inside its body but is a read reply.
    QByteArray misframed = withByte(p1, 6, 0x67);
    const char inner[] = {0x00, 0x01, 0x55, 0x12, 0x01, 0x62};
    for (int i = 0; i < 6; ++i) {
        misframed[200 + i] = inner[i];
    }
    // The sum is made right again after the body change, so that the opcode at byte 6 is the only
    // reason left to refuse the record.
    int sum = 0;
    for (int i = 9; i < 648; ++i) {
        sum += misframed.at(i) & 0x7F;
    }
    misframed[648] = char(sum & 0x7F);

    struct Case
    {
        const char* name;
        QByteArray file;
        bool familyWideReader;
        QList<QByteArray> taken;
        // False exactly when there are errors; skipped records and a cut-off tail do not fail a
        // read.
        bool result;
        QStringList errorParts;   // each must appear in some error text
        QStringList skippedParts; // each must appear in some skipped text
    };
    // After a damaged record the read goes on with the next 650 bytes, so p2 is still taken; a
    // foreign product ends it, so p2 is missing there. The truncated file has 1299 bytes: one
    // record and 649 left over.
    const Case cases[] = {
        {"two presets", p0 + p1, false, {p0, p1}, true, {}, {}},
        {"empty file", {}, false, {}, true, {}, {}},
        {"truncated last record", p0 + p1.left(649), false, {p0}, true, {}, {"last 649 bytes"}},
        {"factory presets",
         makePreset(1, 0, 0x65) + p1,
         false,
         {makePreset(1, 0, 0x65), p1},
         true,
         {},
         {}},
        {"bad checksum",
         p0 + badSum + p2,
         false,
         {p0, p2},
         false,
         {"record 2 (byte 650)", "checksum"},
         {}},
        {"missing F7", p0 + noF7 + p2, false, {p0, p2}, false, {"record 2 (byte 650)", "F7"}, {}},
        {"dump header only inside the body",
         p0 + misframed + p2,
         false,
         {p0, p2},
         false,
         {"record 2", "no preset header at its start"},
         {}},
        {"another product stops the read",
         p0 + kelvane + p2,
         false,
         {p0},
         false,
         {"File does not contain Drevon presets", "stopped at record 2 (byte 650)"},
         {}},
        {"saved refusal reply",
         p0 + refusalRecord(1) + p2,
         false,
         {p0, p2},
         true,
         {},
         {"record 2 (byte 650)", "refusal reply"}},
        // The product test comes first: a foreign refusal record ends the read.
        {"foreign refusal reply",
         p0 + refusalRecord(2) + p2,
         false,
         {p0},
         false,
         {"File does not contain Drevon presets"},
         {}},
        {"family-wide takes every product",
         p0 + kelvane + makePreset(3, 5),
         true,
         {p0, kelvane, makePreset(3, 5)},
         true,
         {},
         {}},
        {"family-wide refuses other opcodes",
         p0 + withByte(kelvane, 6, 0x63),
         true,
         {p0},
         false,
         {"record 2", "no preset header"},
         {}},
        {"family-wide skips refusal replies",
         refusalRecord(3) + p0,
         true,
         {p0},
         true,
         {},
         {"record 1 (byte 0)"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QString::fromLatin1(c.name) + ".syx", c.file);
        HxPresetFiles reader(c.familyWideReader ? familyWide : drevon);
        HxMidiDataList_t presets;
        EXPECT_EQ(reader.read(path, presets), c.result);
        ASSERT_EQ(presets.size(), c.taken.size());
        for (int i = 0; i < presets.size(); ++i) {
            EXPECT_EQ(presets[i].bytes(), c.taken[i]) << "preset " << i;
        }
        EXPECT_EQ(reader.errors().isEmpty(), c.result) << reader.errors().join('\n').toStdString();
        for (const QString& part : c.errorParts) {
            EXPECT_TRUE(anyContains(reader.errors(), part))
                << part.toStdString() << " in " << reader.errors().join('\n').toStdString();
        }
        for (const QString& part : c.skippedParts) {
            EXPECT_TRUE(anyContains(reader.skipped(), part))
                << part.toStdString() << " in " << reader.skipped().join('\n').toStdString();
        }
        // A case that names no skipped text demands that there is none, so an unexpected skip
        // fails too.
        if (c.skippedParts.isEmpty()) {
            EXPECT_TRUE(reader.skipped().isEmpty()) << reader.skipped().join('\n').toStdString();
        }
    }
}

TEST_F(PresetFilesTest, ForeignMessagesBetweenPresetsAreNeverTakenAsPresets)
{
    const QByteArray p0 = makePreset(1, 0), p1 = makePreset(1, 1), p2 = makePreset(1, 2);
    // The file has 1966 bytes. Record 2 is the 16-byte message and the first 634 bytes of p1,
    // record 3 the last 16 of p1 and the first 634 of p2; the last 16 of p2 are left over.
    const QString path = write("mixed.syx", p0 + identityReply + p1 + p2);

    HxPresetFiles reader(drevon);
    HxMidiDataList_t presets;
    EXPECT_FALSE(reader.read(path, presets));
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets[0].bytes(), p0);
    // Every record after the foreign message straddles two presets.
    EXPECT_EQ(reader.errors().size(), 2);
    EXPECT_TRUE(anyContains(reader.errors(), "record 2 (byte 650)"));
    EXPECT_TRUE(anyContains(reader.errors(), "record 3 (byte 1300)"));
    EXPECT_TRUE(anyContains(reader.skipped(), QString("last %1 bytes").arg(identityReply.size())));

    // The message splitter still finds every message of such a file.
    QString error;
    const HxMidiDataList_t messages = HxPresetFiles::readSysexFile(path, &error);
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[0].bytes(), p0);
    EXPECT_EQ(messages[1].bytes(), identityReply);
    EXPECT_EQ(messages[2].bytes(), p1);
    EXPECT_EQ(messages[3].bytes(), p2);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_F(PresetFilesTest, AppendsToTheCallersListAndKeepsItOnFailure)
{
    const HxMidiData earlier(makePreset(1, 9));
    // Starting with one entry, the size goes to 2, stays 2 after the missing file and ends at 3.
    HxMidiDataList_t presets{earlier};
    HxPresetFiles reader(drevon);

    EXPECT_TRUE(reader.read(write("one.syx", makePreset(1, 0)), presets));
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets[0], earlier);

    const QString missing = dir.filePath("missing.syx");
    EXPECT_FALSE(reader.read(missing, presets));
    EXPECT_EQ(presets.size(), 2);
    EXPECT_EQ(reader.errors(), QStringList{"Unable to open the file: " + missing});
    EXPECT_TRUE(reader.skipped().isEmpty());

    // Each read describes itself alone.
    EXPECT_TRUE(reader.read(write("again.syx", makePreset(1, 1)), presets));
    EXPECT_TRUE(reader.errors().isEmpty());
    EXPECT_EQ(presets.size(), 3);
}

TEST_F(PresetFilesTest, RefusesFilesLargerThanAnyPresetFileUnread)
{
    // Whole valid presets, so only the size can be the reason.
    const QByteArray p = makePreset(1, 0);
    QByteArray big;
    while (big.size() <= HxPresetFiles::maxFileSize) {
        big += p;
    }
    const QString path = write("huge.syx", big);

    HxPresetFiles reader(drevon);
    HxMidiDataList_t presets;
    EXPECT_FALSE(reader.read(path, presets));
    EXPECT_TRUE(presets.isEmpty());
    ASSERT_EQ(reader.errors().size(), 1);
    EXPECT_TRUE(reader.errors()[0].contains(path));
    EXPECT_TRUE(reader.errors()[0].contains("too large"));

    QString error;
    EXPECT_TRUE(HxPresetFiles::readSysexFile(path, &error).isEmpty());
    EXPECT_TRUE(error.contains("too large")) << error.toStdString();

    // The largest allowed file is still read.
    const int fit = int(HxPresetFiles::maxFileSize / kSize);
    // The division rounds down to whole presets, so this file stays within the limit and has no
    // cut-off tail.
    EXPECT_TRUE(reader.read(write("fits.syx", big.left(fit * kSize)), presets));
    EXPECT_EQ(presets.size(), fit);
}

TEST_F(PresetFilesTest, BoundsReadsFromDevicesWithoutASize)
{
    if (!QFile::exists("/dev/zero")) {
        GTEST_SKIP() << "no /dev/zero";
    }
    HxPresetFiles reader(drevon);
    HxMidiDataList_t presets;
    // The device reports size 0 but never runs out of bytes, so checking the size beforehand is
    // not enough; the reading itself must be bounded.
    EXPECT_FALSE(reader.read("/dev/zero", presets));
    EXPECT_TRUE(presets.isEmpty());
    EXPECT_TRUE(anyContains(reader.errors(), "too large"));
}

TEST_F(PresetFilesTest, DescriptionWithoutPresetsReadsNothing)
{
    // The file holds a preset that drevon would accept, so the empty result is due to the default
    // description. It counts as success.
    HxPresetFiles reader(HxPresetDescription{});
    HxMidiDataList_t presets;
    EXPECT_TRUE(reader.read(write("any.syx", makePreset(1, 0)), presets));
    EXPECT_TRUE(presets.isEmpty());
}

TEST_F(PresetFilesTest, RefusedRecordsReachTheLog)
{
    LogCapture log;
    const QByteArray p = makePreset(1, 0);
    // Preset 0 has checksum 8, so a 0 at byte 648 breaks it. With preset 8, whose checksum is 0,
    // nothing would change.
    const QString path = write("log.syx", p + withByte(p, 648, 0) + refusalRecord(1) + p.left(10));
    HxMidiDataList_t presets;
    HxPresetFiles(drevon).read(path, presets);

    const QStringList logged = log.texts(QtWarningMsg, QStringLiteral("hxlib_errors"));
    EXPECT_TRUE(anyContains(logged, "Refused record 2 (byte 650)"));
    EXPECT_TRUE(anyContains(logged, "Skipped record 3 (byte 1300)"));
    EXPECT_TRUE(anyContains(logged, "last 10 bytes"));
}

TEST_F(PresetFilesTest, ReadPresetFileReportsWhatItPassedOver)
{
    // Filled beforehand to show that the call clears the list, even for an empty path, which is no
    // problem in itself.
    QStringList problems{"stale"};
    EXPECT_TRUE(HxPresetFiles::readPresetFile(QString(), drevon, &problems).isEmpty());
    EXPECT_TRUE(problems.isEmpty());

    const QByteArray p0 = makePreset(1, 0), p1 = makePreset(1, 1);
    // Byte 300 of p1 is 53 (2101 less 16 * 128), so 0x7F changes it and the checksum no longer
    // fits. The intact p1 after it is taken.
    const QString path = write("bank.syx", p0 + withByte(p1, 300, 0x7F) + p1 + p1.left(3));
    const HxMidiDataList_t presets = HxPresetFiles::readPresetFile(path, drevon, &problems);
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets[1].bytes(), p1);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].contains("record 2 (byte 650)")); // errors first
    EXPECT_TRUE(problems[1].contains("last 3 bytes"));

    // Without a text to fill, the presets still come back.
    EXPECT_EQ(HxPresetFiles::readPresetFile(path, drevon).size(), 2);
}

TEST_F(PresetFilesTest, SplitsSysexFilesIntoTheirMessages)
{
    // Takes ints because 0xF0 in a list of signed chars would be a narrowing conversion.
    const auto bytes = [](std::initializer_list<int> list) {
        QByteArray b;
        for (int v : list) {
            b.append(char(v));
        }
        return b;
    };
    // The F0 at byte 1 is cut short by the one at byte 3 and closed with an added F7; bytes 3 to 5
    // are a whole message. The 01 and 03 lie outside any message and are dropped, and the F0 at
    // byte 7 never ends, so it yields none.
    const QString path =
        write("split.syx", bytes({0x01, 0xF0, 0x01, 0xF0, 0x02, 0xF7, 0x03, 0xF0, 0x04}));
    QString error = "stale";
    LogCapture log;
    const HxMidiDataList_t messages = HxPresetFiles::readSysexFile(path, &error);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].bytes(), bytes({0xF0, 0x01, 0xF7}));
    EXPECT_EQ(messages[1].bytes(), bytes({0xF0, 0x02, 0xF7}));
    // Repairs are no failure: the messages were found.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(log.has("1 message(s) of " + path + " were cut short by the next F0"))
        << log.text();
    EXPECT_TRUE(log.has("at bytes 1")) << log.text();
    EXPECT_TRUE(log.has("unfinished message at byte 7")) << log.text();
    EXPECT_EQ(HxPresetFiles::readSysexFile(path).size(), 2);

    // An empty file is an error here, while read accepts one and returns true.
    const QString empty = write("empty.syx", {});
    EXPECT_TRUE(HxPresetFiles::readSysexFile(empty, &error).isEmpty());
    EXPECT_EQ(error, empty + " did not contain any MIDI data\n");

    const QString missing = dir.filePath("nothing-here.syx");
    EXPECT_TRUE(HxPresetFiles::readSysexFile(missing, &error).isEmpty());
    EXPECT_EQ(error, "Unable to open the file: " + missing);
}

// A file of nothing but F0 bytes holds a cut-short message at every byte:
// one log line for the whole file, with the count and the first places. Past
// the bound for its size it is refused before a message is made.
TEST_F(PresetFilesTest, CutShortMessagesAreLoggedOncePerFileAndTooManyAreRefused)
{
    {
        const int count = 200;
        const QString path = write("starts.syx", QByteArray(count, char(0xF0)));
        LogCapture log;
        QString error = "stale";
        const HxMidiDataList_t messages = HxPresetFiles::readSysexFile(path, &error);
        // Every F0 but the last is closed by the next one. The bound for a 200-byte file must
        // therefore allow at least 199 messages.
        EXPECT_EQ(messages.size(), count - 1);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(log.count(), 2) << "the repairs and the unfinished last message";
        EXPECT_TRUE(log.has(QString("%1 message(s) of %2 were cut short by the next F0 and "
                                    "closed with F7, at bytes 0, 1, 2, 3, 4, ...")
                                .arg(count - 1)
                                .arg(path)))
            << log.text().substr(0, 2000);
    }
    // 4 MB of F0 bytes, or of empty messages: millions of messages, none made.
    const QByteArray starts(int(HxPresetFiles::maxFileSize), char(0xF0));
    QByteArray empties;
    // These 100000 two-byte messages all end properly, so only their number can cause the refusal.
    // Likewise starts is exactly maxFileSize long, which the size check allows.
    for (int i = 0; i < 100000; ++i) {
        empties += "\xF0\xF7";
    }
    for (const QByteArray& bytes : {starts, empties}) {
        const QString path = write("many.syx", bytes);
        LogCapture log;
        QString error;
        EXPECT_TRUE(HxPresetFiles::readSysexFile(path, &error).isEmpty());
        EXPECT_TRUE(error.contains(QString("more than the %1 a file of its size may hold")
                                       .arg(HxPresetFiles::maxSysexMessages(bytes.size()))))
            << error.toStdString();
        EXPECT_EQ(log.count(), 1) << log.text().substr(0, 2000);
    }
    // A bank of whole presets is far within the bound.
    QByteArray bank;
    for (int n = 0; n < 300; ++n) {
        bank += makePreset(3, n);
    }
    EXPECT_EQ(HxPresetFiles::readSysexFile(write("bank.syx", bank)).size(), 300);
}

TEST_F(PresetFilesTest, SysexExclusionListDropsMessagesByContentOrByEquality)
{
    const QByteArray ack = HxMidiData("F0 00 01 55 42 11 F7").bytes();
    const QByteArray cut = HxMidiData("F0 00 01 55 42 11").bytes(); // closed by the next F0
    const QByteArray keep = HxMidiData("F0 05 F7").bytes();
    // Once closed with F7, cut has the same bytes as ack; the two differ only in how they ended in
    // the file.
    const QString path = write("exclude.syx", ack + keep + cut + keep);

    // Ended by its own F7, a message goes when it contains an entry; closed by
    // the next F0, only when it equals one.
    const HxMidiDataList_t part{HxMidiData("55 42 11")};
    HxMidiDataList_t messages = HxPresetFiles::readSysexFile(path, nullptr, &part);
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].bytes(), keep);
    // This is the repaired cut: it contains 55 42 11 but does not equal it. The ack at the start
    // of the file was dropped.
    EXPECT_EQ(messages[1].bytes(), ack);
    EXPECT_EQ(messages[2].bytes(), keep);

    const HxMidiDataList_t whole{HxMidiData(ack)};
    // With the whole message as the entry both go: ack contains it, and cut equals it after the F7
    // is added.
    messages = HxPresetFiles::readSysexFile(path, nullptr, &whole);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].bytes(), keep);
    EXPECT_EQ(messages[1].bytes(), keep);
}

} // namespace
