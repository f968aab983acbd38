// The collection file as the main window keeps it: saved soon after every
// change and at once for an Auto Save (a killed program loses nothing), Auto
// Save collections never removed, the one the full tree has no room for in a
// file of its own, the warnings of a load, a default copy that is whole or
// absent, and the tree's steps on Edit > Undo.
#include "app/HxLastPathSetting.h"
#include "app/MdiMainWindow.h"
#include "cmn/qt/qcmn/HxCollectionFile.h"
#include "cmn/qt/qcmn/HxPresetDataLocations.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "cmn/qt/qcmn/HxProjTreeView.h"
#include "devices/HxPresetDescription.h"
#include "resources/KavriResources.h"

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QStatusBar>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUrl>

#include <csignal>
#include <sys/resource.h>

namespace {

// Starts real main windows on a collection file and compares three views of it: the window's tree,
// the file as a separate model loads it, and the notices shown. Presets and file images are built
// here by small helpers, so expected contents are known without asking the window. Tests that need
// a file of their own first let one window start and end, then take its file away, write theirs
// and start the window under test, which loads it. Auto Saves enter through the window's editor
// action, except in the kill test, where a child process makes the change.
const bool builtInImagesRegistered = (initKavriResources(), true);

// Matches the whole text exactly, including any mnemonic ampersand, and gives null when no action
// has it.
QAction* actionNamed(const QWidget& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Each preset is the default one, renamed and numbered by its position (P0, P1, ...), so a
// comparison of two lists also catches lost or reordered presets.
HxMidiDataList_t presetsOf(int product, int count)
{
    const HxPresetDescription desc(product, 0x12);
    HxMidiDataList_t presets;
    for (int i = 0; i < count; ++i) {
        presets << desc.withPresetNumber(
            desc.renamePreset(desc.defaultPreset(), QStringLiteral("P%1").arg(i)), i);
    }
    return presets;
}

// One collection entry as the file lays it out.
void writeEntry(QDataStream& out, const QString& key, const HxMidiDataList_t& presets)
{
    // The cast fixes the count at four bytes in the stream, whatever integer type size() returns.
    out << key << quint32(presets.size());
    for (const HxMidiData& md : presets) {
        // Streamed as a byte array, so a length goes ahead of the bytes; a .syx file, written
        // further down with plain write(), has no such length.
        out << md.bytes();
    }
}

QStringList namesOf(const HxProjTreeModel& model)
{
    QStringList names;
    for (int i = 0; i < model.rowCount(); ++i) {
        names << model.data(model.index(i, 0)).toString();
    }
    return names;
}

// GoogleTest builds a new fixture for each test. The folders are declared first, so they are there
// before the working folder is set up and are destroyed after it.
struct Collections : ::testing::Test
{
    AppTestFolders folders;
    WorkingFolder working{true};

    // A first start sets the data folders the collection file's path is made
    // of; the file it leaves is taken away again.
    void startOnceWithoutACollectionFile()
    {
        {
            // The inner scope ends this window before its file is removed, so it cannot write the
            // file again afterwards.
            MdiMainWindow first;
        }
        // Also proves that a first start leaves a file. A failed ASSERT here returns from this
        // helper, not from the test that called it.
        ASSERT_TRUE(QFile::remove(collectionPath()));
    }

    // Looked up anew on each call, because the setting's value depends on the data folders that a
    // window's start sets.
    QString collectionPath() const
    {
        return HxLastPathSetting(QStringLiteral("collections"), QStringLiteral("vlmcol")).value();
    }

    // The tree the collection file holds now, as a fresh load reads it.
    std::unique_ptr<HxProjTreeModel> onDisk() const
    {
        auto model = std::make_unique<HxProjTreeModel>(
            QStringList{QStringLiteral("a"), QStringLiteral("b")}, QString());
        // Null when the file does not load, which lets a caller poll while the save is still to
        // come.
        return model->loadProject(collectionPath()) ? std::move(model) : nullptr;
    }

    // Runs pending events first, so that a box whose showing was put off can appear. Hidden boxes
    // are skipped: one that was closed may still be a child of the window and must not count
    // again.
    QStringList notices(const MdiMainWindow& window) const
    {
        QCoreApplication::processEvents();
        QStringList texts;
        for (const QMessageBox* box :
             window.findChildren<QMessageBox*>(QStringLiteral("collectionNotice"))) {
            if (box->isVisible()) {
                texts << box->text();
            }
        }
        return texts;
    }
};

} // namespace

// A change, the save's short wait (none for an Auto Save), kill -9, a new
// start: the change is there.
TEST_F(Collections, AChangeIsOnDiskSoonAfterAndSurvivesAKill)
{
    struct Case
    {
        const char* mode;
        // False means the child is killed as soon as it reports its change, so the file must
        // already hold it by then.
        bool waitForTheSave;
    } cases[] = {{"edit", true}, {"autosave", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both cases need this clean start: the first leaves four collections behind, and a fourth
        // one added to the three defaults is what each case counts.
        startOnceWithoutACollectionFile();
        // The child reads the settings from disk, so values still held in this process must be
        // written out before it starts.
        QSettings().sync();
        QProcess child;
        child.setWorkingDirectory(QDir::currentPath());
        // The child's errors go to the test's own output, while its standard output stays readable
        // here for the line it reports with.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Goes up two levels from the settings file: root/Organization/App.conf gives
        // root/Organization, then root.
        const QString settingsRoot = QFileInfo(QFileInfo(QSettings().fileName()).path()).path();
        child.start(
            QStringLiteral(KAVRI_COLLECTION_CHILD),
            {settingsRoot, QCoreApplication::applicationName(), QString::fromLatin1(c.mode)});
        ASSERT_TRUE(child.waitForStarted(appTestTimeoutMs()));
        ASSERT_TRUE(processEventsUntil([&] { return child.canReadLine(); }))
            << "the child never made its change";
        EXPECT_EQ(child.readLine().trimmed(), QByteArray("changed"));
        if (c.waitForTheSave) {
            EXPECT_TRUE(processEventsUntil([&] {
                const auto model = onDisk();
                return model && model->rowCount() == 4;
            })) << "the change never reached the file";
        }
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(appTestTimeoutMs()));
        // Confirms that the signal ended the child. A normal exit could have saved on the way out
        // and hidden a missing save.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        MdiMainWindow again;
        const HxProjTreeModel* model = again.collectionModel();
        ASSERT_EQ(model->rowCount(), 4);
        const QModelIndex added = model->index(3, 0);
        if (QLatin1String(c.mode) == QLatin1String("edit")) {
            EXPECT_TRUE(model->data(added).toString().startsWith(QStringLiteral("New Collection")));
        } else {
            EXPECT_EQ(model->data(added).toString(), QStringLiteral("Auto Save"));
            const HxMidiDataList_t kept = model->collectionPresets(model->nodeAt(added));
            ASSERT_EQ(kept.size(), 200);
            EXPECT_EQ(HxPresetDescription(1, 0x12).presetName(kept.at(5)),
                      QStringLiteral("UNSAVED"));
        }
    }
}

// An Auto Save holds edits that are nowhere else: however many there are,
// none is ever taken away to make room.
TEST_F(Collections, AutoSavesGoToTheFileAtOnceAndNoneIsEverRemoved)
{
    MdiMainWindow window;
    HxProjTreeModel* model = window.collectionModel();
    // Takes the path of an editor handing over its unsaved presets; only the presets are filled
    // in, the indexes stay empty.
    const auto handOver = [&](int product, int count) {
        HxPresetDataLocations locations;
        locations.presets = presetsOf(product, count);
        window.execEditorAction(window.collectionTree(), HxMdiEditorAction::SaveChangedPresets,
                                locations);
    };
    // This one takes the plain name "Auto Save", so the first pass of the loop below (i = 0) makes
    // "Auto Save (2)" and the last (i = 13) "Auto Save (15)".
    handOver(3, 300);
    constexpr int drevonAutoSaves = 14;
    for (int i = 0; i < drevonAutoSaves; ++i) {
        handOver(1, 200);
        // On disk before anything else runs (a load sorts them by name).
        const auto saved = onDisk();
        ASSERT_TRUE(saved);
        QStringList inTree = namesOf(*model);
        QStringList inFile = namesOf(*saved);
        inTree.sort();
        inFile.sort();
        // Joined into one std::string so that a failure prints readable names.
        EXPECT_EQ(inFile.join(',').toStdString(), inTree.join(',').toStdString()) << i;
        const QString message = window.statusBar()->currentMessage();
        EXPECT_TRUE(message.contains(QStringLiteral("\"Auto Save (%1)\"").arg(i + 2)))
            << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("Removed"))) << message.toStdString();
    }
    QStringList expected = {QStringLiteral("Drevon Factory Presets"),
                            QStringLiteral("Kelvane Factory Presets"),
                            QStringLiteral("Ostrel Factory Presets"), QStringLiteral("Auto Save")};
    for (int n = 2; n <= drevonAutoSaves + 1; ++n) {
        expected << QStringLiteral("Auto Save (%1)").arg(n);
    }
    EXPECT_EQ(namesOf(*model).join(',').toStdString(), expected.join(',').toStdString());
    // The oldest of each pedal still holds what it was handed.
    EXPECT_EQ(model->collectionPresets(model->nodeAt(model->index(3, 0))), presetsOf(3, 300));
    EXPECT_EQ(model->collectionPresets(model->nodeAt(model->index(4, 0))), presetsOf(1, 200));
    // Puts a limit on raising drevonAutoSaves: the test's own load has to stay below the share at
    // which the window starts to warn.
    EXPECT_LT(HxCollectionFile::boundShare(model->usage()), MdiMainWindow::collectionWarningShare);
}

