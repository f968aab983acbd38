// Kavri's main window end to end over real ports: an editor per announced
// stand-in pedal, filled from the pedal's store; closed when the pedal falls
// silent (its edits kept) and opened again when it answers; closed before a
// rescan; offline editors from the menu's actions.

#include "app/HUD.h"
#include "app/HxDockWidget.h"
#include "app/HxMdiEditor.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "cmn/qt/qcmn/HxTableView.h"
#include "panel/HxDevItem.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"
#include "resources/KavriResources.h"
#include "tests/app/MainWindowOnPorts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QInputDialog>
#include <QLabel>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoView>

namespace {

// Both constants are initialized before the tests run. The unnamed namespace keeps them apart from
// the constants of the same names in test_MdiMainWindowDevices.cpp.
const bool builtInImagesRegistered = (initKavriResources(), true);
[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// Adds to the device fixture what the editor tests share: shorter timings, a lookup from a
// simulated pedal to its editor, and a test for a finished read. The lookups ask the window afresh
// on each call, so they stay usable while editors are closed and opened again.
class MainWindowEditors : public MainWindowDevices
{
protected:
    void SetUp() override
    {
        MainWindowDevices::SetUp();
        // A skip or a failure in the base SetUp only leaves that function, so control comes back
        // here. Without this check the calls below would go through a null window.
        if (IsSkipped() || !window) {
            return;
        }
        // Short timings let the tests see a silent pedal closed without a long wait: a tick comes
        // every 50 ms and counts as late at 400 ms, eight intervals. They are set here so that
        // they are in place before a test starts its scan.
        HxWorkerTiming timing;
        timing.tickIntervalMs = 50;
        timing.lateTickMs = 400;
        window->setDeviceTimings(timing, HxScanTiming{300, 200});
        window->setPresetReadDelay(50);
    }

    // Finds the online editor by serial number and product together. Returns null while the pedal
    // has no editor, which tests use both to wait for one and to prove that it was closed. Two
    // pedals with the same product and serial number cannot be told apart here; the first match in
    // the window's map is returned. The window owns the editor, so the pointer must not be kept
    // across a close.
    HxMdiEditor* editorOf(const std::shared_ptr<HxPedalSim>& pedal) const
    {
        for (HxMdiEditor* editor : window->editors()) {
            if (!editor->isOffline() && editor->connection().esn() == pedal->serialNumber() &&
                editor->connection().midiIdentity().memberId() == pedal->product()) {
                return editor;
            }
        }
        return nullptr;
    }

    // Accepts a null editor, so it can be polled with editorOf() before the pedal has been
    // announced. It compares only the number of presets; tests that care about the contents
    // compare the lists afterwards.
    static bool isReadDone(HxMdiEditor* editor, const std::shared_ptr<HxPedalSim>& pedal)
    {
        return editor && editor->tableView()->isEnabled() && editor->readAction()->isEnabled() &&
               editor->presetModel()->allPresets().size() == pedal->presetCount();
    }

    int readTimeoutMs() const { return jackTestTimeoutMs() * 8; }

    // Top-level collections of the tree named name, and their presets.
    QList<HxMidiDataList_t> collectionsNamed(const QString& name) const
    {
        QList<HxMidiDataList_t> found;
        HxProjTreeModel* tree = window->collectionModel();
        for (int row = 0; row < tree->rowCount(); ++row) {
            const QModelIndex index = tree->index(row, 0);
            // A prefix match, so a collection whose title goes on after the given name is found
            // too.
            if (index.data().toString().startsWith(name)) {
                found << tree->collectionPresets(tree->nodeAt(index));
            }
        }
        return found;
    }

    QAction* offlineAction(const char* product) const
    {
        return actionNamed(QStringLiteral("Offline ") + QLatin1String(product));
    }
};

} // namespace

TEST_F(MainWindowEditors, ThreePedalsGetEditorsWhoseTablesEqualTheirStores)
{
    std::vector<std::shared_ptr<HxPedalSim>> pedals;
    for (int product : {1, 2, 3}) {
        pedals.push_back(addPedal(product));
        ASSERT_TRUE(pedals.back());
        pedals.back()->generatePresets();
    }
    ASSERT_TRUE(startAndScan());
    ASSERT_TRUE(pumpUntil(
        [&] {
            // One pedal that is not finished ends the check, and the pump tries again with freshly
            // looked up editors.
            for (const auto& pedal : pedals) {
                if (!isReadDone(editorOf(pedal), pedal)) {
                    return false;
                }
            }
            return true;
        },
        readTimeoutMs()));
    ASSERT_EQ(window->editors().size(), 3);
    EXPECT_EQ(window->deviceCtrl()->devices().size(), 3);
    for (const auto& pedal : pedals) {
        SCOPED_TRACE(pedal->label().toStdString());
        HxMdiEditor* editor = editorOf(pedal);
        EXPECT_EQ(editor->presetModel()->allPresets(), pedal->presets());
        // Keyed by the panel's serial text and name, and filed for backups under both.
        const QString esn = editor->connection().esnString(true);
        // The key is the serial text directly followed by the product name, without a separator,
        // while the backup folder has the product as the parent and the serial text below it.
        EXPECT_EQ(window->editors().key(editor), esn + pedal->productName());
        EXPECT_TRUE(editor->backupFolder().endsWith(pedal->productName() + QLatin1Char('/') + esn));
        ASSERT_NE(editor->frontPanel(), nullptr);
        EXPECT_TRUE(editor->frontPanel()->description().startsWith(pedal->productName() +
                                                                   QStringLiteral(" v")));
        // The channel is shown counting from 1, so a pedal on channel 0 reads "midi ch 1".
        EXPECT_TRUE(editor->frontPanel()->description().contains(
            QStringLiteral("    |    %1    |    midi ch 1    |    in ").arg(esn)));
        EXPECT_EQ(editor->deviceItem(), editor->frontPanel()->window());
        // The shade of the read is gone with the read.
        EXPECT_FALSE(editor->frontPanel()->hasReadingShade());
    }
    // The details dock shows an editor's side panel, not the hardware-not-found panel.
    QWidget* dock = window->deviceDetailsDock()->widget();
    // The dock holds one widget at a time, and which of the three editors supplies it is left open
    // here.
    bool sidePanelShown = false;
    for (HxMdiEditor* editor : window->editors()) {
        sidePanelShown = sidePanelShown || editor->sidePanel() == dock;
    }
    EXPECT_TRUE(sidePanelShown);
}

TEST_F(MainWindowEditors, ASilentPedalIsClosedWithItsEditsKeptAndOpenedAgainWhenItAnswers)
{
    const auto drevon = addPedal(1);
    const auto ostrel = addPedal(3);
    ASSERT_TRUE(drevon && ostrel);
    drevon->generatePresets();
    ostrel->generatePresets();
    ASSERT_TRUE(startAndScan());
    ASSERT_TRUE(pumpUntil(
        [&] {
            return isReadDone(editorOf(drevon), drevon) && isReadDone(editorOf(ostrel), ostrel);
        },
        readTimeoutMs()));

    // An edit that was never written.
    QPointer<HxMdiEditor> editor = editorOf(drevon);
    // The table has two presets per row, so row 3, column 0 is preset 3 * 2 + 0 = 6, the same one
    // that is taken from the pedal's store and renamed.
    HxPresetDataLocations where;
    where.indexes = {editor->presetModel()->index(3, 0)};
    where.presets = {editor->presetDescription().renamePreset(drevon->presets().at(6),
                                                              QStringLiteral("UNSAVED"))};
    editor->changePresets(where);
    ASSERT_TRUE(editor->presetModel()->isDirty());
    // Copied now, because the model is gone by the time the saved collection is compared.
    const HxMidiDataList_t edited = editor->presetModel()->allPresets();
    QPointer<HxMultiDev> panel = editor->frontPanel();

    HxPedalSimFaults silent;
    silent.silentAfter = 1;
    drevon->setFaults(silent);
    ASSERT_TRUE(pumpUntil([&] { return editor.isNull() && panel.isNull(); }, readTimeoutMs()));
    // Exactly its editor went, and its edits are a collection of their own.
    EXPECT_EQ(editorOf(drevon), nullptr);
    EXPECT_NE(editorOf(ostrel), nullptr);
    EXPECT_EQ(window->deviceCtrl()->devices().size(), 1);
    const QList<HxMidiDataList_t> saved = collectionsNamed(QStringLiteral("Auto Save"));
    // One collection for two pedals: the Ostrel stayed open and added none. The saved list is
    // compared as a whole, so the unchanged presets have to be in it along with the renamed one.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first(), edited);

    // Default faults make the pedal answer again. The test asks for no rescan, so the window has
    // to notice the pedal by itself.
    drevon->setFaults(HxPedalSimFaults());
    ASSERT_TRUE(pumpUntil([&] { return isReadDone(editorOf(drevon), drevon); }, readTimeoutMs()));
    // The new editor shows what the pedal stores. The name "UNSAVED" never reached the pedal, so
    // it lives on only in the saved collection.
    EXPECT_EQ(editorOf(drevon)->presetModel()->allPresets(), drevon->presets());
    EXPECT_EQ(window->editors().size(), 2);
}

// The watchdog's own path: the pedal falls silent while the restore list is
// up, and its editor is gone by the time a backup is chosen.
TEST_F(MainWindowEditors, APedalFallingSilentWhileTheRestoreListIsUpStopsTheRestore)
{
    const auto drevon = addPedal(1);
    ASSERT_TRUE(drevon);
    drevon->generatePresets();
    ASSERT_TRUE(startAndScan());
    ASSERT_TRUE(pumpUntil([&] { return isReadDone(editorOf(drevon), drevon); }, readTimeoutMs()));
    QPointer<HxMdiEditor> editor = editorOf(drevon);
    // The read wrote the backup the list offers.
    ASSERT_FALSE(QDir(editor->backupFolder()).entryList(QDir::Files).isEmpty());
    // The restore works on the active editor, so it has to be chosen before the action is called.
    window->setActiveEditor(editor);

    bool silenced = false;
    bool chosenAfterTheClose = false;
    QElapsedTimer waited;
    QTimer look;
    look.setInterval(10);
    // Runs inside the event loop of the restore list, since deviceRestoreAction_triggered() does
    // not return while the list is up. The first tick that finds the dialog silences the pedal,
    // later ticks wait for the editor to close, and the last one chooses a backup. The captured
    // locals stay valid because all of this happens within that one call.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        // The pedal is silenced only once the list is showing; done earlier, the editor could
        // close before the restore had begun.
        if (!silenced) {
            silenced = true;
            waited.start();
            HxPedalSimFaults silent;
            silent.silentAfter = 1;
            drevon->setFaults(silent);
            return;
        }
        // The time limit keeps a window that never closes the editor from hanging the test: the
        // dialog is accepted anyway, chosenAfterTheClose stays false and the check after the call
        // fails.
        if (editor && waited.elapsed() < readTimeoutMs()) {
            return;
        }
        look.stop();
        chosenAfterTheClose = editor.isNull();
        dialog->setTextValue(dialog->comboBoxItems().value(0));
        dialog->accept();
    });
    look.start();
    window->deviceRestoreAction_triggered();

    EXPECT_TRUE(chosenAfterTheClose);
    EXPECT_EQ(window->hud()->message(),
              QStringLiteral("RESTORE STOPPED\nThe Drevon editor closed"));
}

