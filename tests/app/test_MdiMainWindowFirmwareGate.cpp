#include "app/HxLastPathSetting.h"
#include "app/HxMdiEditor.h"
#include "app/MdiMainWindow.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "connection/HxDeviceMgr.h"
#include "midilib/HxMidiOut.h"
#include "resources/KavriResources.h"
#include "rvk/fwupdate/HxDeviceUpdaterMgr.h"
#include "rvk/fwupdate/HxSoftwareUpdate.h"
#include "rvk/fwupdate/HxUpdateAvailableDialog.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ModalScript.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/rvk/fwupdate/FirmwareTestImages.h"
#include "tests/rvk/fwupdate/LocalUpdateServer.h"
#include "tests/support/LogCapture.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDataStream>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <memory>
#include <vector>

namespace {

const bool builtInImagesRegistered = (initKavriResources(), true);
[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// What one showing of the firmware chooser listed.
struct ChooserView
{
    QStringList names;
    QStringList statuses;
    QString updateButton;
    bool updateOffered = false;
};

// Kavri's main window on the private JACK server with stand-in pedals, and a
// local update server that the window's settings point to.
class FirmwareGate : public JackPortTest
{
protected:
    void SetUp() override
    {
        JackPortTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(server.start());

        window = std::make_unique<MdiMainWindow>();
        ASSERT_FALSE(window->quitRequested());
        window->setQuitHandler([this] { ++quits; });
        HxBootTimings timings;
        timings.bootQueryMs = 300;
        timings.identityMs = 1000;
        timings.deviceCheckMs = 300;
        timings.exitMs = 1000;
        window->setBootTimings(timings);
        window->setFirmwarePacketTimeout(500);
    }

    void TearDown() override
    {
        if (window) {
            QTest::keyRelease(window.get(), Qt::Key_Shift);
        }
        window.reset();
        pairs.clear();
    }

    // A pedal on a port pair of its own (or on the last pair made, when
    // sharing); a whole image brings it to versionAfter.
    std::shared_ptr<HxPedalSim> addPedal(int product, int firmware, int versionAfter = -1)
    {
        HxPedalSimConfig config = pedalConfig(product, 0);
        config.firmwareVersion = firmware;
        std::unique_ptr<HxPedalSimPorts> ports = openPedalPortsOrFail({config});
        if (!ports) {
            return nullptr;
        }
        pairs.push_back(std::move(ports));
        std::shared_ptr<HxPedalSim> pedal = pairs.back()->pedals().constFirst();
        HxPedalSimBootFaults faults;
        faults.versionAfterUpdate = versionAfter;
        pedal->bootCode().setFaults(faults);
        return pedal;
    }

    // The update server offers version (four digits) of product with image.
    void servePackage(int product, const QByteArray& version, const TestImage& image)
    {
        server.servePackage(product, version, {{"fw.syx", image.bytes()}});
    }

    // Answers the next chooser with the button of that text (empty: closes
    // it) and keeps what it listed.
    void answerChooser(const QString& button)
    {
        script.then([this, button](QWidget* modal) {
            HxDeviceUpdaterMgr* chooser = window->firmwareChooser();
            if (!chooser || chooser->dialog() != modal) {
                return false;
            }
            QDialog* dialog = chooser->dialog();
            ChooserView view;
            QListWidget* list = chooser->listWidget();
            for (int row = 0; row < list->count(); ++row) {
                view.names << list->item(row)->text();
                view.statuses << list->item(row)->data(HxDeviceUpdaterMgr::statusRole).toString();
            }
            view.updateButton = chooser->updateButton()->text();
            view.updateOffered = chooser->updateButton()->isVisibleTo(dialog) &&
                                 chooser->updateButton()->isEnabled();
            choosers << view;
            if (button.isEmpty()) {
                dialog->close();
                return true;
            }
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                if (b->text() == button) {
                    b->click();
                    return true;
                }
            }
            ADD_FAILURE() << "no chooser button " << qPrintable(button);
            dialog->reject();
            return true;
        });
    }

    // The main window's rescans drop every other connection to the device
    // manager's signals: make them again whenever they are gone.
    void watch()
    {
        HxDeviceMgr* mgr = window->deviceMgr();
        if (!mgr) {
            return;
        }
        if (!scanLink) {
            scanLink =
                QObject::connect(mgr, &HxDeviceMgr::scanComplete, &context,
                                 [this](const HxDeviceConnectionList_t& list) { scans << list; });
        }
        if (!availableLink) {
            availableLink =
                QObject::connect(mgr, &HxDeviceMgr::deviceAvailable, &context,
                                 [this](quint32 id) { available << qMakePair(scans.size(), id); });
        }
    }

    bool waitFor(const std::function<bool()>& done, int timeoutMs)
    {
        return pumpUntil(
            [this, &done] {
                watch();
                return done();
            },
            timeoutMs);
    }

    bool startAndScan()
    {
        showStarted(*window);
        return waitFor([this] { return !scans.isEmpty(); }, scanWaitMs);
    }

    // Announcements that followed scan number n (from 1).
    QList<quint32> announcedAfterScan(int n) const
    {
        QList<quint32> ids;
        for (const auto& entry : available) {
            if (entry.first == n) {
                ids << entry.second;
            }
        }
        return ids;
    }

    AppTestFolders folders;
    WorkingFolder working{true};
    const int scanWaitMs = jackTestTimeoutMs() + 10000;
    LocalUpdateServer server;
    std::unique_ptr<MdiMainWindow> window;
    std::vector<std::unique_ptr<HxPedalSimPorts>> pairs;
    ModalScript script;
    QList<ChooserView> choosers;
    int quits = 0;
    QObject context;
    QMetaObject::Connection scanLink;
    QMetaObject::Connection availableLink;
    QList<HxDeviceConnectionList_t> scans;
    QList<QPair<int, quint32>> available;
};

TEST_F(FirmwareGate, ChoosingUpdateInstallsTheServersImageAndTheRescanOpensThePedal)
{
    std::shared_ptr<HxPedalSim> drevon = addPedal(1, 183, 190);
    ASSERT_TRUE(drevon);
    TestImage image;
    image.product = 1;
    servePackage(1, "0190", image);
    answerChooser(QStringLiteral("Update Drevon to v190"));
    script.box(QStringLiteral("OK"));

    const LogCapture log;
    ASSERT_TRUE(startAndScan());
    ASSERT_EQ(scans[0].size(), 1);
    const quint32 oldId = scans[0][0].id();
    EXPECT_TRUE(window->firmwareHeldBack(oldId));
    ASSERT_TRUE(waitFor([this] { return scans.size() == 2; }, scanWaitMs));
    ASSERT_EQ(choosers.size(), 1);
    EXPECT_EQ(choosers[0].names, QStringList{"Drevon"});
    EXPECT_EQ(choosers[0].statuses, QStringList{" Current v183 (Kavri requires v184+)"});
    EXPECT_TRUE(choosers[0].updateOffered);
    EXPECT_EQ(script.titles, QStringList{"Firmware Update Success"});
    EXPECT_EQ(drevon->bootCode().acceptedPackets(), image.sentForm());
    EXPECT_FALSE(drevon->bootCode().inBootMode());

    // The rescan finds the pedal at its new version, opens it without a chooser.
    ASSERT_EQ(scans[1].size(), 1);
    EXPECT_EQ(scans[1][0].midiIdentity().versionNumber(), 190);
    const quint32 newId = scans[1][0].id();
    ASSERT_TRUE(waitFor([this, newId] { return announcedAfterScan(2).contains(newId); },
                        jackTestTimeoutMs()));
    EXPECT_FALSE(window->firmwareHeldBack(newId));
    ASSERT_TRUE(waitFor([this] { return window->editors().size() == 1; }, jackTestTimeoutMs()));
    EXPECT_EQ(window->editors().first()->connection().midiIdentity().versionNumber(), 190);
    EXPECT_EQ(choosers.size(), 1);
    EXPECT_EQ(quits, 0);
    // The chooser asks the worker for nothing: no batch for an empty record.
    for (const QString& line : log.texts()) {
        EXPECT_FALSE(line.contains(QStringLiteral("was not found"))) << qPrintable(line);
    }
}

TEST_F(FirmwareGate, RefreshRescansQuitQuitsAndClosingQuitsUnlessAKeyWasHeld)
{
    struct Case
    {
        const char* name;
        QStringList answers; // one per chooser shown; empty closes it
        bool shiftHeld;
        int choosersShown;
        int quits;
        bool goesOn;
    };
    const Case cases[] = {
        {"quit", {"Quit Kavri"}, false, 1, 1, false},
        {"closed", {""}, false, 1, 1, false},
        {"refresh, then quit", {"Refresh", "Quit Kavri"}, false, 2, 1, false},
        {"closed while Shift is held", {""}, true, 1, 0, true},
    };
    ASSERT_TRUE(addPedal(1, 183));
    ASSERT_TRUE(addPedal(2, 134));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choosers.clear();
        quits = 0;
        scans.clear();
        available.clear();
        for (const QString& answer : c.answers) {
            answerChooser(answer);
        }
        if (c.shiftHeld) {
            QTest::keyPress(window.get(), Qt::Key_Shift, Qt::ShiftModifier);
        }
        // The first scan is the start-up's; a quit before closed the window.
        const bool started = window->hud() != nullptr;
        showStarted(*window);
        if (started) {
            window->detectDevices();
        }
        ASSERT_TRUE(waitFor([&] { return choosers.size() == c.choosersShown && script.done(); },
                            scanWaitMs * c.choosersShown));
        QTest::keyRelease(window.get(), Qt::Key_Shift);
        EXPECT_EQ(choosers.size(), c.choosersShown);
        // A quit closes the window first, once the scan's handling has returned.
        if (c.quits > 0) {
            waitFor([&] { return quits == c.quits; }, jackTestTimeoutMs());
        }
        EXPECT_EQ(quits, c.quits);
        EXPECT_EQ(window->isVisible(), c.quits == 0);
        ASSERT_EQ(scans.size(), c.choosersShown);
        for (const ChooserView& view : choosers) {
            EXPECT_EQ(view.names, QStringList({"Drevon", "Kelvane"}));
            EXPECT_EQ(view.statuses, QStringList({" Current v183 (Kavri requires v184+)",
                                                  " Valid Firmware (v134)"}));
        }
        for (const HxDeviceConnection& con : scans.last()) {
            EXPECT_EQ(window->firmwareHeldBack(con.id()), con.midiIdentity().memberId() == 1)
                << qPrintable(con.deviceName());
        }
        // Going on, only the up-to-date pedal gets an editor; quitting, none does.
        waitFor([this] { return !window->editors().isEmpty(); },
                c.goesOn ? jackTestTimeoutMs() : 1500);
        QStringList opened;
        for (HxMdiEditor* editor : window->editors()) {
            opened << editor->deviceName();
        }
        EXPECT_EQ(opened, c.goesOn ? QStringList{"Kelvane"} : QStringList());
    }
}