TEST_F(Collections, ALoadSaysWhatItLeftOutAndWarnsWellBeforeABound)
{
    startOnceWithoutACollectionFile();
    const HxMidiDataList_t one = presetsOf(2, 1);
    HxMidiData foreign = presetsOf(1, 1).first();
    // The one byte changed in an otherwise valid preset, so nothing else about it can be what the
    // load objects to.
    foreign[5] = 0x21;
    struct Case
    {
        const char* what;
        std::function<void(QDataStream&)> collections;
        // Part of the text expected in the single notice, or null when no notice may appear.
        const char* notice;
    } cases[] = {
        {"a few collections",
         [&](QDataStream& out) {
             out << quint32(1);
             writeEntry(out, QStringLiteral("./a"), one);
         },
         nullptr},
        {"a pedal this program does not know",
         [&](QDataStream& out) {
             out << quint32(2);
             writeEntry(out, QStringLiteral("./mine"), one);
             // The notice names the collection without the "./" that its key has in the file.
             writeEntry(out, QStringLiteral("./Future"), {foreign});
         },
         "\"Future\" holds presets of a pedal this program does not know"},
        {"over half the collections a file may hold",
         [&](QDataStream& out) {
             // Just over half: with a bound of 1000 this would be 501 collections, or 50.1%, told
             // as 50%.
             const int n = int(HxCollectionFile::maxCollections) / 2 + 1;
             out << quint32(n);
             // Written in the reverse of the order a load sorts into. Padding to five digits makes
             // text order follow number order, as in 00009 before 00010.
             for (int i = n - 1; i >= 0; --i) {
                 writeEntry(out, QStringLiteral("./%1").arg(i, 5, 10, QLatin1Char('0')), one);
             }
         },
         "take 50% of what a collection file may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray image;
        QDataStream out(&image, QIODevice::WriteOnly);
        // The fields ahead of the collections, the same for each case; the case itself then writes
        // the count and that many entries.
        out << quint32(0x67000155) << qint32(2) << QStringLiteral("1")
            << QStringLiteral("ProjectName") << quint32(0);
        c.collections(out);
        QFile file(collectionPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(image);
        // Closing flushes the buffered bytes, which must be in the file before the window below
        // loads it.
        file.close();

        MdiMainWindow window;
        const QStringList shown = notices(window);
        if (!c.notice) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().contains(QString::fromLatin1(c.notice)))
            << shown.first().toStdString();
    }
}

// A copy cut short, here by a limit on file sizes, leaves no file behind to
// be refused at every later start.
TEST_F(Collections, TheDefaultCollectionIsCopiedWholeOrNotAtAll)
{
    startOnceWithoutACollectionFile();
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the copy has to handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Lowers the soft limit alone, since a lowered hard limit could not be raised again without
    // privileges. The default collection must be larger than these 65536 bytes for its copy to
    // fail.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    {
        MdiMainWindow window;
        // The window also ends inside this scope, while the limit still holds, so closing it is
        // covered by the check for a left-over file.
        EXPECT_EQ(window.collectionModel()->rowCount(), 0);
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(QFile::exists(collectionPath()));

    MdiMainWindow again;
    // With no cut file in the way, the next start copies the three default collections in full.
    EXPECT_EQ(again.collectionModel()->rowCount(), 3);
}

TEST_F(Collections, TheTreesStepsAreOnEditUndoWhileItHasTheFocus)
{
    MdiMainWindow window;
    showStarted(window);
    HxProjTreeView* tree = window.collectionTree();
    HxProjTreeModel* model = window.collectionModel();
    tree->setFocus();
    // The active undo stack depends on the focus, which arrives through events, so wait for it
    // before the menus are updated.
    ASSERT_TRUE(processEventsUntil([&] { return tree->hasFocus(); }));
    window.updateMenus();
    EXPECT_EQ(window.undoGroup()->activeStack(), tree->undoStack());

    QAction* undo = nullptr;
    QAction* redo = nullptr;
    for (QAction* action : window.findChildren<QAction*>()) {
        // Found by shortcut, because the text of an undo action can change with the step it names.
        if (action->shortcut() == QKeySequence(QKeySequence::Undo)) {
            undo = action;
        } else if (action->shortcut() == QKeySequence(QKeySequence::Redo)) {
            redo = action;
        }
    }
    ASSERT_TRUE(undo && redo);
    tree->selectionModel()->select(model->index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Delivered synchronously, so the row is already gone when the next line reads the tree.
    QCoreApplication::sendEvent(tree, &del);
    ASSERT_EQ(namesOf(*model), QStringList({QStringLiteral("Drevon Factory Presets"),
                                            QStringLiteral("Ostrel Factory Presets")}));
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(model->rowCount(), 3);
    // Undo must bring the collection back to its old row with its 200 presets, not just its name.
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 200);
    redo->trigger();
    EXPECT_EQ(model->rowCount(), 2);

    // A change outside the steps leaves their rows untrue: they go.
    actionNamed(window, QStringLiteral("Kelvane Collection"))->trigger();
    // The stack is emptied, rather than given one more step, and with nothing left on the active
    // stack Undo is disabled.
    EXPECT_EQ(tree->undoStack()->count(), 0);
    EXPECT_FALSE(undo->isEnabled());
    window.close();
}

TEST_F(Collections, ADropsOutcomeSaysWhatOfItsFilesWasLeftOut)
{
    MdiMainWindow window;
    const HxMidiDataList_t whole = presetsOf(3, 2);
    const QString path = folders.path(QStringLiteral("cut.syx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const HxMidiData& md : whole) {
        file.write(md.bytes());
    }
    // A third preset cut to 100 bytes. The two whole ones before it must still make a collection,
    // the fourth row, so the drop succeeds and just the remainder is reported.
    file.write(whole.first().bytes().left(100));
    file.close();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    ASSERT_TRUE(
        window.collectionModel()->dropMimeData(&mime, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(window.collectionModel()->rowCount(), 4);
    EXPECT_EQ(window.statusBar()->currentMessage(),
              QStringLiteral("Ignored the last 100 bytes of %1: too few for a preset").arg(path));
}

TEST_F(Collections, AnAutoSaveTheFullTreeHasNoRoomForGoesToAFileOfItsOwn)
{
    startOnceWithoutACollectionFile();
    {
        HxProjTreeModel full({QStringLiteral("a"), QStringLiteral("b")}, QString());
        QByteArray image;
        QDataStream out(&image, QIODevice::WriteOnly);
        // Announces as many collections as a file may hold, and the loop below writes exactly that
        // many, so one more cannot fit.
        out << quint32(0x67000155) << qint32(2) << QStringLiteral("1")
            << QStringLiteral("ProjectName") << quint32(0) << HxCollectionFile::maxCollections;
        const HxMidiDataList_t one = presetsOf(2, 1);
        for (int i = int(HxCollectionFile::maxCollections) - 1; i >= 0; --i) {
            writeEntry(out, QStringLiteral("./%1").arg(i, 5, 10, QLatin1Char('0')), one);
        }
        ASSERT_TRUE(full.loadProjectData(image));
        ASSERT_TRUE(full.saveProject(collectionPath()));
    }
    MdiMainWindow window;
    // Called for the events it runs: the notice of the nearly full load must be showing before it
    // is closed, or it would be counted with the Auto Save's notice below.
    notices(window);
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        box->close();
    }
    HxPresetDataLocations locations;
    locations.presets = presetsOf(1, 200);
    window.execEditorAction(window.collectionTree(), HxMdiEditorAction::SaveChangedPresets,
                            locations);
    // The count stays at the bound: the Auto Save was not added to the tree.
    EXPECT_EQ(window.collectionModel()->rowCount(), int(HxCollectionFile::maxCollections));
    const QStringList shown = notices(window);
    ASSERT_EQ(shown.size(), 1);
    const QString prefix = QStringLiteral("this Auto Save was written to ");
    ASSERT_TRUE(shown.first().contains(prefix)) << shown.first().toStdString();
    // Cuts the path out of the notice: "... written to /x/a.syx instead." gives "/x/a.syx". This
    // relies on the notice ending in exactly " instead.", so a change to its wording must be made
    // here too.
    QString path = shown.first().mid(shown.first().indexOf(prefix) + prefix.size());
    path.chop(QStringLiteral(" instead.").size());
    // The notice shows the path with the platform's separators, while QFile works with forward
    // slashes.
    QFile file(QDir::fromNativeSeparators(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    // The file of its own is the presets' bytes end to end, with no header and no lengths between
    // them.
    QByteArray expected;
    for (const HxMidiData& md : locations.presets) {
        expected += md.bytes();
    }
    EXPECT_EQ(file.readAll(), expected);
}