TEST_F(MainWindowEditors, ARescanClosesEveryEditorFirst)
{
    const auto kelvane = addPedal(2);
    ASSERT_TRUE(kelvane);
    ASSERT_TRUE(startAndScan());
    ASSERT_TRUE(pumpUntil([&] { return isReadDone(editorOf(kelvane), kelvane); }, readTimeoutMs()));
    offlineAction("Ostrel")->trigger();
    ASSERT_EQ(window->editors().size(), 2);
    const QList<QPointer<HxMdiEditor>> before = {editorOf(kelvane), window->editors().first()};

    window->detectDevices();
    // Closed before the scan runs: nothing of them is left in the map or the scene.
    EXPECT_TRUE(window->editors().isEmpty());
    EXPECT_TRUE(window->deviceCtrl()->devices().isEmpty());
    EXPECT_TRUE(
        window->deviceDetailsDock()->widget()->isAncestorOf(window->hardwareNotFoundLabel()));
    watch(window->deviceMgr());
    ASSERT_TRUE(pumpUntil([&] { return isReadDone(editorOf(kelvane), kelvane); }, scanWaitMs));
    // The map is empty as soon as detectDevices() returns, but the editor objects are checked only
    // here, after events have been pumped and pending deletions could run.
    for (const QPointer<HxMdiEditor>& old : before) {
        EXPECT_TRUE(old.isNull());
    }
    // The offline editor is not made again.
    EXPECT_EQ(window->editors().size(), 1);
}

