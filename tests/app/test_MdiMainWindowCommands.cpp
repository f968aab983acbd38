// The main window's actions, menus and enable rules, its own commands, the
// collection dock with its files, and the close of the window.
#include "app/HxDataFolders.h"
#include "app/HxDockWidget.h"
#include "app/HxLastPathSetting.h"
#include "app/HxMenuRules.h"
#include "app/HxPreferenceDialog.h"
#include "app/HxQuitOnSignal.h"
#include "app/HxSplashScreen.h"
#include "app/MdiMainWindow.h"
#include "cmn/qt/qcmn/HxMdiEditorBase.h"
#include "cmn/qt/qcmn/HxPresetStream.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "cmn/qt/qcmn/HxProjTreeView.h"
#include "devices/HxPresetDescription.h"
#include "diagnostics/HxLogDialog.h"
#include "panel/HxGraphicsView.h"
#include "resources/KavriResources.h"

#include "app/HUD.h"
#include "panel/HxDevItem.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/EditorTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUrl>
#include <QtTest/QTest>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// The comma operator drops whatever initKavriResources() returns and yields true, so the call can
// sit in a namespace-scope initialiser. It therefore runs during static initialisation, before a
// test body builds a window or compares the default collection with its resource.
const bool builtInImagesRegistered = (initKavriResources(), true);

// Answers every modal window that opens with the given function, and keeps
// the texts of the message boxes it answered.
struct ModalAnswerer
{
    // Called with the modal window while that window's own event loop runs. It has to end the
    // window, or the call that opened it does not return to the test.
    std::function<void(QWidget*)> answer;
    // One entry per message box answered, so the tests read its size as the number of times the
    // user was asked. Dialogs that are not message boxes leave no entry here.
    QStringList texts;
    // The window already being answered. As a QPointer it turns null when that window is
    // destroyed, so a later window allocated at the same address is not mistaken for it.
    QPointer<QWidget> answering;
    QTimer timer;

    // The polling timer is what reaches a modal window at all: the test is blocked in the call
    // that opened it, but the nested event loop of that window still delivers timeouts. Destroying
    // the object ends the timer, so its scope decides which windows get this answer.
    explicit ModalAnswerer(std::function<void(QWidget*)> how) : answer(std::move(how))
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // A dialog may be registered as modal before it is on screen. It is left for a later
            // tick, so that the answer meets a window that is fully up.
            if (!modal || !modal->isVisible()) {
                return;
            }
            // The window stays open until its queued answer has run, and a tick may fall in
            // between. Without this check such a tick would record the text twice and queue a
            // second answer.
            if (modal == answering) {
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts.append(box->text());
            }
            // Answered from the event loop, not from this tick: an answer may
            // open another modal window, which this timer then answers too.
            answering = modal;
            // The modal window is also the context object of the single shot: if it is destroyed
            // before the event loop gets here, the call is dropped and the answer does not receive
            // a dangling pointer.
            QTimer::singleShot(0, modal, [this, modal] { answer(modal); });
        });
        timer.start();
    }
};

// A message box answered with one of its standard buttons.
std::function<void(QWidget*)> pressButton(QMessageBox::StandardButton button)
{
    return [button](QWidget* modal) {
        // A modal window of another kind is passed over, which is why tests that expect a file,
        // input or preference dialog give ModalAnswerer a function of their own.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // button() returns null when the box does not offer that button. Rejecting the box
            // then still ends its event loop, so the test goes on to a failed check instead of
            // hanging.
            if (QAbstractButton* b = box->button(button)) {
                b->click();
            } else {
                box->reject();
            }
        }
    };
}

// Searches the window's whole object tree, so an action is found whether or not a menu holds it.
// The text must match exactly, mnemonic included ("Ne&xt", not "Next"), and the first match wins.
// Without a match the result is null, which tests that trigger the result directly do not check.
QAction* actionNamed(const QWidget& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// A pedal editor as the Edit actions see it: a selection, a paste check and
// an undo stack, counting the calls.
class StandInContainer : public QWidget, public HxMdiEditorBase
{
public:
    // QWidget is listed before HxMdiEditorBase among the bases, so it is already constructed when
    // the pointer to this object is handed on.
    StandInContainer() : HxMdiEditorBase(this) {}

    void cut() override { ++cuts; }
    void copy() override { ++copies; }
    bool canCut() const override { return false; }
    void paste() override { ++pastes; }
    void pasteInsert() override { ++pasteInserts; }
    void selectAll() override { ++selectAlls; }
    bool isDeviceEditor() const override { return true; }
    bool hasSelection() override { return selection; }
    // Accepts the program's own preset format and nothing else, null included. The paste rules can
    // thus be tried with foreign data on the clipboard.
    bool acceptsMimeData(const QMimeData* mime) override
    {
        return mime && mime->hasFormat(HxPresetStream::mimeType);
    }
    void changePresets(const HxPresetDataLocations&) override {}
    QUndoStack* undoStack() override { return &stack; }
    HxMidiDataList_t presets() override { return {HxPresetDescription(1, 0x12).defaultPreset()}; }
    HxPresetDescription presetDescription() override { return HxPresetDescription(1, 0x12); }
    int containerKind() const override { return 0; }

    // A plain flag that tells no one when it changes. A test that flips it has to call
    // updateMenus() before it looks at the actions.
    bool selection = false;
    int cuts = 0;
    int copies = 0;
    int pastes = 0;
    int pasteInserts = 0;
    int selectAlls = 0;
    QUndoStack stack;
};

// Holds one default preset, written through the same stream format the window's paste check looks
// for. The caller owns the result until it gives it to the clipboard, which takes ownership in
// setMimeData().
QMimeData* presetClipboardData()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    HxPresetStream::write(out, HxPresetDescription(1, 0x12).defaultPreset(), QPoint(0, 0));
    auto* mime = new QMimeData;
    mime->setData(HxPresetStream::mimeType, bytes);
    return mime;
}

// Googletest builds a fresh fixture for each test, and its members exist before the test body
// starts and go after it ends. A window made in the body therefore lives entirely within the
// lifetime of these folders.
struct Commands : ::testing::Test
{
    AppTestFolders folders;
    WorkingFolder working{true};

    QString collectionPath() const
    {
        // Read from the settings at each call, so the answer changes once a window has opened
        // another collection file. A test that still needs the earlier file afterwards keeps the
        // returned string, as the open test does with its variable first.
        return HxLastPathSetting(QStringLiteral("collections"), QStringLiteral("vlmcol")).value();
    }
};

// One menu entry as the user sees it: text, shortcut, check state; "-" is a
// separator, "> " a submenu.
QStringList menuEntries(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        // Separators go first because they carry neither a submenu nor a useful text. The submenu
        // branch calls this function again and puts a prefix before each line it gets back, so
        // "Offline Drevon | Ctrl+D" comes out as ">   Offline Drevon | Ctrl+D", and a deeper level
        // would gain the prefix once more.
        if (action->isSeparator()) {
            entries << QStringLiteral("-");
        } else if (action->menu()) {
            entries << QStringLiteral("> ") + action->text();
            for (const QString& sub : menuEntries(action->menu())) {
                entries << QStringLiteral(">   ") + sub;
            }
        } else {
            // The bar is written even when there is no shortcut, so such an entry reads "Firmware
            // Update | " with nothing after the space. PortableText keeps the key names
            // independent of the platform and of the language of the interface.
            QString entry = action->text() + QStringLiteral(" | ") +
                            action->shortcut().toString(QKeySequence::PortableText);
            // The third part appears for checkable actions alone: a shown dock gives "Preset
            // Collections | Ctrl+1 | [x]", while "Exit" stops after its shortcut.
            if (action->isCheckable()) {
                entry += action->isChecked() ? QStringLiteral(" | [x]") : QStringLiteral(" | [ ]");
            }
            entries << entry;
        }
    }
    return entries;
}

QStringList menuBarEntries(const QMainWindow& window)
{
    QStringList entries;
    // Walks the bar in the order the user sees. A menu gives its title line and then its entries,
    // a separator between menus gives "# -", and an action that is neither is passed over.
    for (const QAction* action : window.menuBar()->actions()) {
        if (action->menu()) {
            entries << QStringLiteral("# ") + action->text();
            entries << menuEntries(action->menu());
        } else if (action->isSeparator()) {
            entries << QStringLiteral("# -");
        }
    }
    return entries;
}

// Standard keys differ between platforms, so the expected list asks Qt for them instead of
// spelling them out. Where a platform binds nothing, this gives an empty string, just as the
// action's shortcut does, and the comparison still holds.
QString portable(QKeySequence::StandardKey key)
{
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

} // namespace

