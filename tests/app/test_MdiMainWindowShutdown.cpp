// Closing Kavri's main window with stand-in pedals on the private JACK
// server: the close ends, and ends in time, whatever the pedals do.

#include "app/HxMdiEditor.h"
#include "app/MdiMainWindow.h"
#include "connection/HxDeviceMgr.h"
#include "panel/HxMultiDevCtrl.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>

#include <memory>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

class ShutdownOnPedal : public JackPortTest
{
protected:
    void SetUp() override
    {
        JackPortTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        window = std::make_unique<MdiMainWindow>();
        ASSERT_FALSE(window->quitRequested());
    }

    void TearDown() override
    {
        window.reset();
        ports.reset();
    }

    // The window shown, its scan done and the pedal announced.
    bool startWithPedal(int product)
    {
        ports = openPedalPortsOrFail({pedalConfig(product, 0)});
        if (!ports) {
            return false;
        }
        pedal = ports->pedals().first();
        pedal->generatePresets();
        window->show();
        if (!window->deviceMgr()) {
            return false;
        }
        QObject::connect(window->deviceMgr(), &HxDeviceMgr::deviceAvailable, &context,
                         [this](quint32 id) { available << id; });
        return pumpUntil([this] { return !available.isEmpty(); }, jackTestTimeoutMs() + 10000);
    }

    AppTestFolders folders;
    WorkingFolder working{true};
    std::unique_ptr<MdiMainWindow> window;
    std::unique_ptr<HxPedalSimPorts> ports;
    std::shared_ptr<HxPedalSim> pedal;
    QObject context;
    QList<quint32> available;
};

} // namespace

TEST_F(ShutdownOnPedal, APedalThatStoppedAnsweringDoesNotHoldUpTheClose)
{
    ASSERT_TRUE(startWithPedal(1));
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
