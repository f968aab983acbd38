/*
 * Checks which pedals the firmware gate holds back and what the main window does after scanning
 * for devices. The gate tests feed it connections built from made-up identity replies. The window
 * tests add simulated pedals, start the window and follow two lists: scans, with one result per
 * finished scan, and available, with the ids of announced pedals. Both lists keep growing during a
 * test, so sizes expected after a rescan include the first scan. A test that rescans has to call
 * watch() again before it waits on either list.
 */
#include "app/HUD.h"
#include "app/HxDockWidget.h"
#include "app/HxFirmwareGate.h"
#include "app/HxImgLabel.h"
#include "app/HxMdiEditor.h"
#include "app/HxSplashScreen.h"
#include "app/MdiMainWindow.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxTableView.h"
#include "connection/HxDeviceMgr.h"
#include "resources/KavriResources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/MainWindowOnPorts.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/support/JackMidiPeer.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The comma operator runs the registration and then yields true, so it happens while globals are
// initialized, before a test needs a picture.
const bool builtInImagesRegistered = (initKavriResources(), true);
[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// Makes a connection from an identity reply written as hex text. The firmware string goes in as
// its ASCII bytes, so pedal(0x12, 1, "0183") carries F0 7E 00 06 02 00 01 55 12 00 01 00 30 31 38
// 33 F7. Family and member must each fit in one byte, since the bytes after them are fixed.
HxDeviceConnection pedal(int family, int member, const char* firmware, int portIndex = 0)
{
    HxDeviceConnection con;
    con.setInPort(portIndex, QStringLiteral("in %1").arg(portIndex));
    con.setOutPort(portIndex, QStringLiteral("out %1").arg(portIndex));
    con.setIdentityFromReply(
        HxMidiData(QStringLiteral("F0 7E 00 06 02 00 01 55 %1 00 %2 00 %3 F7")
                       .arg(family, 2, 16, QLatin1Char('0'))
                       .arg(member, 2, 16, QLatin1Char('0'))
                       .arg(QString::fromLatin1(QByteArray(firmware).toHex(' ')))));
    return con;
}

// Every pedal has an editor that is ready and shows all of its presets.
bool allPresetsShown(const MdiMainWindow& window,
                     const std::vector<std::shared_ptr<HxPedalSim>>& pedals)
{
    const QList<HxMdiEditor*> editors = window.editors().values();
    // An editor counts for a pedal when its model holds the same preset list; serial numbers are
    // not looked at. Without editors the result is false for a non-empty pedal list, so callers
    // can poll before an editor exists.
    return std::all_of(pedals.begin(), pedals.end(), [&](const std::shared_ptr<HxPedalSim>& p) {
        return std::any_of(editors.begin(), editors.end(), [&](HxMdiEditor* editor) {
            return editor->tableView()->isEnabled() && editor->readAction()->isEnabled() &&
                   editor->presetModel()->allPresets() == p->presets();
        });
    });
}

} // namespace

TEST(FirmwareGate, APedalBelowItsProductsMinimumIsTooOld)
{
    struct Case
    {
        int family;
        int member;
        const char* firmware;
        bool tooOld;
    };
    // The cases sit in pairs around each minimum: member 1 passes from 184 on, member 2 from 134
    // and member 3 from 144.
    const Case cases[] = {
        {0x12, 1, "0183", true},
        {0x12, 1, "0184", false},
        {0x12, 2, "0133", true},
        {0x12, 2, "0134", false},
        {0x12, 3, "0143", true},
        {0x12, 3, "0144", false},
        // Never compared: another member, another family.
        {0x12, 4, "0001", false},
        {0x13, 1, "0001", false},
    };
    for (const Case& c : cases) {
        const HxDeviceConnection con = pedal(c.family, c.member, c.firmware);
        // Checks the input first: "0183" has to arrive as the decimal number 183, or the gate's
        // answer would say nothing about the minimum.
        ASSERT_EQ(con.midiIdentity().versionNumber(), QByteArray(c.firmware).toInt());
        EXPECT_EQ(HxFirmwareGate::isTooOld(con), c.tooOld)
            << c.family << " " << c.member << " " << c.firmware;
    }
}

