#include "connection/HxConStatus.h"
#include "connection/HxDeviceMgrWorker.h"
#include "connection/HxMidiPortPair.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/support/JackTestServer.h"
#include "tests/support/LogCapture.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// The watchdog on a hand-moved clock: the test ticks it once per 200 ms
// period and sees exactly what each tick sends.
class WorkerWatchdog : public WorkerOnTestThread
{
protected:
    WorkerWatchdog() : WorkerOnTestThread(true) {}

    // Opens the pedals (one pair) and waits until every one is announced.
    // silentAfterHandshake: they answer nothing after the handshake, not even
    // the global-settings request, so no traffic moves the pings.
    bool openAndAnnounce(const QList<HxPedalSimConfig>& configs, bool silentAfterHandshake)
    {
        ports = openPedalPortsOrFail(configs);
        if (!ports) {
            return false;
        }
        HxDeviceConnectionList_t list;
        for (const std::shared_ptr<HxPedalSim>& pedal : ports->pedals()) {
            if (silentAfterHandshake) {
                HxPedalSimFaults faults;
                faults.silentAfter = 3;
                pedal->setFaults(faults);
            }
            list << recordFor(*ports, *pedal);
            ids << list.last().id();
        }
        worker->setConnectionList(list);
        worker->openPorts();
        if (!pumpUntil([&] { return events->available.size() == list.size(); })) {
            return false;
        }
        if (!silentAfterHandshake) {
            return pumpUntil([&] { return events->dataIn.size() == list.size(); });
        }
        return true;
    }

    HxConStatus* status(int i) const { return worker->status(ids.at(i)); }

    void tickOnce()
    {
        clock.now += 200;
        worker->tick();
    }

    std::unique_ptr<HxPedalSimPorts> ports;
    QList<quint32> ids;
};

const char* const pingTo0 = "F0 7E 00 06 01 F7";

TEST_F(WorkerWatchdog, SilentPedalIsPingedReportedMissingAndAnnouncedAgain)
{
    ASSERT_TRUE(openAndAnnounce({pedalConfig(1, 0)}, true));
    HxConStatus* stat = status(0);
    SentLog sent;
    sent.watch(stat);

    QList<int> pingTicks;
    int missingTick = -1;
    for (int k = 1; k <= 20 && missingTick < 0; ++k) {
        const int before = sent.count(pingTo0);
        tickOnce();
        if (sent.count(pingTo0) > before) {
            pingTicks << k;
        }
        if (!events->unavailable.isEmpty()) {
            missingTick = k;
        }
    }
    // Pinged after more than 1000 ms of quiet, again whenever the pair has
    // been quiet for more than 400 ms, missing on the first tick more than
    // 2000 ms after the tick that first saw the ping pending (tick 7).
    EXPECT_EQ(pingTicks, QList<int>({6, 9, 12, 15}));
    EXPECT_EQ(missingTick, 18);
    EXPECT_EQ(events->unavailable, QList<quint32>{ids[0]});
    EXPECT_EQ(stat->state(), HxConStatus::WaitingForIdent);
    EXPECT_FALSE(stat->isAvailable());
    EXPECT_EQ(stat->pair()->availableCount, 0);
    EXPECT_TRUE(ports->pedals().first()->waitForReceived(4 + 4, jackTestTimeoutMs()))
        << "each ping reached the pedal";

    // Back again: it answers the next identity request, which comes one
    // retry period after the first tick that saw it missing.
    ports->pedals().first()->setFaults(HxPedalSimFaults());
    int reaskTick = -1;
    for (int k = 19; k <= 30 && reaskTick < 0; ++k) {
        const int before = sent.count(pingTo0);
        tickOnce();
        if (sent.count(pingTo0) > before) {
            reaskTick = k;
        }
    }
    EXPECT_EQ(reaskTick, 24);
    ASSERT_TRUE(pumpUntil([&] { return events->available.size() == 2; }));
    EXPECT_EQ(events->available, QList<quint32>({ids[0], ids[0]}));
    EXPECT_EQ(worker->connectionById(ids[0]).esn(), ports->pedals().first()->serialNumber());
    EXPECT_EQ(stat->state(), HxConStatus::Ready);
}