// The bar is flattened into one line per entry and compared as a single joined string. An added,
// moved or renamed entry then shows up in place, among its neighbours, in the failure output.
TEST_F(Commands, TheMenuBarAsTheUserSeesIt)
{
    MdiMainWindow window;
    const QStringList expected = {
        QStringLiteral("# &File"),
        QStringLiteral("-"),
        QStringLiteral("Exit | ") + portable(QKeySequence::Quit),
        QStringLiteral("# &Edit"),
        QStringLiteral("Undo | ") + portable(QKeySequence::Undo),
        QStringLiteral("Redo | ") + portable(QKeySequence::Redo),
        QStringLiteral("-"),
        QStringLiteral("Select All | ") + portable(QKeySequence::SelectAll),
        QStringLiteral("Cut | ") + portable(QKeySequence::Cut),
        QStringLiteral("Copy | ") + portable(QKeySequence::Copy),
        QStringLiteral("Paste | ") + portable(QKeySequence::Paste),
        QStringLiteral("Paste Insert | Ctrl+Shift+V"),
        QStringLiteral("-"),
        QStringLiteral("Preferences | Ctrl+,"),
        QStringLiteral("# &View"),
        QStringLiteral("Preset Collections | Ctrl+1 | [x]"),
        QStringLiteral("Device Details | Ctrl+2 | [x]"),
        QStringLiteral("# -"),
        QStringLiteral("# &Device"),
        QStringLiteral("Detect Devices | "),
        QStringLiteral("-"),
        QStringLiteral("Backup Presets | "),
        QStringLiteral("Restore Presets... | "),
        QStringLiteral("Show Backups | "),
        QStringLiteral("-"),
        QStringLiteral("> New &Offline Device"),
        QStringLiteral(">   Offline Drevon | Ctrl+D"),
        QStringLiteral(">   Offline Kelvane | Ctrl+K"),
        QStringLiteral(">   Offline Ostrel | Ctrl+R"),
        QStringLiteral("-"),
        QStringLiteral("Firmware Update | "),
        QStringLiteral("-"),
        QStringLiteral("# &Window"),
        QStringLiteral("Close | ") + portable(QKeySequence::Close),
        QStringLiteral("-"),
        QStringLiteral("Maximum | 1"),
        QStringLiteral("Arrange Horizontally | 2"),
        QStringLiteral("Cycle Arrangement | 3"),
        QStringLiteral("-"),
        QStringLiteral("Ne&xt | ") + portable(QKeySequence::NextChild),
        QStringLiteral("Pre&vious | Ctrl+Shift+Tab"),
        QStringLiteral("# -"),
        QStringLiteral("# &Help"),
        QStringLiteral("&About | "),
    };
    // The undo group names its actions after the active stack's next step;
    // with no stack they read "Undo" and "Redo" in Qt's own words.
    EXPECT_EQ(menuBarEntries(window).join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());

    // Opening the Window menu twice rebuilds it, never doubles it.
    QMenu* windowMenu = window.menuBar()->actions().at(5)->menu();
    // Position 5 counts the bar's separator as well: File 0, Edit 1, View 2, separator 3, Device
    // 4, Window 5.
    ASSERT_NE(windowMenu, nullptr);
    // Emitting the signal by hand runs what is connected to it without popping the menu up, which
    // would need a user to close it.
    emit windowMenu->aboutToShow();
    emit windowMenu->aboutToShow();
    // Close, a separator, the three arrangements, a separator, then next and previous: 1 + 1 + 3 +
    // 1 + 2 = 8. Entries appended on each opening would give a larger number.
    EXPECT_EQ(windowMenu->actions().size(), 8);
    EXPECT_EQ(qApp->property("testmode").toBool(), false);
    EXPECT_FALSE(window.isTestMode());

    // An action without a text is one of the separators, never an empty entry.
    for (const QAction* action : window.findChildren<QAction*>()) {
        EXPECT_TRUE(!action->text().isEmpty() || action->isSeparator());
    }
}

namespace {

// The window shown and active, as after the splash has gone: keys reach its shortcuts.
bool showActive(MdiMainWindow& window)
{
    showStarted(window);
    // This function is also called again in the middle of a test, when the splash may already be
    // gone, hence the check.
    if (window.splash()) {
        window.splash()->close();
    }
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // Activation is confirmed through the event loop because a window system may grant it late.
    // The result goes back to the caller, which asserts on it: keys sent to an inactive window
    // would not reach its shortcuts, and the failure would look like a wrong key.
    return processEventsUntil([&] { return QApplication::activeWindow() == &window; });
}

} // namespace

TEST_F(Commands, TheShortcutsOfTheActionsInNoMenuFireFromTheWindow)
{
    MdiMainWindow window;
    ASSERT_TRUE(showActive(window));
    // Open and Save As ask for a file: turned away.
    ModalAnswerer answerer([](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    });
    HxProjTreeModel* model = window.collectionModel();
    // Taken before the chords run, so the later checks count the collections this test added and
    // do not depend on how many a first start brings.
    const int rowsBefore = model->rowCount();
    const struct
    {
        // The order of the rows matters. The three chords stand before Save Project, so the file
        // written by that row already holds the new collections; with Save earlier, the file
        // checked below would hold fewer.
        const char* action;
        QKeySequence key;
    } cases[] = {
        {"Drevon Collection", QKeySequence(QStringLiteral("Ctrl+N, D"))},
        {"Kelvane Collection", QKeySequence(QStringLiteral("Ctrl+N, K"))},
        {"Ostrel Collection", QKeySequence(QStringLiteral("Ctrl+N, R"))},
        {"Open Project...", QKeySequence(QKeySequence::Open)},
        {"Save Project", QKeySequence(QKeySequence::Save)},
        {"Save Project As...", QKeySequence(QKeySequence::SaveAs)},
        {"Save 1", QKeySequence(QStringLiteral("F5"))},
        {"Save 2", QKeySequence(QStringLiteral("F6"))},
        {"Save 3", QKeySequence(QStringLiteral("F7"))},
        {"Save 4", QKeySequence(QStringLiteral("F8"))},
        {"Restore 1", QKeySequence(QStringLiteral("Ctrl+Shift+1"))},
        {"Restore 2", QKeySequence(QStringLiteral("Ctrl+Shift+2"))},
        {"Restore 3", QKeySequence(QStringLiteral("Ctrl+Shift+3"))},
        {"Restore 4", QKeySequence(QStringLiteral("Ctrl+Shift+4"))},
    };
    for (const auto& c : cases) {
        QAction* action = actionNamed(window, QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr) << c.action;
        EXPECT_EQ(action->shortcut(), c.key) << c.action;
        if (c.key.isEmpty()) {
            continue; // a standard key this platform gives no sequence
        }
        // A file dialog that came and went leaves no window active.
        ASSERT_TRUE(showActive(window));
        // The spy is created after the window has been made active again, so it counts this one
        // key sequence and nothing that happened on the way there.
        QSignalSpy fired(action, &QAction::triggered);
        // A chord such as "Ctrl+N, D" is sent as two strokes in a row, and the action fires after
        // the second. A count of 1 also rules out two actions sharing the sequence, since Qt
        // triggers neither of them then.
        QTest::keySequence(&window, c.key);
        EXPECT_EQ(fired.count(), 1) << c.action;
    }
    // The three chords made their collections, and Ctrl+S saved them.
    EXPECT_EQ(model->rowCount(), rowsBefore + 3);
    // A second model reads the file back from disk, so the check does not rest on the window's own
    // model. The column titles are mere fillers here and in the tests below.
    HxProjTreeModel saved({QStringLiteral("a"), QStringLiteral("b")}, QString());
    ASSERT_TRUE(saved.loadProject(collectionPath()));
    EXPECT_EQ(saved.rowCount(), rowsBefore + 3);
    EXPECT_FALSE(model->isModified());
    // Those without a shortcut are the window's too, for a shortcut given later.
    for (const char* text : {"Insert Row", "Remove Row", "Clear Undo"}) {
        // An action that sits in no menu can get its shortcut through the window's own action
        // list, so membership there is what counts. If the name were not found, the null pointer
        // would not be in the list and the check would fail.
        EXPECT_TRUE(window.actions().contains(actionNamed(window, QString::fromLatin1(text))))
            << text;
    }
    window.close();
}

TEST_F(Commands, TestModeAddsTheTestingMenu)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString marker = desktop + QStringLiteral("/Velmari_Testing");
    // True when this test created the folder itself. A marker that was there before is used as it
    // is and survives the test.
    const bool made = !QDir(marker).exists() && QDir().mkpath(marker);
    // The display name belongs to the whole application and gains a suffix in test mode, so it is
    // kept here and put back at the end for the tests that follow.
    const QString displayName = QGuiApplication::applicationDisplayName();
    {
        // The inner scope ends the window before the marker, the property and the display name are
        // restored, so nothing of it still runs while they change.
        MdiMainWindow window;
        EXPECT_TRUE(qApp->property("testmode").toBool());
        EXPECT_TRUE(window.isTestMode());
        const QStringList entries = menuBarEntries(window);
        const int at = entries.indexOf(QStringLiteral("# &Testing"));
        ASSERT_GE(at, 0);
        // Takes the eight entries that should follow the menu's title. The next check, that entry
        // at + 9 is already the Help title, shows that there is no ninth.
        EXPECT_EQ(entries.mid(at + 1, 8).join(QLatin1Char('\n')),
                  QStringList({QStringLiteral("Diagnostics | Alt+L | [ ]"), QStringLiteral("-"),
                               QStringLiteral("ImageCacheInfo | "),
                               QStringLiteral("Toggle Antialiasing | "),
                               QStringLiteral("Toggle ZoomPan (Shift-Ctrl-<mouse>) | "),
                               // Ctrl+S stays Save Project's.
                               QStringLiteral("New Cycle Alignment | "),
                               QStringLiteral("Resize Preset Tree Columns | "),
                               QStringLiteral("Search Preset Table | ")})
                      .join(QLatin1Char('\n')));
        EXPECT_EQ(entries.at(at + 9), QStringLiteral("# &Help"));
        EXPECT_TRUE(QGuiApplication::applicationDisplayName().endsWith(QStringLiteral(" -test-")))
            << QGuiApplication::applicationDisplayName().toStdString();

        // Alt+L shows the log viewer and hides it again, one press each.
        ASSERT_TRUE(showActive(window));
        QTest::keyClick(&window, Qt::Key_L, Qt::AltModifier);
        ASSERT_NE(window.logDialog(), nullptr);
        EXPECT_TRUE(window.logDialog()->isVisible());
        // The log dialog may have taken the activation when it appeared, and the second Alt+L has
        // to reach the main window again.
        ASSERT_TRUE(showActive(window));
        QTest::keyClick(&window, Qt::Key_L, Qt::AltModifier);
        EXPECT_FALSE(window.logDialog()->isVisible());
        // A second action holding Ctrl+S would make the shortcut ambiguous, and Qt then triggers
        // neither. One trigger here shows that the testing menu left the key to Save Project.
        QSignalSpy saved(actionNamed(window, QStringLiteral("Save Project")), &QAction::triggered);
        QTest::keySequence(&window, QKeySequence(QKeySequence::Save));
        EXPECT_EQ(saved.count(), 1);

        // Right after start the cache limit reads 1024MB.
        ModalAnswerer answerer(pressButton(QMessageBox::Close));
        // The trigger returns after the box has been closed, so the answerer must exist beforehand
        // and its texts can be read right after this line.
        actionNamed(window, QStringLiteral("ImageCacheInfo"))->trigger();
        ASSERT_EQ(answerer.texts.size(), 1);
        EXPECT_TRUE(answerer.texts.first().contains(QStringLiteral("Size 1024MB")))
            << answerer.texts.first().toStdString();

        // The first use keeps zoom and pan on, the second turns it off.
        QAction* zoom = actionNamed(window, QStringLiteral("Toggle ZoomPan (Shift-Ctrl-<mouse>)"));
        zoom->trigger();
        EXPECT_TRUE(window.zoomAndPanEnabled());
        zoom->trigger();
        EXPECT_FALSE(window.zoomAndPanEnabled());

        // The first use turns the view's smoothing off, the second on again.
        QAction* smoothing = actionNamed(window, QStringLiteral("Toggle Antialiasing"));
        // The values are the states expected after each use. Both render hints are checked at each
        // step, because the one action has to switch them together.
        for (bool on : {false, true}) {
            smoothing->trigger();
            EXPECT_EQ(window.view()->renderHints().testFlag(QPainter::Antialiasing), on);
            EXPECT_EQ(window.view()->renderHints().testFlag(QPainter::SmoothPixmapTransform), on);
        }

        // The carousel turns one step backwards.
        HxMultiDevCtrl* ctrl = window.deviceCtrl();
        ASSERT_NE(ctrl->createDevice(editorConnection(1, false), QStringLiteral("1")), nullptr);
        const double start = ctrl->index();
        actionNamed(window, QStringLiteral("New Cycle Alignment"))->trigger();
        // The index is a floating-point position and is read again on each turn of the event loop
        // until it lands one below where it started, so the test does not depend on how long the
        // turn takes.
        EXPECT_TRUE(processEventsUntil([&] { return qFuzzyCompare(ctrl->index(), start - 1); }))
            << ctrl->index();
    }
    // Cleaning up comes after the window's scope. The property is application-wide like the
    // display name, and TheMenuBarAsTheUserSeesIt expects it to be off.
    if (made) {
        QDir(marker).removeRecursively();
    }
    qApp->setProperty("testmode", false);
    QGuiApplication::setApplicationDisplayName(displayName);
}

