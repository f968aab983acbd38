// Closing Kavri's main window with stand-in pedals on the private JACK
// server: the close ends, and ends in time, whatever the pedals do.

#include "app/HxMdiEditor.h"
#include "app/MdiMainWindow.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "connection/HxDeviceMgr.h"
#include "panel/HxMultiDevCtrl.h"
#include "tests/app/MainWindowOnPorts.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

using ShutdownOnPedal = MainWindowDevices;

} // namespace

TEST_F(ShutdownOnPedal, APedalThatStoppedAnsweringDoesNotHoldUpTheClose)
{
    const std::shared_ptr<HxPedalSim> pedal = addPedal(1);
    ASSERT_TRUE(pedal);
    pedal->generatePresets();
    ASSERT_TRUE(startAndScan());
    ASSERT_TRUE(pumpUntil([this] { return !available.isEmpty(); }, scanWaitMs));
    // The editor's first read under way when the pedal falls silent, three
    // presets in.
    HxPedalSimFaults faults;
    faults.silentAfter = 3;
    pedal->setFaults(faults);
    const int before = int(pedal->received().size());
    ASSERT_TRUE(pumpUntil([&] {
        const QMap<QString, HxMdiEditor*> editors = window->editors();
        HxMdiEditor* editor = editors.isEmpty() ? nullptr : editors.first();
        return editor && !editor->readAction()->isEnabled() &&
               int(pedal->received().size()) > before + 3;
    }));

    QElapsedTimer closing;
    closing.start();
    EXPECT_TRUE(window->close());
    // Only a hang fails: the read's silent periods alone would take far longer.
    EXPECT_LT(closing.elapsed(), 8000) << closing.elapsed() << " ms";
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->editors().isEmpty());
    EXPECT_TRUE(window->deviceCtrl()->devices().isEmpty());
}

// The JACK server stops under Kavri and comes back with another pedal:
// Kavri lets its dead ports go (libjack crashes closing them), finds and
// reads the new pedal on Detect Devices, and exits cleanly.
TEST_F(ShutdownOnPedal, KavriOutlivesItsJackServerAndFindsAPedalOnTheNextOne)
{
    const std::shared_ptr<HxPedalSim> first = addPedal(1);
    ASSERT_TRUE(first);
    ASSERT_TRUE(startAndScan());
    ASSERT_TRUE(pumpUntil([this] { return !available.isEmpty(); }, scanWaitMs));
    ASSERT_TRUE(pumpUntil([this] { return window->editors().size() == 1; }, scanWaitMs));
    int unavailable = 0;
    QObject::connect(window->deviceMgr(), &HxDeviceMgr::deviceUnavailable, &context,
                     [&unavailable] { ++unavailable; });

    JackTestServer* server = JackTestEnvironment::server();
    server->stopUnderItsClients();
    // The watchdog misses the pedal.
    ASSERT_TRUE(pumpUntil([&] { return unavailable > 0; }, scanWaitMs));
    pairs.clear();
    ASSERT_TRUE(server->start()) << server->errorText().toStdString();
    const std::shared_ptr<HxPedalSim> second = addPedal(3);
    ASSERT_TRUE(second);
    second->generatePresets();

    QAction* detect = actionNamed(QStringLiteral("Detect Devices"));
    ASSERT_NE(detect, nullptr);
    detect->trigger();
    watch(window->deviceMgr());
    ASSERT_TRUE(pumpUntil([this] { return scans.size() == 2; }, scanWaitMs));
    ASSERT_EQ(scans[1].size(), 1);
    EXPECT_EQ(scans[1][0].midiIdentity().memberId(), 3);
    ASSERT_TRUE(pumpUntil(
        [&] {
            const QList<HxMdiEditor*> editors = window->editors().values();
            return editors.size() == 1 && editors[0]->readAction()->isEnabled() &&
                   editors[0]->presetModel()->allPresets() == second->presets();
        },
        2 * scanWaitMs));

    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->deviceCtrl()->devices().isEmpty());
}