TEST_F(FirmwareGate, APedalBesideAnOldOneIsListedOnASharedBus)
{
    HxPedalSimConfig oldDrevon = pedalConfig(1, 0);
    oldDrevon.firmwareVersion = 183;
    HxPedalSimConfig kelvane = pedalConfig(2, 1);
    kelvane.firmwareVersion = 140;
    std::unique_ptr<HxPedalSimPorts> shared = openPedalPortsOrFail({oldDrevon, kelvane});
    ASSERT_TRUE(shared);
    pairs.push_back(std::move(shared));
    ASSERT_TRUE(addPedal(3, 150));
    answerChooser(QStringLiteral("Quit Kavri"));
    ASSERT_TRUE(startAndScan());
    ASSERT_EQ(scans[0].size(), 3);
    ASSERT_EQ(choosers.size(), 1);
    // Old pedals first, then the valid ones, then those sharing a pair with an old one.
    EXPECT_EQ(choosers[0].names, QStringList({"Drevon", "Ostrel", "Kelvane"}));
    EXPECT_EQ(choosers[0].statuses,
              QStringList({" Current v183 (Kavri requires v184+)", " Valid Firmware (v150)",
                           " Valid Firmware (v140), but on shared bus"}));
    EXPECT_TRUE(waitFor([this] { return quits == 1; }, jackTestTimeoutMs()));
}