// A plain TEST without the fixture: menuStates() is a function of its inputs, so each situation
// can be written down as a row without a window, a focus or a clipboard.
TEST(MenuRules, EnabledActionsPerSituation)
{
    using F = HxFocusSituation;
    struct Case
    {
        const char* name;
        // Read from the rows, the flags after the situation are: presets on the clipboard, a
        // selection, the container can cut, pedals in the scene. For example {F::OfflineEditor,
        // false, false, false, true} is an offline editor with nothing to paste and nothing
        // selected, while the scene holds a pedal.
        HxMenuInputs in;
        // An editor's paste needs both a selection and presets on the clipboard, whereas the
        // tree's paste is on without a selection. The arrangements follow the scene's pedals in
        // each situation, even with nothing focused.
        HxMenuStates out;
    };
    // Fields of out: firmware, backup, restore, cut, copy, paste, paste insert,
    // select all, undo and redo, arrangements, window navigation.
    const Case cases[] = {
        {"nothing",
         {F::Nothing, true, true, true, false},
         {false, false, false, false, false, false, false, false, false, false, false}},
        {"nothing, pedals in the scene",
         {F::Nothing, false, false, false, true},
         {false, false, false, false, false, false, false, false, false, true, false}},
        {"offline editor, selection and presets to paste",
         {F::OfflineEditor, true, true, false, true},
         {false, true, true, false, true, true, true, true, true, true, true}},
        {"offline editor, nothing selected",
         {F::OfflineEditor, false, false, false, true},
         {false, true, true, false, false, false, false, true, true, true, true}},
        // A read or write runs: copying is harmless, every edit is refused.
        {"busy editor",
         {F::BusyEditor, true, true, false, true},
         {false, false, false, false, true, false, false, true, false, true, true}},
        {"idle editor",
         {F::IdleEditor, false, true, false, true},
         {true, true, true, false, true, false, false, true, true, true, true}},
        {"idle editor, presets to paste",
         {F::IdleEditor, true, true, false, true},
         {true, true, true, false, true, true, true, true, true, true, true}},
        {"tree with a selection",
         {F::CollectionTree, true, true, true, false},
         {false, false, false, true, true, true, true, false, false, false, false}},
        {"tree without a selection",
         {F::CollectionTree, true, false, true, false},
         {false, false, false, false, false, true, true, false, false, false, false}},
        // An editor never cuts, whatever it says of itself.
        {"editor that could cut",
         {F::IdleEditor, false, true, true, false},
         {true, true, true, false, true, false, false, true, true, false, true}},
    };
    for (const Case& c : cases) {
        // The states are compared as a whole, so one wrong field fails the row. The output names
        // the row but not the field.
        EXPECT_TRUE(menuStates(c.in) == c.out) << c.name;
    }
}

TEST_F(Commands, TheEditActionsFollowTheFocusedContainer)
{
    MdiMainWindow window;
    showStarted(window);
    QAction* cut = actionNamed(window, QStringLiteral("Cut"));
    QAction* copy = actionNamed(window, QStringLiteral("Copy"));
    QAction* paste = actionNamed(window, QStringLiteral("Paste"));
    QAction* selectAll = actionNamed(window, QStringLiteral("Select All"));
    QAction* backup = actionNamed(window, QStringLiteral("Backup Presets"));
    QAction* close = actionNamed(window, QStringLiteral("Close"));
    ASSERT_TRUE(cut && copy && paste && selectAll && backup && close);
    // A window with no active editor, no pedal and no focus in the tree offers none of these,
    // which makes every later "enabled" in this test the effect of a step taken here.
    EXPECT_FALSE(cut->isEnabled() || copy->isEnabled() || paste->isEnabled() ||
                 selectAll->isEnabled() || backup->isEnabled() || close->isEnabled());

    // An editor with nothing selected: no copy, and no paste even with presets
    // on the clipboard; select all and backup are there.
    StandInContainer editor;
    // The presets are on the clipboard before the editor becomes active, so it is the missing
    // selection that keeps paste off in the next checks. The clipboard now owns the data.
    QApplication::clipboard()->setMimeData(presetClipboardData());
    window.setActiveEditor(&editor);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_TRUE(selectAll->isEnabled());
    EXPECT_TRUE(backup->isEnabled());
    EXPECT_TRUE(close->isEnabled());
    EXPECT_EQ(window.undoGroup()->activeStack(), &editor.stack);

    editor.selection = true;
    // Needed because the flag was changed without a signal. From here copy and paste are on
    // together, as the same selection allows both.
    window.updateMenus();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_FALSE(cut->isEnabled());
    // Only preset data of another format: paste stays off.
    auto* other = new QMimeData;
    other->setData(QStringLiteral("application/x-other-presets"), QByteArray("x"));
    QApplication::clipboard()->setMimeData(other);
    // No updateMenus() stands between the new clipboard content and this check. Paste was on a
    // moment ago, so the window has to follow the clipboard by itself for this to hold.
    EXPECT_FALSE(paste->isEnabled());

    copy->trigger();
    actionNamed(window, QStringLiteral("Paste Insert"))->trigger();
    selectAll->trigger();
    EXPECT_EQ(editor.copies, 1);
    EXPECT_EQ(editor.pasteInserts, 1);
    EXPECT_EQ(editor.selectAlls, 1);

    // Clear Undo marks the active stack clean.
    editor.stack.push(new QUndoCommand(QStringLiteral("step")));
    ASSERT_FALSE(editor.stack.isClean());
    actionNamed(window, QStringLiteral("Clear Undo"))->trigger();
    EXPECT_TRUE(editor.stack.isClean());

    // The tree takes the focus: its rules, and the Edit actions go to it.
    window.setActiveEditor(nullptr);
    HxProjTreeView* tree = window.collectionTree();
    tree->setFocus();
    // Focus arrives through the event loop and needs an active window. The rules for the tree
    // depend on it, so the test stops here if it does not come.
    ASSERT_TRUE(processEventsUntil([&] { return tree->hasFocus(); }));
    window.updateMenus();
    EXPECT_EQ(window.undoGroup()->activeStack(), tree->undoStack());
    EXPECT_FALSE(selectAll->isEnabled());
    EXPECT_FALSE(copy->isEnabled());
    tree->setCurrentIndex(window.collectionModel()->index(0, 0));
    // Making an index current and selecting it are separate things, and the rules ask for a
    // selection. The whole row is selected, and the actions are then expected to follow without a
    // call to updateMenus().
    tree->selectionModel()->select(window.collectionModel()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(cut->isEnabled());
    copy->trigger();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->formats().isEmpty());
    EXPECT_EQ(editor.copies, 1);
    window.close();
}

TEST_F(Commands, ViewTogglesShowAndHideTheDocks)
{
    MdiMainWindow window;
    showStarted(window);
    struct Case
    {
        const char* action;
        HxDockWidget* dock;
    } cases[] = {{"Preset Collections", window.collectionsDock()},
                 {"Device Details", window.deviceDetailsDock()}};
    for (const Case& c : cases) {
        QAction* action = actionNamed(window, QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr) << c.action;
        EXPECT_TRUE(action->isChecked()) << c.action;
        action->trigger();
        // isVisible() is false for a child of a hidden window, so this check and the one after it
        // mean something because showStarted() has shown the window first.
        EXPECT_FALSE(c.dock->isVisible()) << c.action;
        action->trigger();
        EXPECT_TRUE(c.dock->isVisible()) << c.action;
        // The dock's own close button clears the check.
        c.dock->close();
        // The check mark has to follow the dock in this direction too; otherwise the next use of
        // the action would try to hide a dock that is already gone.
        EXPECT_FALSE(action->isChecked()) << c.action;
    }
    window.close();
}

// Receives the URLs the desktop services are asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by name through the meta-object system, as setUrlHandler() receives the string
    // "open". It therefore has to remain a slot that takes a QUrl, and the class needs Q_OBJECT
    // and the .moc include at the end of the file.
    void open(const QUrl& url) { urls.append(url); }
};

TEST_F(Commands, ShowBackupsOpensTheBackupFolderAndPreferencesRunModally)
{
    MdiMainWindow window;
    UrlCatcher catcher;
    // While this handler is set, a request to open a folder ends in the catcher and no file
    // manager appears.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    actionNamed(window, QStringLiteral("Show Backups"))->trigger();
    // The handler is global and points to a local object, so it is removed before the first
    // ASSERT, which could leave the function early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first(), QUrl::fromLocalFile(HxDataFolders::current().backup));

    bool sawDialog = false;
    // Starts as the wrong answer. If the dialog did not appear, this check would fail along with
    // sawDialog and could not pass unnoticed.
    bool contextHelp = true;
    ModalAnswerer answerer([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<HxPreferenceDialog*>(modal)) {
            sawDialog = true;
            contextHelp = dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint);
            dialog->reject();
        }
    });
    // The dialog is modal, so the trigger returns after the lambda has rejected it. The flags are
    // set by then, and the dialog should already be destroyed as well.
    actionNamed(window, QStringLiteral("Preferences"))->trigger();
    EXPECT_TRUE(sawDialog);
    EXPECT_FALSE(contextHelp);
    EXPECT_TRUE(window.findChildren<HxPreferenceDialog*>().isEmpty()) << "destroyed on close";
}