TEST_F(MainWindowEditors, TheOfflineActionsOpenOfflineEditorsOfTheirProducts)
{
    showStarted(*window);
    struct Case
    {
        const char* product;
        int pid;
        const char* serialText;
        int presets;
    };
    // The serial texts exist only in the map keys: fifth and sixth digits carry the product
    // number, and the last digits count the offline editors of that product. The first Drevon is
    // therefore found under "112201440000Drevon", although its editor reports the serial number
    // "0".
    const Case cases[] = {{"Drevon", 1, "112201440000", 200},
                          {"Kelvane", 2, "112202440000", 200},
                          {"Ostrel", 3, "112203440000", 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        offlineAction(c.product)->trigger();
        const QString key = QLatin1String(c.serialText) + QLatin1String(c.product);
        HxMdiEditor* editor = window->editors().value(key);
        ASSERT_NE(editor, nullptr) << window->editors().keys().join(' ').toStdString();
        EXPECT_TRUE(editor->isOffline());
        // The invented reply F0 7E 00 06 02 00 01 55 12 00 pp 00 "0999" F7.
        const HxMidiIdentity& identity = editor->connection().midiIdentity();
        EXPECT_EQ(identity.familyId(), 0x12);
        EXPECT_EQ(identity.memberId(), c.pid);
        EXPECT_EQ(identity.channel(), 0);
        // The text keeps all four digits of "0999" and puts dots between them, while the number
        // drops the leading zero and becomes 999.
        EXPECT_EQ(identity.versionText(), QStringLiteral("0.9.9.9"));
        EXPECT_EQ(identity.versionNumber(), 999);
        EXPECT_EQ(editor->esnString(), QStringLiteral("0"));
        EXPECT_EQ(editor->frontPanel()->description(),
                  QLatin1String(c.product) +
                      QStringLiteral(" *offline*    |    0    |    midi ch ..    |    in .....    "
                                     "|    out ......"));
        EXPECT_EQ(editor->presetModel()->allPresets().size(), c.presets);
        // The dock shows the active pedal's editor (the first one made, or
        // the new one while none is active): the one the commands act on.
        HxMdiEditor* active = window->getActiveEditor();
        EXPECT_EQ(window->deviceDetailsDock()->widget(), (active ? active : editor)->sidePanel());
    }

    // A second offline Drevon takes the next number; closing the first keeps it.
    offlineAction("Drevon")->trigger();
    QPointer<HxMdiEditor> first = window->editors().value(QStringLiteral("112201440000Drevon"));
    QPointer<HxMdiEditor> second = window->editors().value(QStringLiteral("112201440001Drevon"));
    ASSERT_TRUE(first && second);
    // Nothing is read for an offline editor, after the online read delay or later.
    const HxMidiDataList_t bank = second->presetModel()->allPresets();
    // The condition is never true, so this simply runs events for 300 ms, six times the 50 ms read
    // delay set in SetUp. A read started by mistake would have time to show.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(second->presetModel()->allPresets(), bank);
    EXPECT_FALSE(second->readAction()->isVisible());

    // closeDevice() takes no argument and closes the active editor, so the first Drevon is made
    // active to be the one that goes. The returned key names what was closed.
    window->deviceCtrl()->setActiveItem(first->deviceItem());
    EXPECT_EQ(window->closeDevice(), QStringLiteral("112201440000Drevon"));
    // Deletions requested with deleteLater() wait for control to return to an event loop, which
    // does not happen inside a test body. Sending the deferred deletes by hand runs them now, so
    // the guarded pointers can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(second.isNull());
    // Three products and a second Drevon made four editors, and one was closed.
    EXPECT_EQ(window->editors().size(), 3);

    // Closing the last editor brings back the hardware-not-found panel,
    // without changing whether the dock is shown.
    window->deviceDetailsDock()->hide();
    window->closeAllDevices();
    EXPECT_TRUE(window->editors().isEmpty());
    EXPECT_FALSE(window->deviceDetailsDock()->isVisible());
    EXPECT_TRUE(
        window->deviceDetailsDock()->widget()->isAncestorOf(window->hardwareNotFoundLabel()));
}

TEST_F(MainWindowEditors, TwoPedalsWithOneSerialNumberBothGetEditorsAndBothClose)
{
    HxPedalSimConfig config = pedalConfig(1, 0);
    // Both pedals are built from this one configuration, so product and serial number are equal.
    // The serial number appears in the key as its hex digits.
    config.serialNumber = 0x1234567;
    const auto a = addPedal(config);
    const auto b = addPedal(config);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(startAndScan());
    ASSERT_TRUE(pumpUntil([&] { return window->editors().size() == 2; }, readTimeoutMs()));
    const QString key = QStringLiteral("1234567Drevon");
    const QMap<QString, HxMdiEditor*> open = window->editors();
    ASSERT_TRUE(open.contains(key)) << open.keys().join(' ').toStdString();
    // The second editor gets the suffix "#2". Without a key of its own it would replace the first
    // in the map, and closing all devices could no longer reach both.
    ASSERT_TRUE(open.contains(key + QStringLiteral("#2")));
    // The connection ids still differ, so an id cannot rest on product and serial number alone.
    EXPECT_NE(open.value(key)->connection().id(), open.value(key + "#2")->connection().id());
    QList<QPointer<HxMdiEditor>> editors;
    for (HxMdiEditor* editor : open) {
        editors << editor;
    }
    ASSERT_TRUE(pumpUntil(
        [&] {
            // The null checks come first because an editor may be deleted while events are pumped.
            return editors[0] && editors[1] && editors[0]->readAction()->isEnabled() &&
                   editors[1]->readAction()->isEnabled();
        },
        readTimeoutMs()));

    window->closeAllDevices();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editors[0].isNull());
    EXPECT_TRUE(editors[1].isNull());
    EXPECT_TRUE(window->deviceCtrl()->devices().isEmpty());
}

