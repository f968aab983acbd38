// A pedal's editor closed, as the removal of a silent pedal closes it, while
// one of its operations waits in a dialog, a menu or an event pass: the
// operation stops and says why, and nothing touches the deleted editor. And
// an editor deleted with the window after what it shows is gone.
#include "app/HUD.h"
#include "app/HxDataFolders.h"
#include "app/HxDockWidget.h"
#include "app/HxMdiEditor.h"
#include "app/MdiMainWindow.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "cmn/qt/qcmn/HxTableView.h"
#include "connection/HxBatch.h"
#include "panel/HxMultiDev.h"
#include "resources/HxPresetBanks.h"
#include "resources/KavriResources.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/EditorTestSupport.h"
#include "tests/app/ModalScript.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {

const bool builtInImagesRegistered = (initKavriResources(), true);

struct EditorClosedInLoop : ::testing::Test
{
    AppTestFolders folders;
    WorkingFolder working{true};
    MdiMainWindow window;
    // A connected Drevon as a scan reports it; its editor is filled from the bank.
    const HxDeviceConnection drevon = editorConnection(1, true);
    QPointer<HxMdiEditor> editor;
    QList<HxMidiData> sent;
    LogCapture log;

    void SetUp() override
    {
        initPresetBankResources();
        // Nothing is read from a pedal that is not there.
        window.setPresetReadDelay(24 * 3600 * 1000);
        showStarted(window);
        editor = window.createDeviceEditor(drevon);
        ASSERT_TRUE(editor);
        ASSERT_TRUE(editor->presetModel()->loadPresetFile(
            QStringLiteral(":/res/presets/drevon_up_1v43.syx")));
        QObject::connect(editor, &HxMdiEditor::dataOut,
                         [this](quint32, const HxMidiData& md) { sent << md; });
    }

    // The removal of the pedal, delivered as the device manager delivers it:
    // a queued call, run by whatever event loop runs next.
    void closeFromTheNextLoop()
    {
        QMetaObject::invokeMethod(
            &window, [this] { window.closeDeviceByEsn(drevon); }, Qt::QueuedConnection);
    }

    // Closes the editor from inside a dialog's loop, then answers the dialog
    // once the editor is gone.
    std::function<void(QWidget*)> closeThen(std::function<void(QWidget*)> answer)
    {
        return [this, answer](QWidget* modal) {
            window.closeDeviceByEsn(drevon);
            QPointer<QWidget> guarded(modal);
            QTimer::singleShot(20, &window, [this, guarded, answer] {
                EXPECT_TRUE(editor.isNull()) << "deleted while the dialog runs";
                if (guarded) {
                    answer(guarded);
                }
            });
        };
    }

    HxPresetDataLocations firstPresets(int n) const
    {
        HxPresetDataLocations locations;
        for (int i = 0; i < n; ++i) {
            const QModelIndex cell = editor->presetModel()->index(0, i);
            locations.indexes << cell;
            locations.presets << editor->presetModel()->presetAtIndex(cell);
        }
        return locations;
    }

    QString hudText() const { return window.hud()->message(); }
};

} // namespace

