#include "midilib/HxJackGraph.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackTestServer.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <atomic>
#include <stdexcept>

namespace {

// Connects and disconnects the peer's own ports through a client of the test's,
// straight through libjack, so only HxJackGraph stands between the call and
// the graph. The client listens to the driver's capture port and so hears
// the latency notices the server sends after each graph change, the ones
// libjack handles on a thread of its own, walking the client's port list.
class HxJackGraphTest : public JackPeerTest
{
protected:
    void SetUp() override
    {
        JackPeerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        jack_status_t status;
        client = jack_client_open("kavri-graph-test", JackNoStartServer, &status);
        ASSERT_NE(client, nullptr);
        jack_set_latency_callback(client, &HxJackGraphTest::countNotice, this);
        int activated = -1;
        HxJackGraph::change([&] { activated = jack_activate(client); });
        ASSERT_EQ(activated, 0);
        jack_port_t* listener = nullptr;
        HxJackGraph::change([&] {
            listener =
                jack_port_register(client, "listen", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        });
        ASSERT_NE(listener, nullptr);
        int linked = -1;
        HxJackGraph::change(
            [&] { linked = jack_connect(client, "system:capture_1", jack_port_name(listener)); });
        ASSERT_EQ(linked, 0);
    }

    void TearDown() override
    {
        if (client) {
            HxJackGraph::change([this] { jack_client_close(client); });
        }
    }

    static void countNotice(jack_latency_callback_mode_t, void* self)
    {
        ++static_cast<HxJackGraphTest*>(self)->notices;
    }

    void link(bool on)
    {
        const QByteArray from = source.toLocal8Bit();
        const QByteArray to = sink.toLocal8Bit();
        HxJackGraph::change([&] {
            if (on) {
                jack_connect(client, from.constData(), to.constData());
            } else {
                jack_disconnect(client, from.constData(), to.constData());
            }
        });
    }

    jack_client_t* client = nullptr;
    std::atomic<int> notices{0};
};

// The server switches to a changed graph a cycle after the call and tells
// the clients after that; change() returns only once they have been told.
TEST_F(HxJackGraphTest, ChangeReturnsOnceEveryClientHasBeenTold)
{
    for (int round = 0; round < 10; ++round) {
        int before = notices.load();
        link(true);
        EXPECT_GT(notices.load(), before) << round;
        EXPECT_EQ(HxJackGraph::connections(sink), QStringList{source}) << round;
        before = notices.load();
        link(false);
        EXPECT_GT(notices.load(), before) << round;
        EXPECT_TRUE(HxJackGraph::connections(sink).isEmpty()) << round;
    }
}

TEST_F(HxJackGraphTest, AFailedChangeLeavesLaterOnesWorking)
{
    EXPECT_THROW(HxJackGraph::change([] { throw std::runtime_error("refused"); }),
                 std::runtime_error);
    link(true);
    EXPECT_EQ(HxJackGraph::connections(sink), QStringList{source});
    // A released watch is opened again by the next change.
    HxJackGraph::release();
    link(false);
    EXPECT_TRUE(HxJackGraph::connections(sink).isEmpty());
}

TEST_F(HxJackGraphTest, CyclesAndNewConnectionsAreWaitedFor)
{
    EXPECT_TRUE(HxJackGraph::waitForCycles(2, jackTestTimeoutMs()));
    EXPECT_FALSE(HxJackGraph::waitForNewConnection(sink, {}, 50));
    link(true);
    EXPECT_TRUE(HxJackGraph::waitForNewConnection(sink, {}, jackTestTimeoutMs()));
    EXPECT_FALSE(HxJackGraph::waitForNewConnection(sink, {source}, 50));
}

} // namespace
