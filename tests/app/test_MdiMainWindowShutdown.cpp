// Closing Kavri's main window with stand-in pedals on the private JACK
// server: the close ends, and ends in time, whatever the pedals do.

#include "app/HxMdiEditor.h"
#include "app/MdiMainWindow.h"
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
