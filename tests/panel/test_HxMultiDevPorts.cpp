#include "panel/HxStripItem.h"
#include "tests/panel/PanelRig.h"
#include "tests/support/PumpUntil.h"
#include "tests/tools/pedalsim/PedalLink.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// Each pedal's front panel and model talking to a stand-in of that pedal over
// real ports: what the model sends goes out, what the pedal sends comes in.
class FrontPanelOverPorts : public JackPortTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        JackPortTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ports = std::make_unique<HxPedalSimPorts>();
        HxPedalSimConfig config;
        config.product = GetParam();
        pedal = ports->addPedal(config);
        QString error;
        ASSERT_TRUE(ports->open(QStringLiteral("panel pedal"), &error)) << error.toStdString();
        link = std::make_unique<PedalLink>();
        ASSERT_TRUE(link->open(*ports, &error)) << error.toStdString();
        rig = std::make_unique<PanelRig>(GetParam());
        QObject::connect(rig->model.get(), &HxDeviceBase::midiOut, &rig->owner,
                         [this](const HxMidiData& md) { link->send(md); });
    }
    void TearDown() override
    {
        rig.reset();
        link.reset();
        ports.reset();
    }
    // Hands what arrived from the pedal to the model, as the worker does.
    void deliver()
    {
        const HxMidiDataList_t arrived = link->messages();
        for (int i = delivered; i < arrived.size(); ++i) {
            rig->model->midiIn(arrived.at(i));
        }
        delivered = arrived.size();
    }

    std::unique_ptr<HxPedalSimPorts> ports;
    std::shared_ptr<HxPedalSim> pedal;
    std::unique_ptr<PedalLink> link;
    std::unique_ptr<PanelRig> rig;
    int delivered = 0;
};

// Knob 2's controller on each pedal.
QByteArray knob2Controller(int product)
{
    return QByteArray(1, char(product == 1 ? 0x09 : 0x12));
}

TEST_P(FrontPanelOverPorts, KnobGoesOutAndPedalChangeComesBackWithoutEcho)
{
    const QByteArray controller = knob2Controller(GetParam());
    rig->gui->knob(2)->setIndex(60, true);
    ASSERT_TRUE(pedal->waitForReceived(1, jackTestTimeoutMs()));
    EXPECT_EQ(pedal->received().last().bytes(), QByteArray("\xB0") + controller + '\x3F');
    ASSERT_TRUE(ports->waitUntilIdle(jackTestTimeoutMs()));

    rig->clear();
    const int before = pedal->receivedCount();
    const int arrivedBefore = link->count();
    ports->sendUnasked(pedal, HxMidiData(QByteArray("\xB0") + controller + '\x7F'));
    ASSERT_TRUE(link->waitFor(arrivedBefore + 1));
    delivered = arrivedBefore;
    deliver();
    EXPECT_EQ(rig->gui->knob(2)->index(), 121);
    // Give an echo every chance to reach the pedal before saying there is none.
    pumpUntil([] { return false; }, 200);
    ASSERT_TRUE(ports->waitUntilIdle(jackTestTimeoutMs()));
    EXPECT_EQ(pedal->receivedCount(), before);
    EXPECT_TRUE(rig->sent.isEmpty()) << rig->sent.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryPedal, FrontPanelOverPorts, ::testing::Values(1, 2, 3));

} // namespace