TEST_F(FirmwareGate, ShiftShowsTheChooserForUpToDatePedalsWithoutAnUpdate)
{
    ASSERT_TRUE(addPedal(3, 144));
    answerChooser(QString());
    QTest::keyPress(window.get(), Qt::Key_Shift, Qt::ShiftModifier);
    ASSERT_TRUE(startAndScan());
    QTest::keyRelease(window.get(), Qt::Key_Shift);
    ASSERT_EQ(choosers.size(), 1);
    EXPECT_EQ(choosers[0].statuses, QStringList{" Valid Firmware (v144)"});
    EXPECT_FALSE(choosers[0].updateOffered);
    // Closed while Shift was held: the pedal is opened as usual.
    const quint32 id = scans[0][0].id();
    EXPECT_TRUE(
        waitFor([this, id] { return announcedAfterScan(1).contains(id); }, jackTestTimeoutMs()));
    EXPECT_FALSE(window->firmwareHeldBack(id));
    EXPECT_EQ(quits, 0);
}

TEST_F(FirmwareGate, WithoutOldPedalsNoChooserIsShownAndNoServerIsAsked)
{
    ASSERT_TRUE(addPedal(2, 134));
    ASSERT_TRUE(startAndScan());
    const quint32 id = scans[0][0].id();
    EXPECT_TRUE(
        waitFor([this, id] { return announcedAfterScan(1).contains(id); }, jackTestTimeoutMs()));
    EXPECT_TRUE(choosers.isEmpty());
    EXPECT_TRUE(server.http.requests().isEmpty());
}