TEST_F(EditorClosedInLoop, TheExportStopsWritesNothingAndSaysWhy)
{
    const HxPresetDataLocations selected = firstPresets(3);
    closeFromTheNextLoop();
    window.execEditorAction(editor, HxMdiEditorAction::ExportPresets, selected);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(hudText(), QStringLiteral("EXPORT STOPPED\nThe Drevon editor closed"));
    EXPECT_TRUE(log.has(QStringLiteral("Export stopped: the Drevon editor closed")));
    // As a cancelled export: the folder stays, and nothing is in it.
    const QString exports =
        HxDataFolders::current().userData + QStringLiteral("/GUI Exports/Drevon");
    for (const QString& sub : QDir(exports).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        EXPECT_TRUE(QDir(exports + QLatin1Char('/') + sub).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(EditorClosedInLoop, AContextMenuChoiceMadeAfterTheEditorClosedIsDropped)
{
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    editor->tableView()->selectionModel()->select(editor->presetModel()->index(0, 0),
                                                  QItemSelectionModel::ClearAndSelect);
    int handled = 0;
    QObject::connect(editor, &HxMdiEditor::execAction, [&handled] { ++handled; });

    // The menu is up: the pedal goes, then the user picks Copy.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [this, &look] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            return;
        }
        look.stop();
        window.closeDeviceByEsn(drevon);
        QPointer<QMenu> guarded(menu);
        QTimer::singleShot(20, &window, [this, guarded] {
            EXPECT_TRUE(editor.isNull()) << "deleted while the menu runs";
            if (!guarded) {
                return;
            }
            for (QAction* action : guarded->actions()) {
                if (action->text() == QStringLiteral("Copy")) {
                    guarded->setActiveAction(action);
                }
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(guarded, &enter);
        });
    });
    look.start();
    editor->ShowContextMenu(QPoint(5, 5));

    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    EXPECT_TRUE(log.has(QStringLiteral("Context menu choice Copy dropped")));
}

TEST_F(EditorClosedInLoop, ARestoreChosenAfterTheEditorClosedRestoresNothing)
{
    const QString backup = QDir(editor->backupFolder()).filePath("Drevon_20170314_093005.syx");
    ASSERT_TRUE(QDir().mkpath(editor->backupFolder()));
    ASSERT_TRUE(editor->writeBackupFile(backup, editor->presetModel()->allPresets()));
    window.setActiveEditor(editor);

    ModalScript script;
    script.dialog<QInputDialog>(closeThen([](QWidget* modal) {
        auto* dialog = static_cast<QInputDialog*>(modal);
        dialog->setTextValue(QStringLiteral("2017/03/14 09:30:05"));
        dialog->accept();
    }));
    window.deviceRestoreAction_triggered();

    EXPECT_TRUE(script.done());
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(hudText(), QStringLiteral("RESTORE STOPPED\nThe Drevon editor closed"));
}

TEST_F(EditorClosedInLoop, ANameTransformAnsweredAfterTheEditorClosedChangesNothing)
{
    for (const HxMdiEditorAction action :
         {HxMdiEditorAction::SuffixNames, HxMdiEditorAction::SequenceNames}) {
        SCOPED_TRACE(int(action));
        if (!editor) {
            editor = window.createDeviceEditor(drevon);
            ASSERT_TRUE(editor);
            ASSERT_TRUE(editor->presetModel()->loadPresetFile(
                QStringLiteral(":/res/presets/drevon_up_1v43.syx")));
        }
        const int collections = window.collectionModel()->rowCount();
        ModalScript script;
        script.dialog<QInputDialog>(closeThen([](QWidget* modal) {
            auto* dialog = static_cast<QInputDialog*>(modal);
            dialog->setTextValue(QStringLiteral("B"));
            dialog->accept();
        }));
        window.execEditorAction(editor, action, firstPresets(2));

        EXPECT_TRUE(script.done());
        EXPECT_TRUE(editor.isNull());
        EXPECT_EQ(hudText(), QStringLiteral("RENAME STOPPED\nThe Drevon editor closed"));
        // The editor closed without changes, so it left no collection behind.
        EXPECT_EQ(window.collectionModel()->rowCount(), collections);
    }
}

TEST_F(EditorClosedInLoop, FindThePedalStopsAtTheFrameWhoseEventsClosedTheEditor)
{
    closeFromTheNextLoop();
    editor->idPanelAndHardware();

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    // The first frame went out; the events after it closed the editor.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first().toHexString(' ').startsWith(QStringLiteral("F0 00 01 55 12 01 24")));
    EXPECT_TRUE(log.has(QStringLiteral("Find the pedal stopped")));
}

TEST_F(EditorClosedInLoop, AReadWhoseEventsCloseTheEditorStopsAtTheSecondPreset)
{
    const HxMidiDataList_t bank = editor->presetModel()->allPresets();
    editor->readAllPresets();
    editor->batchResponce(HxMidiDataList_t{
        makeBatchStatusMsg(HxBatchOps::FetchProgress, HxBatchStatus::InProgress), bank.at(0)});
    ASSERT_EQ(editor->presetModel()->allPresets().size(), 1);
    const QModelIndex focused = editor->presetModel()->focusedIndex();
    // The second preset selects the first cell after letting events run.
    closeFromTheNextLoop();
    editor->batchResponce(HxMidiDataList_t{
        makeBatchStatusMsg(HxBatchOps::FetchProgress, HxBatchStatus::InProgress), bank.at(1)});

    // Closing, and deleted at the next event pass; nothing was selected meanwhile.
    EXPECT_EQ(editor->presetModel()->focusedIndex(), focused);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(log.has(QStringLiteral("Preset read stopped: the editor closed")));
}

// Posts the removal of the pedal once its new editor hands its side panel
// to the details dock, the last step before its creation lets events run.
struct RemovalOnceDocked : QObject
{
    MdiMainWindow* window;
    HxDeviceConnection connection;
    bool posted = false;

    RemovalOnceDocked(MdiMainWindow* w, const HxDeviceConnection& c) : window(w), connection(c)
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* editor = qobject_cast<HxMdiEditor*>(watched);
        if (!posted && event->type() == QEvent::ChildRemoved && editor &&
            editor->connection().id() == connection.id()) {
            posted = true;
            QMetaObject::invokeMethod(
                window, [this] { window->closeDeviceByEsn(connection); }, Qt::QueuedConnection);
        }
        return false;
    }
};

TEST_F(EditorClosedInLoop, AnEditorClosedByTheEventsOfItsOwnCreationIsNotHandedBack)
{
    // A second pedal's editor lets events run at its end, to focus the scene.
    const HxDeviceConnection ostrel = editorConnection(3, true);
    RemovalOnceDocked removal(&window, ostrel);
    EXPECT_EQ(window.createDeviceEditor(ostrel), nullptr);
    EXPECT_TRUE(removal.posted);
    EXPECT_EQ(window.editors().size(), 1);
    EXPECT_FALSE(editor.isNull());
}

// As when the window goes without closing first: the details dock, made
// before any editor, is deleted with the side panel it shows before the
// editor, whose undo stack then reports its edits as dropped.
TEST(EditorDeletedWithTheWindow, AnEditedEditorWhoseSidePanelIsDockedGoesQuietly)
{
    AppTestFolders folders;
    WorkingFolder working{true};
    initPresetBankResources();
    auto window = std::make_unique<MdiMainWindow>();
    window->createOfflineDevice(1, 0, 0x12, "0999");
    ASSERT_EQ(window->editors().size(), 1);
    QPointer<HxMdiEditor> editor = window->editors().first();
    ASSERT_EQ(window->deviceDetailsDock()->widget(), editor->sidePanel());
    renamePresetInTable(*editor, 5, QStringLiteral("UNSAVED"));
    ASSERT_FALSE(editor->undoStack()->isClean());

    window.reset();
    EXPECT_TRUE(editor.isNull());
}