TEST_F(MainWindowEditors, AnnouncementsDuringAStartWaitAndTheLaterOnesGoInReverse)
{
    std::vector<std::shared_ptr<HxPedalSim>> pedals;
    for (int product : {1, 2, 3}) {
        pedals.push_back(addPedal(product));
        ASSERT_TRUE(pedals.back());
    }
    ASSERT_TRUE(startAndScan());
    ASSERT_TRUE(pumpUntil([&] { return window->editors().size() == 3; }, readTimeoutMs()));
    window->closeAllDevices();

    // Three announcements in one pause: the first starts at once, the two
    // that arrive while it runs wait, and the latest of them goes first.
    for (int product : {1, 2, 3}) {
        // Queued calls are delivered only when events are pumped, so all three are waiting before
        // the first one runs. Calling the slot directly would finish or start each one before the
        // next was sent.
        QMetaObject::invokeMethod(window.get(), "on_deviceAvailable", Qt::QueuedConnection,
                                  Q_ARG(quint32, idOf(product)));
    }
    ASSERT_TRUE(pumpUntil([&] { return window->editors().size() == 3; }, readTimeoutMs()));
    QList<int> order;
    for (const HxMultiDev* device : window->deviceCtrl()->devices()) {
        // The low byte of fidPid() is the product number.
        order << int(device->fidPid() & 0xFF);
    }
    // Product 1 starts, 2 and 3 arrive while it runs, and the waiting ones are taken from the
    // newest end: first 3, then 2.
    EXPECT_EQ(order, (QList<int>{1, 3, 2}));
}