TEST_F(FirmwareGate, APedalStuckInItsBootCodeIsListedAndRecoveredFromTheServer)
{
    std::shared_ptr<HxPedalSim> drevon = addPedal(1, 184, 190);
    ASSERT_TRUE(drevon);
    HxMidiOut toPedal;
    ASSERT_TRUE(toPedal.init());
    int target = -1;
    for (int i = 0; i < toPedal.portCount(); ++i) {
        if (toPedal.portNameAt(i) == pairs.back()->inputClientName() + QStringLiteral(":MIDI")) {
            target = i;
        }
    }
    ASSERT_TRUE(toPedal.open(target));
    toPedal.dataOut(TestImage::entry(1));
    ASSERT_TRUE(pumpUntil([&drevon] { return drevon->bootCode().inBootMode(); }));
    toPedal.close();

    TestImage image;
    image.product = 1;
    servePackage(1, "0190", image);
    // Listed as the Drevon its boot code reports, with the server's package for it.
    answerChooser(QStringLiteral("Update Drevon to v190"));
    script.box(QStringLiteral("OK"));
    ASSERT_TRUE(startAndScan());
    ASSERT_TRUE(waitFor([this] { return scans.size() == 2; }, scanWaitMs));
    ASSERT_EQ(choosers.size(), 1);
    EXPECT_EQ(choosers[0].names, QStringList{"Drevon"});
    EXPECT_EQ(choosers[0].statuses,
              QStringList{" Waiting in its boot code (Kavri requires v184+)"});
    EXPECT_TRUE(choosers[0].updateOffered);
    EXPECT_EQ(script.titles, QStringList({"Firmware Update Success"}));
    EXPECT_EQ(drevon->bootCode().acceptedPackets(), image.sentForm());
    EXPECT_FALSE(drevon->bootCode().inBootMode());
    ASSERT_EQ(scans[1].size(), 1);
    EXPECT_EQ(scans[1][0].deviceName(), QStringLiteral("Drevon"));
    EXPECT_EQ(scans[1][0].midiIdentity().versionNumber(), 190);
}

// An up-to-date pedal updated from its open editor: through the Device menu
// from the update server, and by an image dropped on it.
class FirmwareFromEditor : public FirmwareGate
{
protected:
    // The Kelvane opened at 134; a whole image brings it to 140.
    HxMdiEditor* openKelvane()
    {
        kelvane = addPedal(2, 134, 140);
        if (!kelvane || !startAndScan() ||
            !waitFor([this] { return window->getActiveEditor() != nullptr; },
                     jackTestTimeoutMs())) {
            return nullptr;
        }
        return window->getActiveEditor();
    }

    // After the update: the rescan opens the pedal again, at its new version.
    void expectReopenedAt(int version)
    {
        ASSERT_TRUE(waitFor([this] { return scans.size() == 2; }, scanWaitMs));
        ASSERT_TRUE(waitFor([this] { return window->editors().size() == 1; }, jackTestTimeoutMs()));
        EXPECT_EQ(window->editors().first()->connection().midiIdentity().versionNumber(), version);
        EXPECT_TRUE(choosers.isEmpty());
    }

    QAction* firmwareAction() const
    {
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == QStringLiteral("Firmware Update")) {
                return action;
            }
        }
        return nullptr;
    }

    std::shared_ptr<HxPedalSim> kelvane;
    // A whole read of the pedal's presets.
    const int startupReadWaitMs = jackTestTimeoutMs() * 8;
};