TEST_F(Commands, AFirstStartWritesTheDefaultCollectionAndShowsItCollapsed)
{
    // A first start means that no collection file exists yet. If one were left over, the window
    // would load it and the checks below would prove nothing.
    ASSERT_FALSE(QFile::exists(collectionPath()));
    MdiMainWindow window;
    // The constructor alone has to write the file; the window is not shown in this test.
    ASSERT_TRUE(QFile::exists(collectionPath()));
    QFile written(collectionPath());
    QFile resource(QStringLiteral(":/res/collection_file/default.vlmproj"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly) && resource.open(QIODevice::ReadOnly));
    // Compared byte for byte, so the file has to be a plain copy of the resource and not the
    // result of loading and saving it again.
    EXPECT_EQ(written.readAll(), resource.readAll());

    HxProjTreeModel* model = window.collectionModel();
    ASSERT_EQ(model->rowCount(), 3);
    const int presetCounts[] = {200, 200, 300};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model->rowCount(model->index(row, 0)), presetCounts[row]) << row;
        EXPECT_FALSE(window.collectionTree()->isExpanded(model->index(row, 0))) << row;
    }
    // Loading the default collections does not count as a change. If it did, a window that was
    // opened and closed untouched would have something to save.
    EXPECT_FALSE(model->isModified());
}

TEST_F(Commands, NewCollectionsRowsAndTheCounter)
{
    MdiMainWindow window;
    HxProjTreeModel* model = window.collectionModel();
    const struct
    {
        const char* action;
        // The number expected in byte 5 of the new preset, and the one HxPresetDescription takes
        // to read that preset's name and checksum.
        int product;
    } cases[] = {{"Drevon Collection", 1}, {"Kelvane Collection", 2}, {"Ostrel Collection", 3}};
    for (const auto& c : cases) {
        // Taken anew for each case, because the tree grows from 3 to 6 rows over the loop. A new
        // collection is expected at the end, so its row equals this count.
        const int before = model->rowCount();
        actionNamed(window, QString::fromLatin1(c.action))->trigger();
        ASSERT_EQ(model->rowCount(), before + 1) << c.action;
        const QModelIndex added = model->index(before, 0);
        EXPECT_TRUE(model->data(added).toString().startsWith(QStringLiteral("New Collection")));
        const HxMidiDataList_t presets = model->collectionPresets(model->nodeAt(added));
        ASSERT_EQ(presets.size(), 1) << c.action;
        EXPECT_EQ(presets.first()[5], c.product);
        const HxPresetDescription desc(c.product, 0x12);
        EXPECT_EQ(desc.presetName(presets.first()), QStringLiteral("New Preset"));
        // withChecksum() gives the preset with its checksum worked out. Equality with the input
        // means that the stored checksum was already right.
        EXPECT_TRUE(desc.withChecksum(presets.first()) == presets.first()) << c.action;
    }

    // Remove Row leaves the first preset and the collections alone; Insert Row
    // after a preset at row 2 adds row 3 reading "[No data]".
    HxProjTreeView* tree = window.collectionTree();
    const QModelIndex drevon = model->index(0, 0);
    // The row commands act on the current index, so each step below sets it first. This one is the
    // first preset of the first collection, which Remove Row has to refuse.
    tree->setCurrentIndex(model->index(0, 0, drevon));
    actionNamed(window, QStringLiteral("Remove Row"))->trigger();
    EXPECT_EQ(model->rowCount(drevon), 200);
    tree->setCurrentIndex(drevon);
    actionNamed(window, QStringLiteral("Remove Row"))->trigger();
    // The 3 default collections and the 3 made above; a collection as the current index is not
    // removed either.
    EXPECT_EQ(model->rowCount(), 6);
    tree->setCurrentIndex(model->index(2, 0, drevon));
    actionNamed(window, QStringLiteral("Insert Row"))->trigger();
    // From 200 to 201 presets: the new row lands below the current one, so row 2 leads to row 3.
    // Removing row 1 afterwards brings the count back to 200.
    ASSERT_EQ(model->rowCount(drevon), 201);
    EXPECT_EQ(model->data(model->index(3, 0, drevon)).toString(), QStringLiteral("[No data]"));
    EXPECT_EQ(model->data(model->index(3, 1, drevon)).toString(), QStringLiteral("[No data]"));
    tree->setCurrentIndex(model->index(1, 0, drevon));
    actionNamed(window, QStringLiteral("Remove Row"))->trigger();
    EXPECT_EQ(model->rowCount(drevon), 200);

    // Each call returns the stored number and leaves the next one in the settings: 0, then 1, with
    // 2 stored. The first value is still 0 after the three collections made above, so they took no
    // number from it.
    EXPECT_EQ(MdiMainWindow::nextCounterValue(), 0);
    EXPECT_EQ(MdiMainWindow::nextCounterValue(), 1);
    EXPECT_EQ(QSettings().value(QStringLiteral("BundleTree/BundleNameInt")).toInt(), 2);
}

TEST_F(Commands, OpenProjectAsksBeforeReplacingAChangedTree)
{
    // A second collection file with one collection in it.
    ASSERT_TRUE(QDir().mkpath(folders.path(QStringLiteral("user"))));
    const QString other = folders.path(QStringLiteral("user/other.vlmcol"));
    {
        HxProjTreeModel model({QStringLiteral("a"), QStringLiteral("b")}, QString());
        // One collection against the default's three, so the row count alone tells which file the
        // tree shows.
        model.addCollection(QStringLiteral("Only"), {HxPresetDescription(2, 0x12).defaultPreset()},
                            false);
        ASSERT_TRUE(model.saveProject(other));
    }
    // As the open dialog hands the name over, without its extension.
    const QString typed = folders.path(QStringLiteral("user/other"));

    struct Case
    {
        const char* name;
        QMessageBox::StandardButton answer;
        int rowsAfter;         // 4: the changed tree kept; 1: the other file
        bool changeSaved;      // the collection file holds the new collection
        bool pathMovesToOther; // later saves go to the opened file
    } cases[] = {
        {"cancel keeps the changed tree", QMessageBox::Cancel, 4, false, false},
        {"discard replaces it unsaved", QMessageBox::Discard, 1, false, true},
        {"save writes it, then replaces it", QMessageBox::Save, 1, true, true},
    };
    // Each case starts with 3 collections and adds one. Cancel leaves 4 in the tree and 3 in the
    // file. Discard leaves 1 in the tree, from the other file, and 3 in the first file. Save
    // leaves 1 in the tree and 4 in the first file.
    for (const Case& c : cases) {
        // The path setting outlives the window, and the cases that replace the tree move it to the
        // other file. It is set back so that each case starts from the same place.
        HxLastPathSetting(QStringLiteral("collections"), QStringLiteral("vlmcol"))
            .setValue(folders.path(QStringLiteral("user/collections.vlmcol")));
        // Without the file the next window starts as on a first run, with the three default
        // collections, whatever the case before has saved.
        QFile::remove(collectionPath());
        MdiMainWindow window;
        // Kept as a string, because after the open collectionPath() may name the other file while
        // the checks still have to read this one.
        const QString first = collectionPath();
        actionNamed(window, QStringLiteral("Ostrel Collection"))->trigger();
        ASSERT_TRUE(window.collectionModel()->isModified());

        ModalAnswerer answerer(pressButton(c.answer));
        // The name goes in without its extension, yet the path is later compared with the full
        // name of the other file, so the window has to complete it.
        window.openCollectionFile(typed);
        EXPECT_EQ(answerer.texts.size(), 1) << c.name;
        EXPECT_EQ(window.collectionModel()->rowCount(), c.rowsAfter) << c.name;
        HxProjTreeModel saved({QStringLiteral("a"), QStringLiteral("b")}, QString());
        ASSERT_TRUE(saved.loadProject(first)) << c.name;
        EXPECT_EQ(saved.rowCount(), c.changeSaved ? 4 : 3) << c.name;
        EXPECT_EQ(collectionPath(), c.pathMovesToOther ? other : first) << c.name;
    }
}

TEST_F(Commands, SaveProjectAsProposesTheProjectFileAndAddsTheExtension)
{
    MdiMainWindow window;
    QString proposed;
    ModalAnswerer answerer([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // value(0) gives an empty string when nothing is proposed, so the comparison below
            // fails cleanly instead of reading past the end of a list.
            proposed = dialog->selectedFiles().value(0);
            dialog->reject();
        }
    });
    // A save under another name comes first, to show that the proposal does not follow the file
    // saved last.
    window.saveProjectTo(folders.path(QStringLiteral("user/elsewhere.vlmproj")));
    actionNamed(window, QStringLiteral("Save Project As..."))->trigger();
    // The program's name, lower-cased: "kavri_project.vlmproj" in Kavri
    // itself, whatever was saved before.
    EXPECT_EQ(QFileInfo(proposed).fileName(),
              QCoreApplication::applicationName().toLower() + QStringLiteral("_project.vlmproj"));
    EXPECT_EQ(QFileInfo(proposed).path(), HxDataFolders::current().userData);

    const QString typed = folders.path(QStringLiteral("user/mine"));
    // Given without an extension and read back below with ".vlmproj" added. The model loads that
    // project file just as it loads a collection file.
    window.saveProjectTo(typed);
    HxProjTreeModel saved({QStringLiteral("a"), QStringLiteral("b")}, QString());
    ASSERT_TRUE(saved.loadProject(typed + QStringLiteral(".vlmproj")));
    EXPECT_EQ(saved.rowCount(), 3);
}

