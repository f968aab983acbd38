/*
 * Covers two file formats on disk: exports, where each preset becomes a .syx file and a picture,
 * and backups, where a whole store is one .syx file. The export tests follow a preset name through
 * cleaning and numbering to the files written by write(). The backup tests go from file names to
 * list entries and back, then to reading a file, which yields either the full set of entries or
 * none and an error. Files go into temporary folders that are removed when each test ends.
 */
#include "app/HxBackupRestore.h"
#include "app/HxPresetExport.h"
#include "connection/HxBackupSegments.h"
#include "devices/HxPresetDescription.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Number and name both go into the message, so presets made from the same default still differ
// byte for byte and a mix-up shows in a comparison.
HxMidiData namedPreset(const HxPresetDescription& desc, int number, const QString& name)
{
    return desc.renamePreset(desc.withPresetNumber(desc.defaultPreset(), number), name);
}

// A file that cannot be opened reads as empty, so comparing it with a preset fails without a
// separate check.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(PresetExport, StemsAreSafeAndUnique)
{
    // Outer spaces are trimmed and inner ones become underscores. Dots, separators and wildcard
    // characters each become one dash, so the six characters of "../../" give six dashes and the
    // name cannot climb out of the folder. A name with nothing left falls back to "preset".
    const struct
    {
        const char* name;
        const char* stem;
    } cases[] = {
        {"MY DELAY", "MY_DELAY"}, {"  LEAD  ", "LEAD"}, {"../../EVIL", "------EVIL"},
        {"A/B\\C:D", "A-B-C-D"},  {"CON", "CON"},       {"*?\"<>|", "------"},
        {"", "preset"},           {"   ", "preset"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HxPresetExport::safeStem(QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.stem))
            << c.name;
    }

    HxPresetExport exp;
    const HxMidiData md = HxPresetDescription(1, 0x12).defaultPreset();
    // Names are compared without regard to case, since some file systems would let "my_delay"
    // overwrite "MY_DELAY". The lower-case one therefore takes number 3 in the same series but
    // keeps its own spelling, and the next takes 4.
    for (const char* name : {"MY DELAY", "MY DELAY", "X", "my delay", "MY DELAY"}) {
        exp.add(QImage(), md, QString::fromLatin1(name));
    }
    QStringList stems;
    for (const auto& item : exp.items()) {
        stems << item.stem;
    }
    EXPECT_EQ(stems, QStringList({QStringLiteral("MY_DELAY"), QStringLiteral("MY_DELAY_2"),
                                  QStringLiteral("X"), QStringLiteral("my_delay_3"),
                                  QStringLiteral("MY_DELAY_4")}));
}

TEST(PresetExport, WritesOneSyxAndOnePicturePerPresetInsideItsFolder)
{
    QTemporaryDir root;
    // A fixed time makes the folder name predictable: 14 March 2017, 09:30:05 becomes
    // export_20170314_093005, with each part zero-padded.
    const QDateTime when(QDate(2017, 3, 14), QTime(9, 30, 5));
    const QString folder = HxPresetExport::folderFor(root.path(), QStringLiteral("Drevon"), when);
    EXPECT_EQ(folder, root.path() + QStringLiteral("/GUI Exports/Drevon/export_20170314_093005/"));
    ASSERT_TRUE(QDir().mkpath(folder));

    const HxPresetDescription desc(1, 0x12);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    HxPresetExport exp;
    const QStringList names = {QStringLiteral("MY DELAY"), QStringLiteral("MY DELAY"),
                               QStringLiteral("../X")};
    // The two presets named MY DELAY get numbers 0 and 1, so their contents differ and the byte
    // check below can tell which one went into MY_DELAY_2.syx.
    for (int i = 0; i < names.size(); ++i) {
        exp.add(picture, namedPreset(desc, i, names[i]), names[i]);
    }
    // The result counts presets, not files: three presets give six files.
    EXPECT_EQ(exp.write(folder), 3);

    const QStringList written = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(written,
              QStringList({QStringLiteral("---X.jpg"), QStringLiteral("---X.syx"),
                           QStringLiteral("MY_DELAY.jpg"), QStringLiteral("MY_DELAY.syx"),
                           QStringLiteral("MY_DELAY_2.jpg"), QStringLiteral("MY_DELAY_2.syx")}));
    EXPECT_EQ(fileBytes(folder + QStringLiteral("MY_DELAY_2.syx")),
              namedPreset(desc, 1, names[1]).bytes());
    // JPEG is lossy, so the size is compared and not the pixels.
    const QImage back(folder + QStringLiteral("MY_DELAY.jpg"));
    EXPECT_EQ(back.size(), picture.size());
    // Nothing was written beside the folder.
    EXPECT_EQ(QDir(folder + QStringLiteral("..")).entryList(QDir::Files).size(), 0);
}

TEST(PresetExport, AFileThatCannotBeWrittenIsNotCounted)
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/");
    // A directory already holding the name makes opening the file fail even for a privileged user,
    // whom read-only permissions would not stop.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("TAKEN.syx")));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    HxPresetExport exp;
    exp.add(picture, HxPresetDescription(2, 0x12).defaultPreset(), QStringLiteral("TAKEN"));
    exp.add(picture, HxPresetDescription(2, 0x12).defaultPreset(), QStringLiteral("FREE"));
    // The blocked preset comes first, so a count of 1 also shows that its failure does not end the
    // run.
    EXPECT_EQ(exp.write(folder), 1);
}