TEST_F(FirmwareFromEditor, TheDeviceMenuUpdatesTheActiveEditorsPedalAndRescans)
{
    TestImage image;
    image.product = 2;
    servePackage(2, "0140", image);
    HxMdiEditor* editor = openKelvane();
    ASSERT_TRUE(editor);
    QPointer<HxMdiEditor> before = editor;
    QAction* action = firmwareAction();
    ASSERT_TRUE(action);
    // The editor starts reading its presets shortly after it opens, and the
    // action stays off while it reads: the test may first see the editor on
    // either side of that start, so it waits for the read to end, and the
    // menus to take the editor back as idle, on their own.
    ASSERT_TRUE(waitFor([editor, action] { return !editor->isBusy() && action->isEnabled(); },
                        startupReadWaitMs));

    bool disabledMeanwhile = false;
    int editorsMeanwhile = -1;
    script.then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            return false;
        }
        disabledMeanwhile = !action->isEnabled();
        editorsMeanwhile = window->editors().size();
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == QStringLiteral("Check Update Server")) {
                b->click();
                return true;
            }
        }
        return false;
    });
    script.dialog<HxUpdateAvailableDialog>([](HxUpdateAvailableDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("installButton"))->click();
    });
    script.box(QStringLiteral("OK"));
    action->trigger();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(disabledMeanwhile);
    // Every editor is closed while the firmware is written.
    EXPECT_EQ(editorsMeanwhile, 0);
    EXPECT_EQ(script.titles, QStringList{"Firmware Update Success"});
    EXPECT_EQ(kelvane->bootCode().acceptedPackets(), image.sentForm());
    expectReopenedAt(140);
    EXPECT_NE(window->editors().first(), before.data());
}

TEST_F(FirmwareFromEditor, AnImageDroppedOnTheEditorIsInstalledOnceAgreedThenRescans)
{
    HxMdiEditor* editor = openKelvane();
    ASSERT_TRUE(editor);
    TestImage image;
    image.product = 2;
    script.box(QStringLiteral("Yes"));
    script.box(QStringLiteral("OK"));
    emit editor->firmwareDrop(HxMidiData(image.bytes()));
    // Installed from the event loop, once the drop has returned.
    EXPECT_TRUE(script.titles.isEmpty());
    EXPECT_TRUE(pumpUntil([this] { return script.done(); }, scanWaitMs));
    ASSERT_EQ(script.titles, QStringList({"Install Firmware?", "Firmware Update Success"}));
    EXPECT_TRUE(script.texts[0].contains(QStringLiteral("Kelvane")));
    EXPECT_EQ(kelvane->bootCode().acceptedPackets(), image.sentForm());
    expectReopenedAt(140);
}

} // namespace

// Detect Devices closes the editors, handing their edits to the collection
// tree; "Quit Kavri" in the chooser of the scan that follows leaves through the
// window's close, so the collection file keeps them and the settings are written.
TEST_F(FirmwareGate, QuitInTheChooserKeepsTheEditorsEditsAndWritesTheSettings)
{
    const std::shared_ptr<HxPedalSim> kelvane = addPedal(2, 134);
    ASSERT_TRUE(kelvane);
    kelvane->generatePresets();
    ASSERT_TRUE(startAndScan());
    ASSERT_TRUE(waitFor(
        [this] {
            const QMap<QString, HxMdiEditor*> editors = window->editors();
            return editors.size() == 1 && editors.first()->readAction()->isEnabled() &&
                   editors.first()->presetModel()->allPresets().size() == 200;
        },
        jackTestTimeoutMs() * 8));
    HxMdiEditor* editor = window->editors().first();
    const HxPresetDescription desc = editor->presetDescription();
    renamePresetInTable(*editor, 7, QStringLiteral("KEPT"));
    ASSERT_TRUE(editor->presetModel()->isDirty());
    QSettings().remove(QStringLiteral("geometry"));

    answerChooser(QStringLiteral("Quit Kavri"));
    QTest::keyPress(window.get(), Qt::Key_Shift, Qt::ShiftModifier);
    window->detectDevices();
    ASSERT_TRUE(waitFor([this] { return quits == 1; }, scanWaitMs));
    QTest::keyRelease(window.get(), Qt::Key_Shift);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QSettings().contains(QStringLiteral("geometry")));

    HxProjTreeModel saved({QStringLiteral("a"), QStringLiteral("b")}, QString());
    ASSERT_TRUE(saved.loadProject(
        HxLastPathSetting(QStringLiteral("collections"), QStringLiteral("vlmcol")).value()));
    QList<HxMidiDataList_t> autoSaves;
    for (int row = 0; row < saved.rowCount(); ++row) {
        const QModelIndex index = saved.index(row, 0);
        if (saved.data(index).toString().startsWith(QStringLiteral("Auto Save"))) {
            autoSaves << saved.collectionPresets(saved.nodeAt(index));
        }
    }
    ASSERT_EQ(autoSaves.size(), 1);
    ASSERT_EQ(autoSaves.first().size(), 200);
    EXPECT_EQ(desc.presetName(autoSaves.first().at(7)), QStringLiteral("KEPT"));
}