TEST_F(MainWindowEditors, ThePanelsCloseButtonClosesItsEditorAndKeepsTheOthers)
{
    showStarted(*window);
    offlineAction("Kelvane")->trigger();
    offlineAction("Ostrel")->trigger();
    const QMap<QString, HxMdiEditor*> open = window->editors();
    ASSERT_EQ(open.size(), 2);
    QPointer<HxMdiEditor> kelvane = open.value(QStringLiteral("112202440000Kelvane"));
    QPointer<HxMdiEditor> ostrel = open.value(QStringLiteral("112203440000Ostrel"));
    ASSERT_TRUE(kelvane && ostrel);

    // Sends the signal of the panel's close button directly, so no mouse click has to be aimed at
    // the scene.
    emit window->deviceCtrl()->closeMe(kelvane->deviceItem());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kelvane.isNull());
    ASSERT_FALSE(ostrel.isNull());
    EXPECT_EQ(window->editors().keys(), QStringList{QStringLiteral("112203440000Ostrel")});
    // The remaining editor's side panel fills the dock.
    EXPECT_EQ(window->deviceDetailsDock()->widget(), ostrel->sidePanel());

    // Touching its table makes the details dock the focus area.
    window->deviceCtrl()->setActiveItem(ostrel->deviceItem());
    // Asserting 3 first shows that the change to 4 below comes from detailsPressed() and was not
    // already there.
    EXPECT_EQ(window->focusArea(), 3);
    ostrel->detailsPressed();
    EXPECT_EQ(window->focusArea(), 4);
    EXPECT_EQ(window->activeEditor(), ostrel.data());
    // The undo group has to follow the active editor, or Undo would act on the history of another
    // pedal.
    EXPECT_EQ(window->undoGroup()->activeStack(), ostrel->undoStack());

    // A panel's status text goes to the overlay and to the active editor.
    emit window->deviceCtrl()->statMessage(QStringLiteral("KNOB 3"));
    EXPECT_EQ(window->hud()->message(), QStringLiteral("KNOB 3"));
    EXPECT_EQ(ostrel->statPanel()->statusLabel()->text(), QStringLiteral("KNOB 3"));
}