TEST_F(WorkerWatchdog, PedalAnsweringEveryPingIsNeverReported)
{
    ASSERT_TRUE(openAndAnnounce({pedalConfig(2, 3)}, false));
    HxConStatus* stat = status(0);
    SentLog sent;
    sent.watch(stat);

    QList<int> pingTicks;
    for (int k = 1; k <= 40; ++k) {
        const int before = sent.count("F0 7E 03 06 01 F7");
        tickOnce();
        if (sent.count("F0 7E 03 06 01 F7") > before) {
            pingTicks << k;
            EXPECT_EQ(stat->state(), HxConStatus::WaitingForWatchdogIdent);
            ASSERT_TRUE(pumpUntil([&] { return stat->state() == HxConStatus::Ready; }));
        }
    }
    EXPECT_EQ(pingTicks, QList<int>({6, 12, 18, 24, 30, 36}));
    EXPECT_TRUE(events->unavailable.isEmpty());
    EXPECT_TRUE(stat->isAvailable());
}

TEST_F(WorkerWatchdog, LateTickOnlyResynchronises)
{
    ASSERT_TRUE(openAndAnnounce({pedalConfig(1, 0)}, true));
    HxConStatus* stat = status(0);
    SentLog sent;
    sent.watch(stat);

    // The worker was held up for a second: quiet long enough for a ping,
    // but the late tick sends nothing.
    clock.now += 1000;
    worker->tick();
    EXPECT_EQ(sent.count(pingTo0), 0);
    EXPECT_EQ(stat->state(), HxConStatus::Ready);
    tickOnce();
    EXPECT_EQ(sent.count(pingTo0), 1) << "pings resume on the tick after";

    // A late tick while the ping is pending keeps the first ping time, so the
    // pedal is still reported missing 2000 ms after it.
    tickOnce();
    const qint64 firstPing = stat->firstPingTime();
    clock.now += 1000;
    worker->tick();
    EXPECT_EQ(stat->firstPingTime(), firstPing);
    EXPECT_EQ(stat->pair()->lastActivity, clock.now);
    while (events->unavailable.isEmpty() && clock.now - firstPing <= 2400) {
        tickOnce();
    }
    EXPECT_EQ(events->unavailable, QList<quint32>{ids[0]});
    EXPECT_GT(clock.now - firstPing, 2000);
    EXPECT_LE(clock.now - firstPing, 2200);
}

TEST_F(WorkerWatchdog, SharedPairPingsItsOwnerOnlyAndReportsEveryPedal)
{
    ASSERT_TRUE(openAndAnnounce({pedalConfig(1, 0), pedalConfig(2, 1), pedalConfig(3, 2)}, true));
    EXPECT_EQ(worker->pairCount(), 1);
    EXPECT_EQ(status(0)->memberId(), -1);
    EXPECT_EQ(status(1)->memberId(), 1);
    EXPECT_EQ(status(2)->memberId(), 2);
    for (const HxDeviceConnection& rec : worker->connectionList()) {
        EXPECT_TRUE(rec.isSharedBus());
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(worker->connectionById(ids[i]).esn(), ports->pedals().at(i)->serialNumber());
    }
    SentLog sent;
    sent.watch(status(0));

    int missingTick = -1;
    for (int k = 1; k <= 20 && missingTick < 0; ++k) {
        tickOnce();
        if (!events->unavailable.isEmpty()) {
            missingTick = k;
        }
    }
    EXPECT_EQ(missingTick, 18);
    EXPECT_EQ(sent.count(pingTo0), 4);
    EXPECT_EQ(sent.messages.size(), 4) << "the other pedals are never pinged";
    QList<quint32> reported = events->unavailable;
    std::sort(reported.begin(), reported.end());
    QList<quint32> all = ids;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(reported, all);
    EXPECT_EQ(status(0)->pair()->availableCount, 0);
}