TEST(FirmwareGate, AnUpToDatePedalBesideAnOldOneIsOnASharedBus)
{
    const HxDeviceConnection oldDrevon = pedal(0x12, 1, "0183", 0);
    const HxDeviceConnection kelvaneBeside = pedal(0x12, 2, "0134", 0);
    const HxDeviceConnection ostrelElsewhere = pedal(0x12, 3, "0144", 1);
    const HxDeviceConnection stranger = pedal(0x13, 1, "0001", 0);

    // The Kelvane at 134 is new enough but shares port 0 with the Drevon at 183, so it lands in
    // sharedBus; the Ostrel on port 1 stays valid. The pedal of family 0x13 appears in none of the
    // three lists. The Kelvane is passed before the old Drevon, so the result cannot depend on
    // meeting the old pedal first.
    const HxFirmwareSorting sorting =
        HxFirmwareGate::sort({stranger, kelvaneBeside, oldDrevon, ostrelElsewhere});
    ASSERT_EQ(sorting.needsUpdate.size(), 1);
    EXPECT_EQ(sorting.needsUpdate[0].id(), oldDrevon.id());
    ASSERT_EQ(sorting.sharedBus.size(), 1);
    EXPECT_EQ(sorting.sharedBus[0].id(), kelvaneBeside.id());
    ASSERT_EQ(sorting.valid.size(), 1);
    EXPECT_EQ(sorting.valid[0].id(), ostrelElsewhere.id());
}

TEST_F(MainWindowDevices, WithoutPedalsTheDockShowsHardwareNotFoundAndNothingIsOpened)
{
    ASSERT_TRUE(startAndScan());
    EXPECT_TRUE(scans[0].isEmpty());
    ASSERT_TRUE(processEventsUntil([this] {
        return splashText() == QStringLiteral("Device scan complete, nothing detected.");
    }));

    QWidget* content = window->deviceDetailsDock()->widget();
    ASSERT_NE(window->hardwareNotFoundLabel(), nullptr);
    EXPECT_TRUE(
        window->hardwareNotFoundLabel()->text().contains(QStringLiteral("Hardware Not Found")));
    EXPECT_TRUE(content->isAncestorOf(window->hardwareNotFoundLabel()));
    for (const char* product : {"Drevon", "Kelvane", "Ostrel"}) {
        auto* picture =
            content->findChild<HxImgLabel*>(QStringLiteral("offline") + QLatin1String(product));
        ASSERT_NE(picture, nullptr) << product;
        EXPECT_EQ(picture->minimumSize(), QSize(120, 120));
        EXPECT_FALSE(picture->grab().toImage().isNull());
    }
    // The panel's buttons and pictures are the menu's actions.
    for (const char* product : {"Drevon", "Kelvane", "Ostrel"}) {
        QAction* action = actionNamed(QStringLiteral("Offline ") + QLatin1String(product));
        ASSERT_NE(action, nullptr) << product;
        // Counted, not flagged, so a picture wired to its action twice would fail with 2.
        int triggered = 0;
        QObject::connect(action, &QAction::triggered, &context, [&triggered] { ++triggered; });
        auto* picture =
            content->findChild<HxImgLabel*>(QStringLiteral("offline") + QLatin1String(product));
        click(picture);
        EXPECT_EQ(triggered, 1) << product;
    }
    QString dialogTitle;
    // Queued before the click because the dialog is modal: click() returns only after it has
    // closed, and this timer fires inside the dialog's own event loop, where it can read the title
    // and close it.
    QTimer::singleShot(0, [&dialogTitle] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialogTitle = dialog->windowTitle();
            dialog->close();
        }
    });
    content->findChild<QPushButton*>(QStringLiteral("midiAdapterListButton"))->click();
    EXPECT_EQ(dialogTitle, QStringLiteral("Preferences"));

    // No port was opened, so nothing is announced.
    QCoreApplication::processEvents();
    EXPECT_TRUE(available.isEmpty());
}