TEST(BackupRestore, ListEntriesMapToFileNamesAndBack)
{
    const struct
    {
        const char* file;
        const char* shown;
        bool mapsBack;
    } cases[] = {
        {"Drevon_20170314_093005.syx", "2017/03/14 09:30:05", true},
        {"Drevon_20261219_235959.syx", "2026/12/19 23:59:59", true},
        // Matches the filter but is no backup: choosing it restores nothing.
        {"Drevon_notes.txt", nullptr, false},
    };
    for (const auto& c : cases) {
        const QString file = QString::fromLatin1(c.file);
        const QString shown = HxBackupRestore::displayName(file, QStringLiteral("Drevon"));
        if (c.shown) {
            EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        }
        // The file name must survive the round trip: 20170314_093005 is shown as 2017/03/14
        // 09:30:05 and turned back. For the notes file, whatever is shown must not lead back to
        // it.
        EXPECT_EQ(HxBackupRestore::fileName(shown, QStringLiteral("Drevon")) == file, c.mapsBack)
            << c.file;
    }
}

TEST(BackupRestore, BackupsAreListedNewestFirst)
{
    QTemporaryDir root;
    const QString folder =
        backupFolder(root.path(), QStringLiteral("Drevon"), QStringLiteral("1234"));
    EXPECT_EQ(folder, root.path() + QStringLiteral("/Drevon/1234"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList names = {QStringLiteral("Drevon_20170314_093005.syx"),
                               QStringLiteral("Drevon_20180101_000000.syx"),
                               QStringLiteral("Kelvane_20190101_000000.syx")};
    // The files are stamped three, two and one days back in list order, so the expected list is
    // reversed. The Kelvane file is the newest of all, yet its prefix keeps it out.
    QDateTime stamp = QDateTime::currentDateTime().addDays(-3);
    for (const QString& name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte is enough because listing does not require the contents to be a valid backup.
        file.write("x");
        file.close();
        // Opened again without writing, so the close keeps the time set.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
        stamp = stamp.addDays(1);
    }
    EXPECT_EQ(HxBackupRestore::backupFiles(folder, QStringLiteral("Drevon")),
              QStringList({names[1], names[0]}));
}

TEST(BackupRestore, OnlyAWholeStoreOfThePedalIsRestored)
{
    QTemporaryDir root;
    const HxPresetDescription desc(1, 0x12);
    HxMidiDataList_t store;
    for (int i = 0; i < desc.presetCount; ++i) {
        store.append(namedPreset(desc, i, QStringLiteral("P%1").arg(i)));
    }
    // Messages are joined with no separator or header, as a plain SysEx dump. The file is closed
    // when the local QFile goes out of scope, so the data is flushed before the returned path is
    // read.
    const auto writeBackup = [&](const QString& name, const HxMidiDataList_t& presets) {
        QByteArray bytes;
        for (const HxMidiData& md : presets) {
            bytes += md.bytes();
        }
        QFile file(root.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    HxMidiDataList_t damaged = store;
    damaged[120][300] ^= 0x01; // checksum no longer matches
    // Each list is a copy that detaches when changed, so store stays intact for the later
    // comparisons.
    HxMidiDataList_t shuffled = store;
    shuffled.swapItemsAt(3, 4);
    HxMidiDataList_t foreign;
    const HxPresetDescription ostrel(3, 0x12);
    // Count and numbering are right here, which leaves the product as the reason for rejection.
    for (int i = 0; i < desc.presetCount; ++i) {
        foreign.append(ostrel.withPresetNumber(ostrel.defaultPreset(), i));
    }

    // The number in the error is how many presets were good before the first bad one: damage at
    // index 120 gives 120, and swapping 3 and 4 puts the wrong number at index 3, giving 3.
    const struct
    {
        const char* name;
        HxMidiDataList_t presets;
        const char* says; // empty: restored
    } cases[] = {
        {"whole", store, ""},
        {"short", store.mid(0, 150), "150 of 200"},
        {"damaged", damaged, "120 of 200"},
        {"out of order", shuffled, "3 of 200"},
        {"another pedal's", foreign, "of 200"},
    };
    for (const auto& c : cases) {
        const QString path =
            writeBackup(QString::fromLatin1(c.name) + QStringLiteral(".syx"), c.presets);
        QString error;
        const QList<HxPresetEntry> entries =
            HxBackupRestore::readBackup(path, desc, nullptr, &error);
        if (QByteArray(c.says).isEmpty()) {
            ASSERT_EQ(entries.size(), desc.presetCount) << c.name;
            EXPECT_TRUE(error.isEmpty()) << c.name;
            for (int i = 0; i < entries.size(); ++i) {
                // In a whole backup the position in the file is also the destination.
                EXPECT_EQ(entries[i].destinationIndex, i);
                EXPECT_TRUE(entries[i].preset == store[i]);
                EXPECT_EQ(entries[i].copy, 1);
            }
        } else {
            // A refused file yields no entries at all, even when its first 150 presets are good,
            // so a caller cannot restore part of a store.
            EXPECT_TRUE(entries.isEmpty()) << c.name;
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.says))) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("nothing was restored")));
        }
    }
}