TEST_F(WorkerWatchdog, BusyOrSaturatedConnectionsAreLeftAlone)
{
    ASSERT_TRUE(openAndAnnounce({pedalConfig(1, 0), pedalConfig(2, 1)}, true));
    HxConStatus* owner = status(0);
    HxConStatus* member = status(1);
    HxMidiPortPair* pair = owner->pair();
    SentLog sent;
    sent.watch(owner);

    // A batch job on the member: the owner is not pinged (its sibling is
    // busy) and the member itself is never pinged or reported.
    member->setState(HxConStatus::FetchBusy);
    for (int k = 0; k < 30; ++k) {
        tickOnce();
    }
    EXPECT_TRUE(sent.messages.isEmpty());
    EXPECT_TRUE(events->unavailable.isEmpty());
    member->setState(HxConStatus::Ready);

    // More than 400 bytes a second on the shared input: a pending ping is
    // given up and the owner is simply taken as Ready.
    const HxMidiData notice = HxMidiData::concatMidiData(HxMidiData("F0 00 01 55 12 02 61"),
                                                         QByteArray(92, '\x01') + '\xF7');
    auto trafficOnPair = [&] {
        const int seen = events->dataIn.size();
        ports->sendUnasked(ports->pedals().at(1), notice);
        return pumpUntil([&] { return events->dataIn.size() > seen; });
    };
    for (int k = 0; k < 10; ++k) {
        ASSERT_TRUE(trafficOnPair());
        tickOnce();
    }
    ASSERT_TRUE(trafficOnPair());
    owner->setState(HxConStatus::WaitingForWatchdogIdent);
    pair->lastActivity = clock.now - 5000;
    tickOnce();
    EXPECT_GT(pair->inputRate, 400.0);
    EXPECT_EQ(owner->state(), HxConStatus::Ready);
    EXPECT_EQ(pair->lastActivity, clock.now);
    EXPECT_TRUE(sent.messages.isEmpty());
    EXPECT_TRUE(events->unavailable.isEmpty());
}

// A pedal on a shared pair that lost its connection is asked for its identity
// again every second, but never while another pedal on the pair runs a job:
// its answer would land in the middle of that job.
TEST_F(WorkerWatchdog, IdentityIsAskedAgainOnlyWhenNoSiblingIsBusy)
{
    ASSERT_TRUE(openAndAnnounce({pedalConfig(1, 0), pedalConfig(2, 1)}, true));
    HxConStatus* owner = status(0);
    HxConStatus* member = status(1);
    SentLog sent;
    sent.watch(owner);
    const char* const askMember = "F0 7E 01 06 01 F7";

    member->setAvailable(false);
    member->setState(HxConStatus::WaitingForIdent);
    owner->setState(HxConStatus::FetchBusy);
    for (int k = 0; k < 30; ++k) {
        tickOnce();
    }
    EXPECT_EQ(sent.count(askMember), 0) << "asked while the owner fetches";

    owner->setState(HxConStatus::Ready);
    tickOnce();
    EXPECT_EQ(sent.count(askMember), 1) << "asked on the first tick after the job";
    for (int k = 0; k < 5; ++k) {
        tickOnce();
    }
    EXPECT_EQ(sent.count(askMember), 2) << "and a second later again";
}