TEST_F(MainWindowDevices, TheSyncBoxPortIsNeverAsked)
{
    JackMidiPeer syncBox(QStringLiteral("Micro"));
    const QString excluded = syncBox.addSink(QStringLiteral(" Sync In - Out All"));
    // This port is the control: an event arriving here proves that the scan reached this client,
    // so silence on the excluded port means that it was skipped.
    const QString other = syncBox.addSink(QStringLiteral("other"));
    ASSERT_EQ(excluded, QStringLiteral("Micro: Sync In - Out All"));
    ASSERT_TRUE(startAndScan());
    EXPECT_TRUE(syncBox.waitForEvents(other, 1, jackTestTimeoutMs()));
    EXPECT_TRUE(syncBox.events(excluded).isEmpty());
}

TEST_F(MainWindowDevices, ThreePedalsAreScannedAndOpened)
{
    ASSERT_TRUE(addPedal(1));
    ASSERT_TRUE(addPedal(2));
    ASSERT_TRUE(addPedal(3));
    ASSERT_TRUE(startAndScan());
    ASSERT_EQ(scans[0].size(), 3);
    EXPECT_EQ(splashText(),
              QStringLiteral("Device scan complete. 3 devices detected, connecting..."));
    ASSERT_TRUE(pumpUntil([this] { return available.size() == 3; }));
    for (int product : {1, 2, 3}) {
        EXPECT_TRUE(available.contains(idOf(product))) << product;
        EXPECT_FALSE(window->firmwareHeldBack(idOf(product))) << product;
    }
}

TEST_F(MainWindowDevices, DetectHardwareRescansOnceAndAnnouncesEachPedalOnce)
{
    ASSERT_TRUE(addPedal(3));
    ASSERT_TRUE(startAndScan());
    ASSERT_EQ(scans[0].size(), 1);
    EXPECT_EQ(splashText(),
              QStringLiteral("Device scan complete. 1 device detected, connecting..."));
    ASSERT_TRUE(pumpUntil([this] { return available.size() == 1; }));

    // The rescan goes through the hardware-not-found panel's button (shown
    // once no editor is open), and drops every other connection to the
    // manager's signals; watch again.
    window->closeAllDevices();
    auto* detect = window->deviceDetailsDock()->widget()->findChild<QPushButton*>(
        QStringLiteral("detectHardwareButton"));
    ASSERT_NE(detect, nullptr);
    detect->click();
    watch(window->deviceMgr());
    EXPECT_EQ(window->hud()->message(), QStringLiteral("Looking for \nVelmari MIDI \nDevices"));
    ASSERT_TRUE(pumpUntil([this] { return scans.size() == 2; }, scanWaitMs));
    ASSERT_TRUE(pumpUntil([this] { return available.size() == 2; }));
    // Each pedal is announced once per scan.
    EXPECT_FALSE(pumpUntil([this] { return available.size() > 2; }, 1500));
}