TEST_F(Commands, ClosingSavesAChangedCollection)
{
    {
        // The scope destroys the first window before the file is read and before a second window
        // starts, as with two runs of the program.
        MdiMainWindow window;
        showStarted(window);
        actionNamed(window, QStringLiteral("Kelvane Collection"))->trigger();
        // close() returns true when the window accepted it. A box asking about the changes would
        // stop the test here, since no answerer is running: a save that works has to go without a
        // question.
        EXPECT_TRUE(window.close());
    }
    HxProjTreeModel saved({QStringLiteral("a"), QStringLiteral("b")}, QString());
    ASSERT_TRUE(saved.loadProject(collectionPath()));
    // Three default collections and the one added.
    EXPECT_EQ(saved.rowCount(), 4);

    // And the next start shows it.
    MdiMainWindow again;
    EXPECT_EQ(again.collectionModel()->rowCount(), 4);
}

TEST_F(Commands, AFailedSaveAtCloseKeepsTheWindowUnlessTheChangesAreGivenUp)
{
    MdiMainWindow window;
    showStarted(window);
    actionNamed(window, QStringLiteral("Drevon Collection"))->trigger();
    // The collection file's place is taken by a folder: it cannot be written.
    const QString path = collectionPath();
    // The file has to go first, because mkpath() cannot make a folder where a file of that name
    // exists.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    {
        ModalAnswerer answerer(pressButton(QMessageBox::Cancel));
        // Cancel at the failed save refuses the close event, which close() reports as false. The
        // changed tree is then still in the window and can be saved elsewhere.
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.isVisible());
        ASSERT_EQ(answerer.texts.size(), 1);
        EXPECT_TRUE(answerer.texts.first().contains(QStringLiteral("could not be saved")));
    }
    {
        // The changes are still unsaved after the refused close, so the second attempt meets the
        // same failure and asks once more. A new answerer starts with an empty list, hence the
        // count of 1.
        ModalAnswerer answerer(pressButton(QMessageBox::Discard));
        EXPECT_TRUE(window.close());
        EXPECT_EQ(answerer.texts.size(), 1);
    }
}

// The editors a close ended are there again when the close is refused; their
// edits are in the collection tree meanwhile.
TEST_F(Commands, AWindowKeptAfterAFailedSaveOpensItsEditorsAgain)
{
    MdiMainWindow window;
    showStarted(window);
    actionNamed(window, QStringLiteral("Offline Drevon"))->trigger();
    actionNamed(window, QStringLiteral("Offline Ostrel"))->trigger();
    ASSERT_EQ(window.editors().size(), 2);
    HxMdiEditor* drevon = nullptr;
    for (HxMdiEditor* editor : window.editors()) {
        // Keeps the match and walks on; the loop does not rely on the order in which the window
        // lists its editors.
        drevon = editor->deviceName() == QLatin1String("Drevon") ? editor : drevon;
    }
    ASSERT_NE(drevon, nullptr);
    // The edit makes this editor the one with something to hand over. The Ostrel editor stays
    // untouched, to show that it adds no collection of its own.
    renamePresetInTable(*drevon, 5, QStringLiteral("KEPT"));
    // Counted before the close, since ending the editors adds to the tree even when the close is
    // refused afterwards.
    const int rows = window.collectionModel()->rowCount();
    const QString path = collectionPath();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));

    {
        ModalAnswerer answerer(pressButton(QMessageBox::Cancel));
        // Closing first ends the editors, which puts the edited table into the tree, and then
        // fails to save that tree. The refusal therefore has to undo the first part by opening the
        // editors again.
        EXPECT_FALSE(window.close());
        ASSERT_EQ(answerer.texts.size(), 1);
    }
    EXPECT_TRUE(window.isVisible());
    QStringList reopened;
    for (HxMdiEditor* editor : window.editors()) {
        reopened << editor->deviceName();
    }
    // Sorted because the order in which the editors come back is no part of what is checked.
    reopened.sort();
    EXPECT_EQ(reopened, QStringList({QStringLiteral("Drevon"), QStringLiteral("Ostrel")}));
    EXPECT_EQ(window.deviceCtrl()->devices().size(), 2);
    // The edit is kept in the tree, not in the editor opened afresh.
    EXPECT_EQ(window.collectionModel()->rowCount(), rows + 1);
    {
        ModalAnswerer answerer(pressButton(QMessageBox::Discard));
        EXPECT_TRUE(window.close());
    }
}