// A pedal that answers with another identity than the one found by the scan
// keeps answering so to every request: the warning is logged once, and again
// only when the answer changes or after the pedal was itself once more.
TEST_F(WorkerWatchdog, AChangedIdentityIsReportedOnceAndThenOnChange)
{
    ASSERT_TRUE(openAndAnnounce({pedalConfig(1, 0)}, true));
    HxConStatus* stat = status(0);
    const QByteArray own = ports->pedals().at(0)->identityReply().bytes();
    QByteArray other = own;
    other[2] = 0x05; // another device id
    QByteArray third = own;
    third[2] = 0x06;

    struct Step
    {
        HxConStatus::State state;
        QByteArray reply;
        int mismatches; // "Identity Response mismatch" so far
        int changes;    // "Identity has changed" so far
    };
    const Step steps[] = {
        {HxConStatus::WaitingForIdent, other, 1, 0},
        {HxConStatus::WaitingForIdent, other, 1, 0},
        {HxConStatus::WaitingForWatchdogIdent, other, 1, 0},
        {HxConStatus::WaitingForIdent, third, 2, 0},
        {HxConStatus::WaitingForWatchdogIdent, other, 2, 1},
        {HxConStatus::WaitingForWatchdogIdent, other, 2, 1},
        {HxConStatus::WaitingForWatchdogIdent, own, 2, 1},
        {HxConStatus::WaitingForWatchdogIdent, other, 2, 2},
    };
    LogCapture log;
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++n);
        stat->setState(step.state);
        worker->advanceStateForIdentity(stat, step.reply);
        EXPECT_EQ(log.count(QStringLiteral("Identity Response mismatch: cur state=")),
                  step.mismatches);
        EXPECT_EQ(log.count(QStringLiteral("Identity has changed")), step.changes);
    }
}

TEST_F(WorkerWatchdog, WaitForStateAndBusRate)
{
    ASSERT_TRUE(openAndAnnounce({pedalConfig(1, 0)}, true));
    HxConStatus* stat = status(0);

    EXPECT_TRUE(worker->waitForState(stat, HxConStatus::Ready, 0, HxDeviceMgrWorker::StateEqual))
        << "a relation that holds needs no waiting";
    EXPECT_FALSE(
        worker->waitForState(stat, HxConStatus::Ready, 30, HxDeviceMgrWorker::StateNotEqual));
    QTimer::singleShot(10, [stat] { stat->setState(HxConStatus::WaitingForIdent); });
    EXPECT_TRUE(worker->waitForState(stat, HxConStatus::WaitingForIdent, 1000,
                                     HxDeviceMgrWorker::StateAtOrAbove));

    HxMidiPortPair* pair = stat->pair();
    EXPECT_FALSE(worker->isBusSaturated(stat, clock.now)) << "first call starts the window";
    EXPECT_EQ(pair->rateWindowStart, clock.now);
    pair->byteCount = 1000;
    worker->updateBusRate(pair, clock.now + 1000);
    pair->byteCount = 1000;
    worker->updateBusRate(pair, clock.now + 2000);
    EXPECT_NEAR(pair->inputRate, 1000.0 * 2 / 7, 0.01);
    EXPECT_EQ(pair->byteCount, 0);
    EXPECT_EQ(pair->rateWindowStart, clock.now + 2000);
}

TEST_F(WorkerWatchdog, ResendCurrentCommand)
{
    ASSERT_TRUE(openAndAnnounce({pedalConfig(1, 0)}, true));
    HxConStatus* stat = status(0);
    SentLog sent;
    sent.watch(stat);

    EXPECT_FALSE(worker->resendCurrentCommand(stat)) << "no command with a time-out";
    stat->setCurrentCommand({HxMidiData("F0 00 01 55 12 01 34 00 00 00 14 F7"),
                             HxConStatus::Fetch_WaitingForPresetChecksum, 3000});
    EXPECT_TRUE(worker->resendCurrentCommand(stat));
    ASSERT_EQ(sent.messages.size(), 1);
    EXPECT_EQ(sent.messages.first(), stat->currentCommand().message);
    EXPECT_EQ(stat->awaitedState(), HxConStatus::Fetch_WaitingForPresetChecksum);
    EXPECT_EQ(stat->replyTimeout(), 3000);

    stat->setClosing(true);
    EXPECT_FALSE(worker->resendCurrentCommand(stat));
    EXPECT_EQ(sent.messages.size(), 1);
    stat->setClosing(false);
}

} // namespace
