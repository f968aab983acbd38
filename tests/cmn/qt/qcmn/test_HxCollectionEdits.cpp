/*
 * Drives the collection tree model with drops of files, preset streams, its own dragged presets
 * and web links, and checks the resulting rows, names and undo steps. The tests share a starting
 * tree whose undo stack is emptied after setup, so steps on the stack come from the test itself.
 * Each drop passes through canDropMimeData and dropMimeData with a parent index that chooses
 * between a new collection, an append, an insert or a swap. Many tests end by undoing everything
 * and comparing the tree's image with the one taken at the start, so new steps must be fully
 * reversible.
 */
#include <gtest/gtest.h>

#include "CollectionFixture.h"
#include "PresetPayloads.h"
#include "cmn/qt/qcmn/HxFileSource.h"
#include "cmn/qt/qcmn/HxPresetStream.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Writes the presets back to back with no separator, which leaves it to the reader to find where
// each one ends. The file lasts as long as dir does. A failed open is reported with EXPECT, since
// ASSERT cannot be used in a function that returns a value.
QUrl writeFile(const QTemporaryDir& dir, const QString& name, const HxMidiDataList_t& presets)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    for (const HxMidiData& md : presets) {
        file.write(md.bytes());
    }
    return QUrl::fromLocalFile(file.fileName());
}

std::unique_ptr<QMimeData> urlMime(const QList<QUrl>& urls)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

// A preset stream as a table sends it: presets at cells of two per row.
std::unique_ptr<QMimeData> streamMime(const HxMidiDataList_t& presets)
{
    QList<QPair<HxMidiData, QPoint>> pairs;
    for (int i = 0; i < presets.size(); ++i) {
        // The point holds the row in x and the column in y: preset 3 goes to row 1, column 1.
        pairs.append({presets.at(i), QPoint(i / 2, i % 2)});
    }
    return mimeWith(HxPresetStream::mimeType, presetStream(pairs));
}

// The tree every test starts from: a Drevon and a Kelvane collection.
struct StartingTree : TreeWithStack
{
    StartingTree()
    {
        model.addCollection(QStringLiteral("./Drevon Set"), drevon, true);
        model.addCollection(QStringLiteral("./Kelvane Set"), kelvane, true);
        // Forgets the two additions above, so undoing everything stops at this tree and
        // stack.count() starts at 0. The image must be taken after the collections are in.
        stack.clear();
        start = image();
    }
    // Every step undone: the tree as it started.
    bool undoneToStart()
    {
        // The undone commands stay on the stack, so a test may still redo them afterwards.
        while (stack.canUndo()) {
            stack.undo();
        }
        return image() == start;
    }

    // The first argument picks the pedal: 1 for the Drevon presets and 2 for the Kelvane ones.
    // Presets made with the same number are accepted by that collection in the drops below.
    HxMidiDataList_t drevon = namedPresets(1, "DREVON", 4);
    HxMidiDataList_t kelvane = namedPresets(2, "KELVANE", 3);
    QByteArray start;
};

} // namespace

