/*
 * Checks how an editor's preset table is saved as a .syx file and how saved presets are put back.
 * The tests write into a temporary folder through backupPresets, or through batchResponce when a
 * read ends, then judge the outcome by the files found, the return value, backupError and the
 * status label. A folder has to be known before anything can be written: the second argument of
 * backupPresets decides whether the call writes at once or just records the folder for a later
 * backup.
 */
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "connection/HxBatch.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

QFileInfoList backupsIn(const QString& folder)
{
    // A folder that does not exist gives an empty list, so an empty result means no backup was
    // written, whether or not the folder was created.
    return QDir(folder).entryInfoList({QStringLiteral("*.syx")}, QDir::Files);
}

QString statusText(const EditorUnderTest& t)
{
    return t.editor->statPanel()->statusLabel()->text();
}

} // namespace

TEST(HxMdiEditorBackups, AWholeTableIsWrittenBackToBack)
{
    QTemporaryDir dir;
    EditorUnderTest t(editorConnection(3, false));
    // QTemporaryDir creates just its root, so the backup has to create both nested levels itself.
    const QString folder = dir.filePath(QStringLiteral("Ostrel/0"));
    ASSERT_TRUE(t.editor->backupPresets(folder, true)) << t.editor->backupError().toStdString();
    const QFileInfoList files = backupsIn(folder);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Ostrel_\\d{8}_\\d{6}\\.syx$"))
                    .match(files.first().fileName())
                    .hasMatch());
    QFile file(files.first().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 300 presets of 650 bytes make 195000 bytes with no header or padding. Byte 649 therefore
    // ends the first preset and byte 650 starts the second.
    ASSERT_EQ(bytes.size(), 300 * 650);
    EXPECT_EQ(quint8(bytes.at(0)), 0xF0);
    EXPECT_EQ(quint8(bytes.at(649)), 0xF7);
    EXPECT_EQ(quint8(bytes.at(650)), 0xF0);

    HxMidiDataList_t read;
    ASSERT_TRUE(HxPresetFiles(t.desc()).read(files.first().filePath(), read));
    // Reading the file back has to give the same presets in the same order as the table they came
    // from.
    EXPECT_EQ(read, t.model()->allPresets());
    // The status names the file.
    EXPECT_EQ(statusText(t), QStringLiteral("Preset Backup Complete: ") + files.first().fileName());
    EXPECT_EQ(QFileInfo(t.editor->lastBackupPath()), files.first());
}

TEST(HxMdiEditorBackups, TheFirstFolderStays)
{
    QTemporaryDir dir;
    EditorUnderTest t(editorConnection(1, false));
    EditorUnderTest none(editorConnection(1, false));
    // No folder ever: nothing written, a failure.
    EXPECT_FALSE(none.editor->backupPresets(QString(), true));

    // With false the call succeeds and remembers the folder but does not create it. The next call
    // writes into this first folder and ignores the new one it is given.
    EXPECT_TRUE(t.editor->backupPresets(dir.filePath(QStringLiteral("first")), false));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("first"))));
    EXPECT_TRUE(t.editor->backupPresets(dir.filePath(QStringLiteral("second")), true));
    EXPECT_EQ(backupsIn(dir.filePath(QStringLiteral("first"))).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("second"))));
}

TEST(HxMdiEditorBackups, WhatIsNoWholeValidListIsNotBackedUp)
{
    struct Case
    {
        const char* name;
        int keep;
    };
    // Both lists are refused: one has nothing in it, the other is a single preset short of the 200
    // this connection holds.
    const Case cases[] = {{"empty table", 0}, {"199 of 200 presets", 199}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        EditorUnderTest t(editorConnection(1, false));
        t.model()->setPresets(t.model()->allPresets().mid(0, c.keep));
        if (c.keep == 0) {
            t.model()->setDescription(t.editor->presetDescription());
        }
        EXPECT_FALSE(t.editor->backupPresets(dir.path(), true));
        EXPECT_TRUE(backupsIn(dir.path()).isEmpty());
        EXPECT_TRUE(statusText(t).contains(QLatin1String("CHECK PRESET ENGINE")));
        EXPECT_FALSE(t.editor->backupError().isEmpty());
    }
}