TEST_F(MainWindowEditors, TheDescriptionShowsPortNamesWithoutTheirNumberPrefixes)
{
    showStarted(*window);
    struct Case
    {
        const char* in;
        const char* out;
        const char* shownIn;
        const char* shownOut;
    };
    // The cases show that a prefix is an optional single digit followed by dashes and spaces, so
    // "4- - Pedal out" loses all of "4- - ". Two digits or a letter do not count, which leaves
    // "12- Pedal in" and "x- Pedal out" whole. The prefix is removed once only: "1- 1- Pedal in"
    // becomes "1- Pedal in".
    const Case cases[] = {
        {"1- Pedal in", "2- Pedal out", "Pedal in", "Pedal out"},
        {"- Pedal in", " - Pedal out", "Pedal in", "Pedal out"},
        {"12- Pedal in", "4- - Pedal out", "12- Pedal in", "Pedal out"},
        {"Pedal in", "   - Pedal out", "Pedal in", "Pedal out"},
        {"1- 1- Pedal in", "x- Pedal out", "1- Pedal in", "x- Pedal out"},
    };
    // Gives each case its own channel, serial number and port index, so the editors, which all
    // stay open, do not share a key.
    int channel = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        HxDeviceConnection con;
        // Member 02 makes this a Kelvane, and the bytes 30 31 30 38 are the text "0108", shown as
        // v0.1.0.8. The channel fills the third byte and is shown one higher.
        con.setIdentityFromReply(
            HxMidiData(QStringLiteral("F0 7E %1 06 02 00 01 55 12 00 02 00 30 31 30 38 F7")
                           .arg(channel, 2, 16, QChar('0'))));
        con.setEsn(0xABC0 + quint64(channel));
        con.setInPort(channel, QLatin1String(c.in));
        con.setOutPort(channel, QLatin1String(c.out));
        HxMdiEditor* editor = window->createDeviceEditor(con);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->frontPanel()->description(),
                  QStringLiteral("Kelvane v0.1.0.8    |    %1    |    midi ch %2    |    in %3    "
                                 "|    out %4")
                      .arg(con.esnString(true))
                      .arg(channel + 1)
                      .arg(QLatin1String(c.shownIn), QLatin1String(c.shownOut)));
        ++channel;
    }
}