// A quit signal may come with no one to answer a box: the window closes
// without asking, and what the collection file could not take goes to a
// recovery file beside it, named in the log.
TEST_F(Commands, AQuitSignalAsksNothingAndKeepsTheCollectionsInARecoveryFile)
{
    // Has to exist before the signal is raised. With the default handling, SIGTERM would end the
    // whole test process.
    HxQuitOnSignal quitOnSignal;
    MdiMainWindow window;
    showStarted(window);
    actionNamed(window, QStringLiteral("Drevon Collection"))->trigger();
    const QString path = collectionPath();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    const QFileInfo file(path);

    // Started before the signal, so that the line naming the recovery file is among the captured
    // ones.
    const LogCapture log;
    // Here as a safety net: if a box did appear, it would be closed and its text recorded, and the
    // check for empty texts would report it instead of the test hanging.
    ModalAnswerer answerer(pressButton(QMessageBox::Discard));
    ASSERT_EQ(::raise(SIGTERM), 0);
    // The close is awaited through the event loop and not expected by the time raise() returns.
    ASSERT_TRUE(processEventsUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join('|').toStdString();

    // completeBaseName() drops the last extension, so a path ending in "collections.vlmcol" is
    // searched as "collections-recovered-*.vlmcol" in the same folder. The Files filter leaves out
    // the folder that stands in the collection file's place.
    const QStringList recovered = file.absoluteDir().entryList(
        {file.completeBaseName() + QStringLiteral("-recovered-*.vlmcol")}, QDir::Files);
    ASSERT_EQ(recovered.size(), 1);
    const QString recovery = file.absoluteDir().filePath(recovered.first());
    HxProjTreeModel saved({QStringLiteral("a"), QStringLiteral("b")}, QString());
    ASSERT_TRUE(saved.loadProject(recovery));
    EXPECT_EQ(saved.rowCount(), 4);
    bool named = false;
    for (const QString& line : log.texts()) {
        // Collects over all captured lines, since it does not matter which of them names the file
        // or what else was logged.
        named = named || line.contains(recovery);
    }
    EXPECT_TRUE(named) << recovery.toStdString();
}

namespace {

// Where the main window keeps the editor's backups.
QString backupFolderOf(const HxMdiEditor* editor)
{
    // One folder per product name and serial, under the application's data folder. The tests both
    // look for files here and put prepared backups in.
    return makePath(HxDataFolders::current().appData, editor->deviceName(), editor->esnString());
}

// Panels activate only in an active scene, as under a focused window.
void activateScene(MdiMainWindow& window)
{
    // The event goes straight to the scene, so it counts as active at once without a focused
    // window. This has to come before focusDevice() or a panel change that the test wants to see.
    // sendEvent() does not take ownership, so a local event will do.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window.scene(), &activate);
}

// The table's cell of preset number n (two presets per row on a Drevon).
QModelIndex cellOf(const EditorUnderTest& e, int n)
{
    // Counts along the rows: preset 0 is row 0, column 0; preset 1 is row 0, column 1; preset 5 is
    // row 2, column 1.
    return e.model()->index(n / 2, n % 2);
}

} // namespace

TEST_F(Commands, TheEnableRulesFollowTheActiveEditorsState)
{
    MdiMainWindow window;
    EditorUnderTest offline(editorConnection(1, false));
    EditorUnderTest busy(editorConnection(2, true));
    EditorUnderTest idle(editorConnection(3, true));
    // A read the pedal has not answered yet keeps the editor busy.
    busy.editor->readAllPresets();
    // The read action being off is how a busy editor is recognised here. These two checks make
    // sure that the cases below really start from one busy and one idle editor.
    ASSERT_FALSE(busy.editor->readAction()->isEnabled());
    ASSERT_TRUE(idle.editor->readAction()->isEnabled());

    // The loop collects the enabled texts in this order, and lists compare element by element, so
    // the expected lists below have to keep the same order.
    const QStringList watched = {QStringLiteral("Firmware Update"),
                                 QStringLiteral("Backup Presets"),
                                 QStringLiteral("Restore Presets..."),
                                 QStringLiteral("Select All"),
                                 QStringLiteral("Close"),
                                 QStringLiteral("Ne&xt"),
                                 QStringLiteral("Pre&vious")};
    struct Case
    {
        const char* name;
        HxMdiEditor* editor;
        QStringList enabled;
    } cases[] = {
        {"no editor", nullptr, {}},
        {"offline editor",
         offline.editor,
         {QStringLiteral("Backup Presets"), QStringLiteral("Restore Presets..."),
          QStringLiteral("Select All"), QStringLiteral("Close"), QStringLiteral("Ne&xt"),
          QStringLiteral("Pre&vious")}},
        {"online editor, busy",
         busy.editor,
         {QStringLiteral("Select All"), QStringLiteral("Close"), QStringLiteral("Ne&xt"),
          QStringLiteral("Pre&vious")}},
        {"online editor, idle", idle.editor, watched},
    };
    for (const Case& c : cases) {
        window.setActiveEditor(c.editor);
        QStringList enabled;
        for (const QString& text : watched) {
            if (actionNamed(window, text)->isEnabled()) {
                enabled << text;
            }
        }
        EXPECT_EQ(enabled, c.enabled) << c.name;
    }
    // Without a pedal in the scene the arrangements are off, with one on.
    for (const char* text : {"Maximum", "Arrange Horizontally", "Cycle Arrangement"}) {
        EXPECT_FALSE(actionNamed(window, QString::fromLatin1(text))->isEnabled()) << text;
    }
    ASSERT_NE(window.deviceCtrl()->createDevice(editorConnection(1, false), QStringLiteral("1")),
              nullptr);
    // The pedal was created directly through the controller and not by a menu command, so the test
    // asks for the rules to be worked out again.
    window.updateMenus();
    for (const char* text : {"Maximum", "Arrange Horizontally", "Cycle Arrangement"}) {
        EXPECT_TRUE(actionNamed(window, QString::fromLatin1(text))->isEnabled()) << text;
    }
    // The editors are declared after the window and so are destroyed before it. The active one is
    // given up here, while it still exists; the tests below that set such an editor do the same.
    window.setActiveEditor(nullptr);
}

TEST_F(Commands, ABackupIsAnnouncedOnlyWhenItWasWritten)
{
    MdiMainWindow window;
    showStarted(window);
    ASSERT_NE(window.hud(), nullptr);
    EditorUnderTest whole(editorConnection(1, false));
    EditorUnderTest partial(editorConnection(2, false));
    // The model takes a table that is one preset short, but a backup of it would not be whole.
    // That makes it a way to provoke a refusal without touching the disk.
    HxMidiDataList_t fewer = partial.model()->allPresets();
    fewer.removeLast();
    ASSERT_TRUE(partial.model()->setPresets(fewer));

    struct Case
    {
        const char* name;
        HxMdiEditor* editor;
        int files;
        bool failureShown;
    } cases[] = {{"a whole table", whole.editor, 1, false},
                 {"a table one preset short", partial.editor, 0, true}};
    for (const Case& c : cases) {
        // Clears what the case before may have left, so that a failure message found later comes
        // from this backup.
        window.hud()->showMessage(QString(), 0, 0);
        window.setActiveEditor(c.editor);
        actionNamed(window, QStringLiteral("Backup Presets"))->trigger();
        const QStringList files = QDir(backupFolderOf(c.editor)).entryList(QDir::Files);
        EXPECT_EQ(files.size(), c.files) << c.name;
        EXPECT_EQ(window.hud()->message().startsWith(QStringLiteral("BACKUP FAILED")),
                  c.failureShown)
            << c.name << " " << window.hud()->message().toStdString();
        // The status bar names the file, or says it was not written.
        const QString status = window.statusBar()->currentMessage();
        if (c.files == 1) {
            QFile file(QDir(backupFolderOf(c.editor)).filePath(files.first()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // 200 presets of 650 bytes each, with nothing before, between or after them: 130000
            // bytes.
            EXPECT_EQ(file.size(), 200 * 650) << c.name;
            EXPECT_TRUE(status.contains(QDir::toNativeSeparators(file.fileName())))
                << status.toStdString();
        } else {
            // No file means more than an error on screen: the folder was checked above and holds
            // no partial file either.
            EXPECT_TRUE(status.contains(QStringLiteral("not backed up"))) << status.toStdString();
        }
    }
    window.setActiveEditor(nullptr);
    window.close();
}

TEST_F(Commands, RestorePutsAWholeBackupInAsOneStepAndRefusesADamagedOne)
{
    MdiMainWindow window;
    EditorUnderTest e(editorConnection(1, false));
    window.setActiveEditor(e.editor);
    const HxMidiDataList_t original = e.model()->allPresets();

    // A backup of a table with presets 0..9 renamed, then the table put back.
    HxMidiDataList_t renamed = original;
    for (int n = 0; n < 10; ++n) {
        // Works on a copy of each original preset, so the list in original stays as it was and can
        // be compared again after the undo.
        renamed[n] = e.desc().renamePreset(original.at(n), QStringLiteral("BACKED %1").arg(n));
    }
    const QString folder = backupFolderOf(e.editor);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        e.editor->writeBackupFile(folder + QStringLiteral("/Drevon_20170314_093005.syx"), renamed));
    // The same backup cut off in preset 120.
    {
        QFile whole(folder + QStringLiteral("/Drevon_20170314_093005.syx"));
        QFile cut(folder + QStringLiteral("/Drevon_20170315_101010.syx"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
        // 120 * 650 + 300 = 78300 bytes: 120 whole presets and 300 bytes of the next. The warning
        // below therefore has to speak of the first 120 of 200.
        cut.write(whole.read(120 * 650 + 300));
    }

    // The list shows both, newest first, as dates; the choice is restored.
    QStringList offered;
    QString label;
    ModalAnswerer chooser([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QInputDialog*>(modal)) {
            offered = dialog->comboBoxItems();
            label = dialog->labelText();
            // Picks the older entry by its text, so a command that simply took the newest backup
            // would restore the wrong file and fail.
            dialog->setTextValue(QStringLiteral("2017/03/14 09:30:05"));
            dialog->accept();
        }
    });
    // The number is a shift in days: the damaged file is dated today, the whole one yesterday.
    // Both were written moments apart, so without this the order by time would be left to chance.
    for (const auto& file : {qMakePair(QStringLiteral("/Drevon_20170315_101010.syx"), 0),
                             qMakePair(QStringLiteral("/Drevon_20170314_093005.syx"), -1)}) {
        QFile touched(folder + file.first);
        // ReadWrite leaves the content in place, whereas WriteOnly alone would truncate the
        // backup. setFileTime() needs the file to be open.
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        touched.setFileTime(QDateTime::currentDateTime().addDays(file.second),
                            QFileDevice::FileModificationTime);
    }
    actionNamed(window, QStringLiteral("Restore Presets..."))->trigger();
    EXPECT_EQ(offered, QStringList({QStringLiteral("2017/03/15 10:10:10"),
                                    QStringLiteral("2017/03/14 09:30:05")}));
    // Labelled with whose backups they are.
    EXPECT_EQ(label,
              QStringLiteral("Backups of Drevon %1, newest first:").arg(e.editor->esnString()));
    EXPECT_EQ(e.model()->allPresets(), renamed);
    QUndoStack* stack = e.editor->undoStack();
    // Ten presets changed, yet the restore counts as one step, so the single undo below has to
    // bring back the whole table.
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("Restore Drevon_20170314_093005.syx"));
    stack->undo();
    EXPECT_EQ(e.model()->allPresets(), original);

    // The damaged one: nothing changes, and the user is told how far it was whole.
    ModalAnswerer warned(pressButton(QMessageBox::Ok));
    // Called with the file name directly, without the list. The first answerer is still running
    // but handles input dialogs alone, so the message box is left to the second.
    EXPECT_FALSE(window.restoreBackup(e.editor, QStringLiteral("Drevon_20170315_101010.syx")));
    EXPECT_EQ(e.model()->allPresets(), original);
    // The undone restore is still on the stack, so the index is 0. Had the damaged file been
    // applied as a step, it would read 1.
    EXPECT_EQ(stack->index(), 0);
    ASSERT_EQ(warned.texts.size(), 1);
    EXPECT_TRUE(warned.texts.first().contains(QStringLiteral("the first 120 of 200")))
        << warned.texts.first().toStdString();
    window.setActiveEditor(nullptr);
}

TEST_F(Commands, ExportWritesOnePresetAndOnePicturePerPresetUnderSafeNames)
{
    MdiMainWindow window;
    showStarted(window);
    HxMultiDev* panel =
        window.deviceCtrl()->createDevice(editorConnection(1, false), QStringLiteral("1"));
    ASSERT_NE(panel, nullptr);
    // Without an active scene the panel could not become active, and the check two lines on would
    // fail.
    activateScene(window);
    window.deviceCtrl()->focusDevice(panel);
    ASSERT_EQ(window.deviceCtrl()->activeDevice(), panel);
    // Tied to the panel, unlike the editor in the test of the failing export: the pictures are
    // taken of a panel, so there has to be one.
    EditorUnderTest e(editorConnection(1, false), panel);
    window.setActiveEditor(e.editor);

    // Two presets of one name and one whose name would leave the folder.
    HxPresetDataLocations selected;
    const char* names[] = {"MY DELAY", "MY DELAY", "../X"};
    for (int n = 0; n < 3; ++n) {
        // The new names exist in this selection alone, while the table keeps its own. The files
        // therefore have to be named after the presets handed over and not after the table's
        // cells.
        selected.presets << e.desc().renamePreset(e.model()->allPresets().at(n),
                                                  QString::fromLatin1(names[n]));
        selected.indexes << cellOf(e, n);
    }
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    window.execEditorAction(e.editor, HxMdiEditorAction::ExportPresets, selected);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    const QString exports =
        HxDataFolders::current().userData + QStringLiteral("/GUI Exports/Drevon");
    // Each export gets a folder of its own whose name the test does not know in advance, so it is
    // found by listing. There has to be exactly one.
    const QStringList folders = QDir(exports).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    const QDir folder(exports + QLatin1Char('/') + folders.first());
    // Sorted by name, so the dashes come first. Each character that could lead out of the folder
    // becomes a dash, "../X" giving "---X"; the space becomes an underscore; and the second preset
    // of the same name gets "_2".
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("---X.jpg"), QStringLiteral("---X.syx"),
                           QStringLiteral("MY_DELAY.jpg"), QStringLiteral("MY_DELAY.syx"),
                           QStringLiteral("MY_DELAY_2.jpg"), QStringLiteral("MY_DELAY_2.syx")}));
    EXPECT_TRUE(QDir(exports).entryList(QDir::Files).isEmpty()) << "nothing outside the folder";
    // In the order of the selected presets, not of the listing above, so that index n pairs each
    // file with the preset it was written from.
    const char* stems[] = {"MY_DELAY", "MY_DELAY_2", "---X"};
    for (int n = 0; n < 3; ++n) {
        QFile syx(folder.filePath(QString::fromLatin1(stems[n]) + QStringLiteral(".syx")));
        ASSERT_TRUE(syx.open(QIODevice::ReadOnly));
        // The file is the bare bytes of the preset, with nothing added around them.
        EXPECT_EQ(syx.readAll(), selected.presets.at(n).bytes()) << stems[n];
        QImageReader picture(
            folder.filePath(QString::fromLatin1(stems[n]) + QStringLiteral(".jpg")));
        EXPECT_EQ(picture.format(), QByteArray("jpeg")) << stems[n];
        EXPECT_EQ(picture.size().width(), 1768) << stems[n];
    }
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(QDir(catcher.urls.first().toLocalFile()), folder);
    // Where the files went, in so many words.
    const QString status = window.statusBar()->currentMessage();
    EXPECT_TRUE(status.contains(QStringLiteral("Exported 3 presets")) &&
                status.contains(QDir::toNativeSeparators(folder.path())))
        << status.toStdString();
    window.setActiveEditor(nullptr);
}