TEST(HxMdiEditorBackups, AnUnwritableFolderFailsWithItsReason)
{
    QTemporaryDir dir;
    // A file where the folder would go.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    // The temporary QFile creates an empty file and closes it at the end of the statement. A
    // regular file in the middle of the path makes it impossible to create the folders below it.
    QFile(blocked).open(QIODevice::WriteOnly);
    EditorUnderTest t(editorConnection(2, false));
    const QString folder = blocked + QStringLiteral("/Kelvane/0");
    EXPECT_FALSE(t.editor->backupPresets(folder, true));
    EXPECT_EQ(t.editor->backupError(),
              QStringLiteral("Failed to create backup directory: ") + folder);
    EXPECT_EQ(statusText(t), t.editor->backupError());

    // A folder that exists but takes no files.
    const QString readOnly = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // Without the write permission the folder can be listed and entered, but no file can be
    // created in it.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(readOnly + QStringLiteral("/probe"));
    // An account such as root can write in spite of the permissions. The failure could not be
    // provoked then, so the rest is skipped.
    if (probe.open(QIODevice::WriteOnly)) {
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    // A fresh editor carries no folder over from the blocked attempt above.
    EditorUnderTest r(editorConnection(2, false));
    EXPECT_FALSE(r.editor->backupPresets(readOnly, true));
    EXPECT_TRUE(r.editor->backupError().startsWith(
        QLatin1String("Failed to save preset binary for backup, path=")));
    EXPECT_TRUE(backupsIn(readOnly).isEmpty());
}

TEST(HxMdiEditorBackups, APresetNamedEmptyWarnsButIsBackedUp)
{
    QTemporaryDir dir;
    EditorUnderTest t(editorConnection(1, false));
    // The table has two columns, so row 2, column 1 is preset 2 * 2 + 1 = 5, the number checked
    // below.
    HxPresetDataLocations where;
    where.indexes = {t.model()->index(2, 1)};
    where.presets = {t.desc().renamePreset(t.model()->presetAtIndex(where.indexes.first()),
                                           QStringLiteral("MY Empty"))};
    t.editor->changePresets(where);
    ASSERT_EQ(t.nameAt(5), QStringLiteral("MY Empty"));
    EXPECT_TRUE(t.editor->backupPresets(dir.path(), true));
    EXPECT_EQ(backupsIn(dir.path()).size(), 1);
}

TEST(HxMdiEditorBackups, RestoreAppliesPresetsAtTheirNumbersAsOneStep)
{
    EditorUnderTest source(editorConnection(1, false));
    EditorUnderTest t(editorConnection(1, false));
    HxMidiDataList_t presets;
    // The list holds two presets at positions 0 and 1 that carry the numbers 3 and 150. They must
    // land at the numbers they carry, not at their places in the list.
    for (int n : {3, 150}) {
        presets << t.desc().renamePreset(source.model()->allPresets().at(n),
                                         QStringLiteral("RESTORED %1").arg(n));
    }
    ASSERT_TRUE(t.editor->applyPresetList(presets, QStringLiteral("Restore backup")));
    EXPECT_EQ(t.nameAt(3), QStringLiteral("RESTORED 3"));
    EXPECT_EQ(t.nameAt(150), QStringLiteral("RESTORED 150"));
    EXPECT_EQ(t.editor->undoStack()->count(), 1);
    EXPECT_EQ(t.editor->undoStack()->text(0), QStringLiteral("Restore backup"));
    t.editor->undoStack()->undo();
    // The source editor was never changed, so its table still shows what the target held before
    // the restore. One undo has to bring back both presets.
    EXPECT_EQ(t.model()->allPresets(), source.model()->allPresets());
}

TEST(HxMdiEditorBackups, ACompletedReadOrWriteIsBackedUp)
{
    QTemporaryDir dir;
    EditorUnderTest bank(editorConnection(1, false));
    EditorUnderTest t(editorConnection(1, true));
    // Records the folder without writing, so that a file found later can come only from a finished
    // read.
    t.editor->backupPresets(dir.path(), false);
    // Every segment matched the last backup: that backup is not written again.
    t.editor->batchResponce(HxMidiDataList_t{makeBatchStatusValueMsg(HxBatchOps::ChangedPresetsDone,
                                                                     HxBatchStatus::Done, 0)} +
                            bank.model()->allPresets());
    EXPECT_TRUE(backupsIn(dir.path()).isEmpty());
    // A read that ends with FetchDone does write a backup, unlike the reply above whose value is
    // 0.
    t.editor->batchResponce({makeBatchStatusMsg(HxBatchOps::FetchDone, HxBatchStatus::Done)});
    EXPECT_EQ(backupsIn(dir.path()).size(), 1);
}