// A musician plugs pedals in while Kavri runs: Detect Devices finds them
// all, and each pedal is asked for its serial number and read over its own
// ports.
TEST_F(MainWindowDevices, DetectDevicesFindsPedalsStartedAfterKavri)
{
    std::vector<std::shared_ptr<HxPedalSim>> pedals{addPedal(1)};
    ASSERT_TRUE(pedals[0]);
    pedals[0]->generatePresets();
    ASSERT_TRUE(startAndScan());
    ASSERT_EQ(scans[0].size(), 1);
    ASSERT_TRUE(pumpUntil([this] { return available.size() == 1; }, scanWaitMs));
    ASSERT_TRUE(pumpUntil([&] { return allPresetsShown(*window, pedals); }, scanWaitMs));

    for (int product : {2, 3}) {
        pedals.push_back(addPedal(product));
        ASSERT_TRUE(pedals.back());
        pedals.back()->generatePresets();
    }
    // Forgets the traffic of the first scan and read, so the messages counted at the end belong to
    // the rescan alone.
    for (const std::shared_ptr<HxPedalSim>& pedal : pedals) {
        pedal->clearTraffic();
    }
    QAction* detect = actionNamed(QStringLiteral("Detect Devices"));
    ASSERT_NE(detect, nullptr);
    detect->trigger();
    watch(window->deviceMgr());
    ASSERT_TRUE(pumpUntil([this] { return scans.size() == 2; }, scanWaitMs));
    ASSERT_EQ(scans[1].size(), 3);
    for (std::size_t k = 0; k < pedals.size(); ++k) {
        const HxPedalSimPorts& ports = *pairs[k];
        const quint32 id = idOf(pedals[k]->product());
        // Looked up by id, so the order of the scan result does not matter. Without a match the
        // position equals the list's size and value() returns a default connection instead of
        // reading past the end.
        const HxDeviceConnection con = scans[1].value(
            int(std::find_if(scans[1].begin(), scans[1].end(),
                             [id](const HxDeviceConnection& c) { return c.id() == id; }) -
                scans[1].begin()));
        // The directions cross over: the window's out port is the pedal's input, and the other way
        // round.
        EXPECT_EQ(con.outPortName(), ports.inputClientName() + QStringLiteral(":MIDI")) << k;
        EXPECT_EQ(con.inPortName(), ports.outputClientName() + QStringLiteral(":MIDI")) << k;
    }
    ASSERT_TRUE(pumpUntil([&] { return allPresetsShown(*window, pedals); }, 3 * scanWaitMs));
    EXPECT_EQ(window->editors().size(), 3);
    for (std::size_t k = 0; k < pedals.size(); ++k) {
        const std::shared_ptr<HxPedalSim>& pedal = pedals[k];
        // For product 2 a serial request is F0 00 01 55 12 02 21 F7. A preset request has 67 at
        // index 6 and a 14-bit preset number from index 7 on; the numbers go into a set, so a
        // repeated request counts once.
        const QByteArray header = QByteArray::fromHex("F000015512") + char(pedal->product());
        int serialRequests = 0;
        QSet<int> read;
        for (const HxMidiData& md : pedal->received()) {
            if (md.bytes() == header + QByteArray::fromHex("21F7")) {
                ++serialRequests;
            } else if (md.bytes().startsWith(header + QByteArray::fromHex("67"))) {
                read.insert(md.get14(7, -1));
            }
        }
        EXPECT_GE(serialRequests, 1) << pedal->product();
        // The first pedal has a backup from its first read, which this read starts from.
        if (k > 0) {
            EXPECT_EQ(read.size(), pedal->presetCount()) << pedal->product();
        }
    }
}

TEST_F(MainWindowDevices, ShowingTheHardwareNotFoundPanelKeepsTheDocksVisibility)
{
    showStarted(*window);
    QLabel* first = window->hardwareNotFoundLabel();
    window->deviceDetailsDock()->hide();
    window->showHardwareNotFound(true);
    EXPECT_FALSE(window->deviceDetailsDock()->isVisible());
    // A new label shows that the call did rebuild the panel, so the dock did not stay hidden
    // merely because nothing happened.
    EXPECT_NE(window->hardwareNotFoundLabel(), first);
    window->deviceDetailsDock()->show();
    window->showHardwareNotFound(true);
    EXPECT_TRUE(window->deviceDetailsDock()->isVisible());
    EXPECT_TRUE(
        window->deviceDetailsDock()->widget()->isAncestorOf(window->hardwareNotFoundLabel()));

    // Tall enough for the panel to fit in half of it.
    window->resize(1600, 1800);
    window->deviceDetailsDock()->setFloating(true);
    EXPECT_EQ(window->deviceDetailsDock()->height(), window->height() / 2);
}