TEST_F(Commands, AGrabOfAnItemOutsideTheViewIsEmpty)
{
    MdiMainWindow window;
    showStarted(window);
    // The scene owns the items added to it, so the test does not delete them.
    QGraphicsRectItem* inside = window.scene()->addRect(window.scene()->sceneRect());
    QGraphicsRectItem* outside = window.scene()->addRect(QRectF(0, 0, 100, 100));
    // Measured from the scene's corner and far enough away that no part of the item can fall
    // inside the view, whatever size the window got.
    outside->setPos(window.scene()->sceneRect().bottomRight() + QPointF(5000, 5000));
    const QImage shown = window.grabItemImage(inside);
    EXPECT_EQ(shown.width(), 1768);
    EXPECT_EQ(shown.dotsPerMeterX(), 2835);
    // A null image is how the grab reports that it has nothing to show; a blank picture of the
    // usual size would look like a success.
    EXPECT_TRUE(window.grabItemImage(outside).isNull());
}

TEST_F(Commands, AGrabReachesEveryEdgeOfTheItem)
{
    MdiMainWindow window;
    window.show();
    // A red frame round a blue face, well inside the view.
    QCoreApplication::processEvents();
    // The viewport's rectangle mapped into scene coordinates. Mapping gives a polygon, and its
    // bounding rectangle is the visible part of the scene.
    const QRectF visible =
        window.view()->mapToScene(window.view()->viewport()->rect()).boundingRect();
    // The middle half of the view in both directions. For a visible area of 800 by 600 centred on
    // (400, 300) this starts at (200, 150) and measures 400 by 300.
    const QRectF bounds(visible.center() - QPointF(visible.width() / 4, visible.height() / 4),
                        visible.size() / 2);
    // A pen of width 16 lies half on each side of the line it follows. Moving the rectangle in by
    // 8 makes the frame's outer edge meet bounds exactly, and the red band is 16 wide.
    QGraphicsRectItem* item =
        window.scene()->addRect(bounds.adjusted(8, 8, -8, -8), QPen(Qt::red, 16), QBrush(Qt::blue));
    // Lifts the item above what else may lie in the scene, so that the sampled pixels are its own.
    item->setZValue(100);
    const QImage shown = window.grabItemImage(item);
    ASSERT_FALSE(shown.isNull());
    // Limits instead of exact colours, because scaling and smoothing may mix neighbouring pixels.
    const auto reddish = [](QRgb c) { return qRed(c) > 150 && qBlue(c) < 100; };
    const int w = shown.width(), h = shown.height();
    const struct
    {
        const char* edge;
        // Each point lies 20 pixels in from its edge, at the middle of that side; w - 21 is 20
        // short of the last pixel, w - 1. A grab that cut off the frame on one side would show
        // blue there.
        QPoint at;
    } edges[] = {{"left", {20, h / 2}},
                 {"right", {w - 21, h / 2}},
                 {"top", {w / 2, 20}},
                 {"bottom", {w / 2, h - 21}}};
    for (const auto& e : edges) {
        EXPECT_TRUE(reddish(shown.pixel(e.at))) << e.edge << " " << std::hex << shown.pixel(e.at);
    }
    EXPECT_GT(qBlue(shown.pixel(w / 2, h / 2)), 150) << "the face";

    // A panel's group also spans the room of its hidden expanded layout:
    // the picture holds what is shown, not that room.
    auto* group =
        window.scene()->addRect(bounds.adjusted(0, 0, 0, bounds.height()), QPen(Qt::NoPen));
    // The parent owns its children, and the scene owns the parent. The face covers the upper half
    // of the group, and the hidden item below covers the lower half.
    auto* face = new QGraphicsRectItem(bounds, group);
    face->setBrush(Qt::blue);
    auto* hidden = new QGraphicsRectItem(bounds.translated(0, bounds.height()), group);
    hidden->hide();
    const QImage panel = window.grabItemImage(group);
    ASSERT_FALSE(panel.isNull());
    // The picture should have the shape of the face. With 400 by 300 that is a ratio of 0.75;
    // counting the hidden half as well would give 1.5, far beyond the tolerance.
    EXPECT_NEAR(double(panel.height()) / panel.width(), bounds.height() / bounds.width(), 0.02);
}

TEST_F(Commands, AnExportWithoutAPanelToPictureSaysItFailedAndWritesNothing)
{
    MdiMainWindow window;
    EditorUnderTest e(editorConnection(1, false));
    window.setActiveEditor(e.editor);
    HxPresetDataLocations selected;
    selected.presets << e.model()->allPresets().at(0);
    selected.indexes << cellOf(e, 0);

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    ModalAnswerer answerer(pressButton(QMessageBox::Ok));
    window.execEditorAction(e.editor, HxMdiEditorAction::ExportPresets, selected);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(answerer.texts.size(), 1);
    EXPECT_TRUE(answerer.texts.first().contains(QStringLiteral("Export Failure")));
    EXPECT_TRUE(catcher.urls.isEmpty());
    const QString exports =
        HxDataFolders::current().userData + QStringLiteral("/GUI Exports/Drevon");
    // A folder may have been made before the failure, but it must hold no files. If there is none,
    // the loop has nothing to check.
    for (const QString& sub : QDir(exports).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        EXPECT_TRUE(QDir(exports + QLatin1Char('/') + sub).entryList(QDir::Files).isEmpty());
    }
    window.setActiveEditor(nullptr);
}

TEST_F(Commands, NextAndPreviousMoveTheActivePanelAndSpaceExpandsIt)
{
    MdiMainWindow window;
    HxMultiDevCtrl* ctrl = window.deviceCtrl();
    HxMultiDev* first = ctrl->createDevice(editorConnection(1, false), QStringLiteral("1"));
    HxMultiDev* second = ctrl->createDevice(editorConnection(2, false), QStringLiteral("2"));
    ASSERT_TRUE(first && second);
    activateScene(window);
    ctrl->focusDevice(first);
    ASSERT_EQ(ctrl->activeDevice(), first);
    EditorUnderTest e(editorConnection(1, false), first);
    window.setActiveEditor(e.editor);
    // With two panels, one step forward leads from the first to the second, and one step back
    // returns to it, so the test ends where it started.
    actionNamed(window, QStringLiteral("Ne&xt"))->trigger();
    EXPECT_EQ(ctrl->activeDevice(), second);
    actionNamed(window, QStringLiteral("Pre&vious"))->trigger();
    EXPECT_EQ(ctrl->activeDevice(), first);
    window.setActiveEditor(nullptr);

    // A Space that reaches the window toggles the active panel's expanded view.
    for (bool expanded : {true, false}) {
        // Sent straight to the window, past the widget that has the focus, as a Space that nothing
        // else used would arrive. The loop sends it twice, once to expand and once to fold back.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(&window, &space);
        EXPECT_EQ(first->isExpanded(), expanded);
        EXPECT_FALSE(second->isExpanded());
    }
}

TEST_F(Commands, TheArrangementsAndTheSameOneAgain)
{
    MdiMainWindow window;
    showStarted(window);
    HxMultiDevCtrl* ctrl = window.deviceCtrl();
    HxMultiDev* first = ctrl->createDevice(editorConnection(1, false), QStringLiteral("1"));
    HxMultiDev* second = ctrl->createDevice(editorConnection(2, false), QStringLiteral("2"));
    ASSERT_TRUE(first && second);
    activateScene(window);
    // Creating pedals in an active scene may already have made one of them active. Clearing it
    // gives the starting point the first part of the test is about.
    window.scene()->setActivePanel(nullptr);
    window.updateMenus();

    // Nothing focused: Arrange Horizontally focuses a panel first.
    ASSERT_EQ(ctrl->activeDevice(), nullptr);
    actionNamed(window, QStringLiteral("Arrange Horizontally"))->trigger();
    EXPECT_EQ(ctrl->arrangementMode(), int(HxMultiDevCtrl::alignRow));
    HxMultiDev* focused = ctrl->activeDevice();
    EXPECT_NE(focused, nullptr);

    struct Case
    {
        const char* action;
        int mode;
        // Expected to be false whenever the mode changes: choosing a new arrangement keeps the
        // panel, and choosing the current one again steps to the next.
        bool movesOn; // chosen again: the arrangement moves on to the next panel
    } cases[] = {
        {"Maximum", HxMultiDevCtrl::alignMaximise, false},
        {"Maximum", HxMultiDevCtrl::alignMaximise, true},
        {"Cycle Arrangement", HxMultiDevCtrl::alignFocus, false},
        {"Cycle Arrangement", HxMultiDevCtrl::alignFocus, true},
        {"Arrange Horizontally", HxMultiDevCtrl::alignRow, false},
    };
    // The cases build on each other: each starts from the arrangement the one before has left,
    // beginning with the row set above. Reordering them would change which ones count as chosen
    // again.
    for (const Case& c : cases) {
        HxMultiDev* before = ctrl->activeDevice();
        actionNamed(window, QString::fromLatin1(c.action))->trigger();
        EXPECT_EQ(ctrl->arrangementMode(), c.mode) << c.action;
        EXPECT_EQ(ctrl->activeDevice() != before, c.movesOn) << c.action;
        // Lets the movement end before the next case, so that each one starts from panels at rest.
        ASSERT_TRUE(processEventsUntil([&] { return !ctrl->isAnimating(); })) << c.action;
    }
}

TEST_F(Commands, SnapshotsSaveAndRestoreTheWindowPlaces)
{
    MdiMainWindow window;
    showStarted(window);
    // The docks' layout settles first: a later resize would arrange the panel.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    HxMultiDevCtrl* ctrl = window.deviceCtrl();
    HxMultiDev* panel = ctrl->createDevice(editorConnection(1, false), QStringLiteral("1"));
    ASSERT_NE(panel, nullptr);
    const QPointF saved(40, 30);
    panel->window()->setPos(saved);
    // Removed beforehand, so that finding the key after "Save 2" shows that the action wrote it.
    QSettings().remove(QStringLiteral("WindowSnapshots"));

    actionNamed(window, QStringLiteral("Save 2"))->trigger();
    EXPECT_TRUE(QSettings().contains(QStringLiteral("WindowSnapshots")));
    // Moves the panel from (40, 30) to (540, 230), so that the empty slot and the saved one lead
    // to different places.
    panel->window()->setPos(saved + QPointF(500, 200));
    // Another slot holds nothing for the panel: it stays.
    actionNamed(window, QStringLiteral("Restore 3"))->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return !ctrl->isAnimating(); }));
    EXPECT_EQ(panel->window()->pos(), saved + QPointF(500, 200));
    actionNamed(window, QStringLiteral("Restore 2"))->trigger();
    ASSERT_TRUE(processEventsUntil([&] {
        // Both conditions are needed: not animating may also be true before the movement has
        // begun, and the position alone could match while something still moves.
        return !ctrl->isAnimating() && panel->window()->pos() == saved;
    })) << panel->window()->pos().x()
        << "," << panel->window()->pos().y();
}