TEST(CollectionEdits, DroppedFilesBecomeCollectionsInOneStep)
{
    QTemporaryDir dir;
    StartingTree t;
    const HxMidiDataList_t first = namedPresets(3, "FIRST", 2);
    const HxMidiDataList_t second = namedPresets(1, "SECOND", 1);
    const QUrl a = writeFile(dir, QStringLiteral("first.syx"), first);
    const QUrl b = writeFile(dir, QStringLiteral("second.syx"), second);
    // The missing file in the middle must neither stop the drop nor leave a collection behind.
    const auto mime = urlMime({a, QUrl(QStringLiteral("file:///no/such/file.syx")), b});

    EXPECT_TRUE(t.model.canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    ASSERT_TRUE(t.model.dropMimeData(mime.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    ASSERT_EQ(t.stack.count(), 1);
    EXPECT_EQ(t.stack.text(0), QStringLiteral("New Preset Collection"));
    const QUndoCommand* step = t.stack.command(0);
    // Three links but two children: the missing file adds none. The first child belongs to the
    // last file, as the new rows come out in reverse order.
    ASSERT_EQ(step->childCount(), 2);
    EXPECT_EQ(step->child(0)->text(),
              QStringLiteral("Add Preset Collection '%1.dl'").arg(b.toLocalFile()));
    // After the existing rows, the second file's first.
    EXPECT_EQ(t.names(), QStringList({QStringLiteral("Drevon Set"), QStringLiteral("Kelvane Set"),
                                      QStringLiteral("second"), QStringLiteral("first")}));
    // The path kept for a dropped file has .dl added, so it differs from the path of the file it
    // came from.
    EXPECT_EQ(t.model.data(t.collection(3), Qt::UserRole).toString(), a.toLocalFile() + ".dl");
    EXPECT_EQ(t.presetsOf(2), second);
    EXPECT_EQ(t.presetsOf(3), first);
    EXPECT_TRUE(t.model.isModified());
    EXPECT_TRUE(t.undoneToStart());
    // Both collections return with one redo, as they are one step: 2 + 2 = 4 rows.
    t.stack.redo();
    EXPECT_EQ(t.model.rowCount(), 4);
}

TEST(CollectionEdits, PresetsDroppedOnTheEmptyAreaMakeNumberedCollections)
{
    StartingTree t;
    // The number for new names is kept in the settings and outlives a test, so it is cleared here
    // to make the first name Collection 0.
    QSettings().remove(QStringLiteral("BundleTree"));
    const HxMidiDataList_t some = namedPresets(2, "SOME", 3);
    const auto mime = streamMime(some);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    ASSERT_TRUE(t.model.dropMimeData(mime.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    ASSERT_TRUE(t.model.dropMimeData(mime.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(t.names().mid(2),
              QStringList({QStringLiteral("Collection 0"), QStringLiteral("Collection 1")}));
    // The new collection gets a path in the documents folder, built from its name.
    EXPECT_EQ(t.model.data(t.collection(3), Qt::UserRole).toString(),
              docs + QStringLiteral("/Collection 1.syx"));
    EXPECT_EQ(t.presetsOf(2), some);
    // The setting holds the next free number: 0 and 1 are used, so 2 is stored.
    EXPECT_EQ(QSettings().value(QStringLiteral("BundleTree/BundleNameInt")).toInt(), 2);
    EXPECT_EQ(t.stack.count(), 2);
    EXPECT_TRUE(t.undoneToStart());
}

TEST(CollectionEdits, PresetsDroppedOnAPresetGoBeforeItOnlyForTheSamePedal)
{
    StartingTree t;
    LogCapture log;
    const HxMidiDataList_t more = namedPresets(1, "MORE", 2);
    const auto drevonMime = streamMime(more);
    const auto kelvaneMime = streamMime(namedPresets(2, "OTHER", 1));

    // Onto a preset of the Kelvane collection: refused.
    EXPECT_FALSE(t.model.canDropMimeData(drevonMime.get(), Qt::CopyAction, -1, -1, t.preset(1, 1)));
    EXPECT_FALSE(t.model.dropMimeData(drevonMime.get(), Qt::CopyAction, -1, -1, t.preset(1, 1)));
    EXPECT_EQ(t.image(), t.start);

    // Onto preset 2 of the Drevon collection: before it.
    ASSERT_TRUE(t.model.canDropMimeData(drevonMime.get(), Qt::CopyAction, -1, -1, t.preset(0, 2)));
    ASSERT_TRUE(t.model.dropMimeData(drevonMime.get(), Qt::CopyAction, -1, -1, t.preset(0, 2)));
    HxMidiDataList_t expected = t.drevon;
    // Inserting at the same place twice, last preset first, keeps their order: the result is
    // Drevon 0, 1, then both new ones, then Drevon 2 and 3.
    expected.insert(2, more.at(1));
    expected.insert(2, more.at(0));
    EXPECT_EQ(t.presetsOf(0), expected);

    // Onto the collection itself: appended; invalid presets for it are left out.
    ASSERT_TRUE(t.model.dropMimeData(kelvaneMime.get(), Qt::CopyAction, -1, -1, t.collection(1)));
    EXPECT_EQ(t.presetsOf(1).size(), 4);
    // The drop counts as handled although nothing is added. On a collection, presets of another
    // pedal are left out and logged, while the drop on a preset above was refused as a whole.
    EXPECT_TRUE(t.model.dropMimeData(drevonMime.get(), Qt::CopyAction, -1, -1, t.collection(1)));
    EXPECT_EQ(t.presetsOf(1).size(), 4);
    EXPECT_TRUE(log.has(QStringLiteral("Rejecting invalid preset data: ")));
    EXPECT_TRUE(t.undoneToStart());
}

TEST(CollectionEdits, FilesGoIntoCollectionsButNotOntoPresetsOrEmptyRows)
{
    QTemporaryDir dir;
    StartingTree t;
    // An empty row with no collection in it. The row is not an undo step, so the starting image is
    // taken again; otherwise undoneToStart() would compare with a tree that lacks it.
    t.model.insertRows(2, 1);
    t.start = t.image();
    LogCapture log;
    const HxMidiDataList_t file = namedPresets(1, "FILE", 2);
    const auto mime = urlMime({writeFile(dir, QStringLiteral("f.syx"), file)});

    EXPECT_FALSE(t.model.canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, t.preset(0, 0)));
    EXPECT_FALSE(t.model.dropMimeData(mime.get(), Qt::CopyAction, -1, -1, t.preset(0, 0)));
    // The empty row cannot take the file's presets, and the refusal must leave the tree unchanged.
    EXPECT_FALSE(t.model.dropMimeData(mime.get(), Qt::CopyAction, -1, -1, t.collection(2)));
    EXPECT_TRUE(log.has(QStringLiteral("childCount < position: 0 < -1")));
    EXPECT_EQ(t.image(), t.start);

    ASSERT_TRUE(t.model.dropMimeData(mime.get(), Qt::CopyAction, -1, -1, t.collection(0)));
    EXPECT_EQ(t.presetsOf(0), t.drevon + file);
    // Between rows: at that row.
    ASSERT_TRUE(t.model.dropMimeData(mime.get(), Qt::CopyAction, 1, 0, t.collection(0)));
    // Dropped at row 1 of the collection, the file's two presets take places 1 and 2 and push the
    // rest down.
    EXPECT_EQ(t.presetsOf(0).mid(1, 2), file);
    EXPECT_TRUE(t.undoneToStart());
}

TEST(CollectionEdits, ASwapInsideTheTreeExchangesEveryPairAndLosesNone)
{
    StartingTree t;
    // The drag starts with a press on a preset and carries three of them.
    std::unique_ptr<QMimeData> drag(
        t.model.mimeData({t.preset(0, 0), t.preset(0, 1), t.preset(0, 3)}));
    // Tells the model where the drag began, which marks the drops below as moves inside the tree.
    // They exchange presets instead of copying them.
    t.model.setPressIndex(t.preset(0, 0));

    // Onto the Kelvane collection: another pedal, refused.
    LogCapture log;
    EXPECT_FALSE(t.model.dropMimeData(drag.get(), Qt::CopyAction, -1, -1, t.preset(1, 0)));
    EXPECT_EQ(t.image(), t.start);
    // Onto row 1 of the same collection: too few rows from there on.
    EXPECT_FALSE(t.model.dropMimeData(drag.get(), Qt::CopyAction, -1, -1, t.preset(0, 2)));
    // From preset 2 on there are two places for three dragged presets. The swap is refused before
    // any pair is exchanged.
    EXPECT_EQ(t.image(), t.start);

    // A second Drevon collection to swap with.
    const HxMidiDataList_t other = namedPresets(1, "OTHER", 4);
    t.model.addCollection(QStringLiteral("./Other"), other, true);
    // Taken after the second collection is added, so the single undo below has to take back the
    // swap and nothing else.
    const QByteArray before = t.image();
    // The dragged presets 0, 1 and 3 are paired with three consecutive places from the target on,
    // 1, 2 and 3. Each pair changes places, so the gap at Drevon 2 stays where it was.
    ASSERT_TRUE(t.model.dropMimeData(drag.get(), Qt::CopyAction, -1, -1, t.preset(2, 1)));
    const HxMidiDataList_t d = t.drevon;
    EXPECT_EQ(t.presetsOf(2), HxMidiDataList_t({other.at(0), d.at(0), d.at(1), d.at(3)}));
    EXPECT_EQ(t.presetsOf(0), HxMidiDataList_t({other.at(1), other.at(2), d.at(2), other.at(3)}));
    EXPECT_EQ(t.stack.text(t.stack.count() - 1), QStringLiteral("Swap 3 Presets"));
    t.stack.undo();
    EXPECT_EQ(t.image(), before);

    // Within one collection, overlapping: every preset is still there once.
    std::unique_ptr<QMimeData> two(t.model.mimeData({t.preset(0, 0), t.preset(0, 1)}));
    // Pairs are exchanged one after the other: 0 with 1 gives 1, 0, 2, 3, and then place 1 with
    // place 2 gives 1, 2, 0, 3. Copying the dragged presets over the targets would lose one here.
    ASSERT_TRUE(t.model.dropMimeData(two.get(), Qt::CopyAction, -1, -1, t.preset(0, 1)));
    HxMidiDataList_t after = t.presetsOf(0);
    EXPECT_EQ(after, HxMidiDataList_t({d.at(1), d.at(2), d.at(0), d.at(3)}));
    t.stack.undo();
    EXPECT_EQ(t.image(), before);
    // Data made by mimeData() names a folder on disk. It is removed while the objects still exist,
    // because the path is read from them.
    for (QMimeData* m : {drag.get(), two.get()}) {
        QDir(qobject_cast<HxFileSource*>(m)->folder()).removeRecursively();
    }
}

TEST(CollectionEdits, LinksNeedTheImportAndWaitForIt)
{
    StartingTree t;
    const auto mime = urlMime({QUrl(QStringLiteral("https://www.presetforum.example/x/y.syx"))});
    LogCapture log;
    // Without an import function a web link is refused, both while hovering and on the drop.
    EXPECT_FALSE(t.model.canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_FALSE(t.model.dropMimeData(mime.get(), Qt::CopyAction, -1, -1, QModelIndex()));

    const HxMidiDataList_t served = namedPresets(3, "WEB", 2);
    QString askedFor;
    bool busyMeanwhile = false;
    // The import runs inside dropMimeData, so what it records can be checked as soon as the drop
    // returns.
    t.model.setLinkImport([&](const QMimeData* data, const QString& site) {
        askedFor = site;
        // While the import runs the model must report itself busy and turn down a further drop,
        // even of data it would otherwise take.
        busyMeanwhile = t.model.isDownloadBusy() &&
                        !t.model.canDropMimeData(data, Qt::CopyAction, -1, -1, QModelIndex());
        // One piece holds two presets in a row and must be split into both; the other holds none
        // and must add nothing.
        return HxMidiDataList_t({HxMidiData(served.at(0).bytes() + served.at(1).bytes()),
                                 HxMidiData(QByteArray("not presets"))});
    });
    EXPECT_TRUE(t.model.canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    ASSERT_TRUE(t.model.dropMimeData(mime.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    // The site passed on is the host without its www prefix and its ending, and it also gives the
    // new collection its name.
    EXPECT_EQ(askedFor, QStringLiteral("presetforum"));
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(t.model.isDownloadBusy());
    EXPECT_EQ(t.names().mid(2), QStringList({QStringLiteral("presetforum 1")}));
    EXPECT_EQ(t.presetsOf(2), served);
    EXPECT_TRUE(t.undoneToStart());
}

// This model has no undo stack attached, so the drop and the removal must take effect at once by
// the model's own hand.
TEST(CollectionEdits, WithoutAReceiverTheModelRunsItsCommands)
{
    HxProjTreeModel model(treeHeaders(), QString());
    const auto mime = streamMime(namedPresets(1, "SOLO", 2));
    ASSERT_TRUE(model.dropMimeData(mime.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 2);
    model.postRemoveCommand(0, 1, QModelIndex());
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(CollectionEdits, ARecordCutShortIsNamedInTheDropsOutcome)
{
    QTemporaryDir dir;
    const HxMidiDataList_t whole = namedPresets(3, "WHOLE", 2);
    // The first 100 bytes of a preset, appended after two whole ones so that the readable part
    // comes first.
    const QByteArray cut = namedPresets(3, "CUT", 1).first().bytes().left(100);
    QByteArray bytes;
    for (const HxMidiData& md : whole) {
        bytes += md.bytes();
    }
    bytes += cut;
    const QString path = dir.filePath(QStringLiteral("cut.syx"));
    {
        // The block closes the file, so its bytes are written out before a drop reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    struct Case
    {
        const char* what;
        std::unique_ptr<QMimeData> mime;
        // How the notice names the source: the path for a local file, the site for a link.
        QString named;
    } cases[] = {
        {"a file", urlMime({QUrl::fromLocalFile(path)}), path},
        {"a link", urlMime({QUrl(QStringLiteral("https://presets.example/cut.syx"))}),
         QStringLiteral("presets")},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartingTree t;
        // Gives the link case the same bytes the file holds, so both ways in must lead to the same
        // presets and the same notice.
        t.model.setLinkImport([&bytes](const QMimeData*, const QString&) {
            return HxMidiDataList_t{HxMidiData(bytes)};
        });
        // Set up before the hover check, so a notice sent while merely asking would raise the
        // count above 1.
        QSignalSpy notices(&t.model, &HxProjTreeModel::dropNotice);
        LogCapture log;
        // The drag's own reads of the file make no outcome; the drop does, once.
        EXPECT_TRUE(t.model.canDropMimeData(c.mime.get(), Qt::CopyAction, -1, -1, QModelIndex()));
        ASSERT_TRUE(t.model.dropMimeData(c.mime.get(), Qt::CopyAction, -1, -1, QModelIndex()));
        // The cut end does not spoil the drop: the two whole presets before it are kept.
        EXPECT_EQ(t.presetsOf(2), whole);
        ASSERT_EQ(notices.count(), 1);
        // The first argument of the first signal sent, which is the list of notes for the whole
        // drop.
        const QStringList notes = notices.first().first().toStringList();
        ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
        EXPECT_EQ(
            notes.first(),
            QStringLiteral("Ignored the last 100 bytes of %1: too few for a preset").arg(c.named));
    }
    // A whole file makes no outcome.
    StartingTree t;
    // A spy on a fresh tree, so the notices of the cases above cannot be counted here.
    QSignalSpy notices(&t.model, &HxProjTreeModel::dropNotice);
    const auto mime = urlMime({writeFile(dir, QStringLiteral("whole.syx"), whole)});
    ASSERT_TRUE(t.model.dropMimeData(mime.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(notices.count(), 0);
}