// While a write runs the Edit menu offers no edit for its editor; a write the
// pedal refuses is told on the overlay, and the edits are offered again.
TEST_F(MainWindowEditors, AWriteTakesTheEditsOffTheMenuAndItsFailureIsShown)
{
    const auto drevon = addPedal(1);
    ASSERT_TRUE(drevon);
    drevon->generatePresets();
    ASSERT_TRUE(startAndScan());
    ASSERT_TRUE(pumpUntil([&] { return isReadDone(editorOf(drevon), drevon); }, readTimeoutMs()));
    HxMdiEditor* editor = editorOf(drevon);
    window->setActiveEditor(editor);
    HxPresetDataModel* model = editor->presetModel();

    // One pasted preset: something to write, and a step to undo.
    editor->tableView()->selectionModel()->setCurrentIndex(model->index(0, 1),
                                                           QItemSelectionModel::ClearAndSelect);
    actionNamed(QStringLiteral("Copy"))->trigger();
    // Row 5, column 0 is preset 5 * 2 + 0 = 10, which is the number checked after the paste and
    // named in the failure message.
    editor->tableView()->selectionModel()->setCurrentIndex(model->index(5, 0),
                                                           QItemSelectionModel::ClearAndSelect);
    // Brings the enabled state of the actions up to date with the clipboard and the new selection
    // before Paste is checked.
    window->updateMenus();
    QAction* paste = actionNamed(QStringLiteral("Paste"));
    QAction* pasteInsert = actionNamed(QStringLiteral("Paste Insert"));
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    // Undo and Redo are found by their shortcuts, since the text of such actions can change with
    // the command they would undo or redo.
    for (QAction* action : window->findChildren<QAction*>()) {
        undo = action->shortcut() == QKeySequence::Undo ? action : undo;
        redo = action->shortcut() == QKeySequence::Redo ? action : redo;
    }
    ASSERT_TRUE(paste && pasteInsert && undo && redo);
    ASSERT_TRUE(paste->isEnabled());
    paste->trigger();
    ASSERT_TRUE(model->isPresetModified(10));
    ASSERT_TRUE(undo->isEnabled());

    HxPedalSimFaults refuse;
    refuse.refuseWrite = HxPedalFaultPick::all();
    // Set only now, after the read and the paste, so that the write is the one thing the pedal
    // refuses.
    drevon->setFaults(refuse);
    editor->saveAction()->trigger();
    // No events are pumped between the trigger and these checks, so the editor has to be busy, and
    // the edits off the menu, by the time trigger() returns.
    ASSERT_TRUE(editor->isBusy());
    for (QAction* action : {paste, pasteInsert, undo, redo}) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    // With no active stack the group has nothing to undo or redo, so the shortcuts cannot change
    // the presets while they are being sent.
    EXPECT_EQ(window->undoGroup()->activeStack(), nullptr);
    // The editor's own history is closed as well.
    QUndoView* history = editor->sidePanel()->findChild<QUndoView*>();
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->isEnabled());

    ASSERT_TRUE(pumpUntil([&] { return !editor->isBusy(); }, readTimeoutMs()));
    drevon->setFaults(HxPedalSimFaults());
    EXPECT_TRUE(window->hud()->message().contains(QLatin1String("preset write failed")))
        << window->hud()->message().toStdString();
    EXPECT_TRUE(window->hud()->message().contains(editor->presetDescription().locationName(10)));
    // A refused preset stays marked as modified, so the edit is kept and can be written again.
    EXPECT_TRUE(model->isPresetModified(10));
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(window->undoGroup()->activeStack(), editor->undoStack());
}