namespace {

HxMdiEditor* onlyEditorOf(const MdiMainWindow& window, const QString& product)
{
    // Gives the first editor of that product, or null if there is none. The tests that use it open
    // one pedal of each product, so the first is also the only one.
    for (HxMdiEditor* editor : window.editors()) {
        if (editor->deviceName() == product) {
            return editor;
        }
    }
    return nullptr;
}

} // namespace

namespace {

// The editor whose side panel the details dock shows.
HxMdiEditor* editorInDock(const MdiMainWindow& window)
{
    // The dock holds one widget at a time, so comparing it with each editor's side panel tells
    // whose it is. Null means that the dock shows none of them.
    for (HxMdiEditor* editor : window.editors()) {
        if (window.deviceDetailsDock()->widget() == editor->sidePanel()) {
            return editor;
        }
    }
    return nullptr;
}

int backupsOf(const HxMdiEditor* editor)
{
    // A folder that does not exist lists as empty, so an editor without a backup gives 0. The test
    // below relies on this after it has removed a whole product folder.
    return QDir(HxDataFolders::current().appData + QLatin1Char('/') + editor->deviceName() +
                QLatin1Char('/') + editor->esnString())
        .entryList(QDir::Files)
        .size();
}

} // namespace

TEST_F(Commands, TheDeviceCommandsActOnTheEditorTheDockShows)
{
    MdiMainWindow window;
    // As at a real start: the splash has the window's activation, so no
    // panel of the scene can be active yet.
    showStarted(window);
    QAction* backup = actionNamed(window, QStringLiteral("Backup Presets"));
    QAction* restore = actionNamed(window, QStringLiteral("Restore Presets..."));
    ASSERT_TRUE(backup && restore);

    actionNamed(window, QStringLiteral("Offline Drevon"))->trigger();
    ASSERT_EQ(window.editors().size(), 1);
    HxMdiEditor* drevon = window.editors().first();
    ASSERT_EQ(editorInDock(window), drevon);
    EXPECT_TRUE(backup->isEnabled());
    EXPECT_TRUE(restore->isEnabled());
    backup->trigger();
    EXPECT_EQ(backupsOf(drevon), 1);

    // A second pedal: whichever the dock shows is the one backed up.
    actionNamed(window, QStringLiteral("Offline Kelvane"))->trigger();
    ASSERT_EQ(window.editors().size(), 2);
    // Asked before the command runs, so the test does not presume which of the two pedals the dock
    // shows.
    HxMdiEditor* shown = editorInDock(window);
    ASSERT_NE(shown, nullptr);
    // A backup in the same second replaces the first: start from none.
    QDir(HxDataFolders::current().appData + QStringLiteral("/Drevon")).removeRecursively();
    backup->trigger();
    for (HxMdiEditor* editor : window.editors()) {
        // Checked for both editors: a backup of the shown pedal alone gives 1 and 0, and one taken
        // from the wrong pedal would swap the two.
        EXPECT_EQ(backupsOf(editor), editor == shown ? 1 : 0) << editor->deviceName().toStdString();
    }

    // Once the scene is active, the panel made active brings its editor into the dock.
    activateScene(window);
    for (HxMdiEditor* editor : window.editors()) {
        // The panel is made active in the scene, and the active editor as well as the dock have to
        // follow. Going through both pedals makes sure that at least one of them is a real change.
        window.deviceCtrl()->focusDevice(editor->frontPanel());
        EXPECT_EQ(window.getActiveEditor(), editor);
        EXPECT_EQ(editorInDock(window), editor) << editor->deviceName().toStdString();
    }
    window.closeAllDevices();
}

TEST_F(Commands, TheFirstEditorOpenedBecomesActive)
{
    MdiMainWindow window;
    showStarted(window);
    // Made while the window is not active (the splash has the activation at
    // a start), it is active once the window is, without a click on it.
    QWidget elsewhere;
    // Another window takes the activation, which holds the main window in the state it has at a
    // start.
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == &elsewhere; }));
    actionNamed(window, QStringLiteral("Offline Ostrel"))->trigger();
    // The editor exists but is not active yet. Without this check the test could pass for an
    // editor that was active from the beginning.
    ASSERT_EQ(window.getActiveEditor(), nullptr);
    ASSERT_EQ(window.editors().size(), 1);
    ASSERT_TRUE(showActive(window));
    ASSERT_TRUE(processEventsUntil([&] { return window.getActiveEditor() != nullptr; }));
    EXPECT_EQ(window.getActiveEditor(), window.editors().first());
    EXPECT_EQ(window.activeEditor(), window.editors().first());
    EXPECT_TRUE(actionNamed(window, QStringLiteral("Select All"))->isEnabled());
    window.closeAllDevices();
}

TEST_F(Commands, CloseEndsTheActivePedalsEditorAndKeepsTheOthers)
{
    MdiMainWindow window;
    showStarted(window);
    activateScene(window);
    actionNamed(window, QStringLiteral("Offline Drevon"))->trigger();
    actionNamed(window, QStringLiteral("Offline Kelvane"))->trigger();
    ASSERT_EQ(window.editors().size(), 2);
    // QPointers turn null when their object is destroyed, so the checks after the close can tell a
    // deleted editor from one merely taken off the list.
    QPointer<HxMdiEditor> drevon = onlyEditorOf(window, QStringLiteral("Drevon"));
    QPointer<HxMdiEditor> kelvane = onlyEditorOf(window, QStringLiteral("Kelvane"));
    ASSERT_TRUE(drevon && kelvane);
    window.deviceCtrl()->focusDevice(kelvane->frontPanel());
    window.updateMenus();
    QAction* close = actionNamed(window, QStringLiteral("Close"));
    ASSERT_TRUE(close->isEnabled());

    close->trigger();
    // deleteLater() waits for control to return to the event loop, which does not happen inside a
    // test body. Delivering the deferred deletions by hand ends the editor now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kelvane.isNull());
    ASSERT_EQ(window.editors().size(), 1);
    EXPECT_EQ(window.editors().first(), drevon.data());
    EXPECT_EQ(window.deviceCtrl()->devices().size(), 1);

    // With nothing active, Close finds nothing to close.
    window.scene()->setActivePanel(nullptr);
    window.updateMenus();
    // Switched on by hand, so that the trigger reaches the command whatever the menu rules have
    // just decided, and the command itself has to cope with there being no active pedal.
    close->setEnabled(true);
    close->trigger();
    EXPECT_EQ(window.editors().size(), 1);
}

TEST_F(Commands, AnEditorClosingWithUnwrittenEditsSaysWhichCollectionKeepsThem)
{
    MdiMainWindow window;
    showStarted(window);
    actionNamed(window, QStringLiteral("Offline Kelvane"))->trigger();
    HxMdiEditor* editor = onlyEditorOf(window, QStringLiteral("Kelvane"));
    ASSERT_NE(editor, nullptr);
    // Unchanged, it hands nothing over and says nothing of it.
    window.statusBar()->clearMessage();
    actionNamed(window, QStringLiteral("Offline Drevon"))->trigger();
    HxMdiEditor* drevon = onlyEditorOf(window, QStringLiteral("Drevon"));
    ASSERT_NE(drevon, nullptr);
    // Changes the Kelvane table and leaves the Drevon one alone, so the close has one editor with
    // something to keep and one without.
    renamePresetInTable(*editor, 0, QStringLiteral("UNWRITTEN"));
    ASSERT_TRUE(editor->presetModel()->isDirty());

    // Copied before the close, because the editor is gone by the time the message is checked.
    const QString serial = editor->esnString();
    const int rows = window.collectionModel()->rowCount();
    window.closeAllDevices();
    ASSERT_EQ(window.collectionModel()->rowCount(), rows + 1) << "only the changed table";
    // The new collection is appended, so it sits at index rows. The message counts rows from 1:
    // with 3 collections before, the index is 3 and the text says row 4.
    const QString name =
        window.collectionModel()->data(window.collectionModel()->index(rows, 0)).toString();
    EXPECT_EQ(window.statusBar()->currentMessage(),
              QStringLiteral("Kelvane %1: unwritten edits kept in the collection \"%2\" (row %3 "
                             "of Preset Collections)")
                  .arg(serial, name)
                  .arg(rows + 1));
}

TEST_F(Commands, ClosingTheWindowKeepsAnEditorsUnsavedEditsInTheCollectionFile)
{
    {
        MdiMainWindow window;
        showStarted(window);
        actionNamed(window, QStringLiteral("Offline Drevon"))->trigger();
        HxMdiEditor* editor = onlyEditorOf(window, QStringLiteral("Drevon"));
        ASSERT_NE(editor, nullptr);
        renamePresetInTable(*editor, 5, QStringLiteral("UNSAVED"));
        ASSERT_TRUE(editor->presetModel()->isDirty());
        // No answerer is running, so the close has to keep the edits without asking. They take two
        // steps: the editor's table goes into the tree, and the tree then goes into the file.
        EXPECT_TRUE(window.close());
        EXPECT_TRUE(window.editors().isEmpty());
    }
    HxProjTreeModel saved({QStringLiteral("a"), QStringLiteral("b")}, QString());
    ASSERT_TRUE(saved.loadProject(collectionPath()));
    ASSERT_EQ(saved.rowCount(), 4);
    // Row 3 is the fourth collection, behind the three default ones that the first start has put
    // into the file.
    const QModelIndex autoSave = saved.index(3, 0);
    EXPECT_TRUE(saved.data(autoSave).toString().startsWith(QStringLiteral("Auto Save")));
    const HxMidiDataList_t kept = saved.collectionPresets(saved.nodeAt(autoSave));
    // The table with its change, whole.
    ASSERT_EQ(kept.size(), 200);
    // Reads the name from the stored preset itself, at the same number 5 that was renamed in the
    // table, so the change was kept in its place.
    EXPECT_EQ(HxPresetDescription(1, 0x12).presetName(kept.at(5)), QStringLiteral("UNSAVED"));
}

#include "test_MdiMainWindowCommands.moc"
