/*
 * Runs the device manager worker on its own thread against simulated pedals behind JACK MIDI ports
 * and checks what it announces. A test first opens the pedals, which fills the connection records,
 * then starts the worker with those records and pumps until the collected signals show the
 * expected announcements. Connection states are changed by blocking calls into the worker's
 * thread, so the test continues only once the change is made. At the end the ports are closed
 * before the thread is stopped.
 */
#include "connection/HxConStatus.h"
#include "connection/HxDeviceMgrWorker.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The value itself is not used; initialising it makes the registration run before main, ahead of
// the tests.
[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// Linux lists each thread of the process as a directory under /proc/self/task, so the number of
// entries is the number of threads.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

// The worker as the program runs it: on a thread of its own, started with
// the thread, reached through queued and blocking-queued calls only.
class WorkerOnThread : public JackPortTest
{
protected:
    // Also runs after a failed ASSERT has left a test early. If the worker is already destroyed,
    // its QPointer is null and closing is skipped, since there is no object left to call.
    void TearDown() override
    {
        if (thread) {
            if (worker) {
                closePorts();
            }
            stopThread();
        }
    }

    // Each inner list holds the pedals that share one port pair. Records and pedals are appended
    // together, so the same index means the same pedal in both, and the tests rely on that.
    bool openPedals(const QList<QList<HxPedalSimConfig>>& pairs)
    {
        for (const QList<HxPedalSimConfig>& configs : pairs) {
            std::unique_ptr<HxPedalSimPorts> ports = openPedalPortsOrFail(configs);
            if (!ports) {
                return false;
            }
            for (const std::shared_ptr<HxPedalSim>& pedal : ports->pedals()) {
                records << recordFor(*ports, *pedal);
                pedals << pedal;
            }
            pedalPorts.push_back(std::move(ports));
        }
        return true;
    }

    // The timing is adjusted before the thread starts, while no other thread can be reading it.
    // The worker is created anew here, so the pedals must be open already for their records to be
    // passed along.
    void startWorker(const std::function<void(HxWorkerTiming&)>& adjust = nullptr)
    {
        worker = new HxDeviceMgrWorker;
        if (adjust) {
            adjust(worker->timing());
        }
        tickTimer = nullptr;
        events = std::make_unique<WorkerSignals>(worker);
        thread =
            startOnOwnThread(worker, records, [this] { tickTimer = worker->findChild<QTimer*>(); });
    }

    void closePorts() { closePortsOnThread(worker); }
    void stopThread() { endWorkerThread(thread); }

    // Counts announcements since the start and does not subtract later losses: with times = 2, a
    // pedal must have been announced, then announced once more after a loss or a reopening.
    bool allAvailable(int times = 1) const
    {
        for (const HxDeviceConnection& rec : records) {
            if (events->available.count(rec.id()) < times) {
                return false;
            }
        }
        return true;
    }

    std::vector<std::unique_ptr<HxPedalSimPorts>> pedalPorts;
    QList<std::shared_ptr<HxPedalSim>> pedals;
    HxDeviceConnectionList_t records;
    QThread* thread = nullptr;
    // Guarded pointers turn null when the worker and its timer are deleted, which is how a test
    // sees that stopping the thread left neither behind.
    QPointer<HxDeviceMgrWorker> worker;
    QPointer<QTimer> tickTimer;
    std::unique_ptr<WorkerSignals> events;
};

TEST_F(WorkerOnThread, TwoPedalsOnTwoPairsAnnouncedAndClosedWithoutLeftovers)
{
    HxPedalSimConfig drevon = pedalConfig(1, 0);
    drevon.serialNumber = 0x123456789AULL;
    HxPedalSimConfig ostrel = pedalConfig(3, 3);
    ostrel.serialNumber = 0x80;
    ASSERT_TRUE(openPedals({{drevon}, {ostrel}}));
    JackMidiPeer observer(QStringLiteral("kavri-observer"));
    ASSERT_TRUE(observer.isOpen());
    // These baselines are taken after the observer opened and before the worker starts, so the
    // observer's own ports and threads count on both sides of the later comparisons.
    const QStringList sourcesBefore = observer.midiPorts(true);
    const QStringList sinksBefore = observer.midiPorts(false);
    const int threadsBefore = threadCount();

    startWorker();
    ASSERT_TRUE(pumpUntil([&] { return allAvailable(); }));
    EXPECT_EQ(events->available.size(), 2);
    ASSERT_NE(tickTimer, nullptr);
    // Read from this thread, as the device manager reads it, under the worker's lock.
    EXPECT_EQ(worker->connectionById(records[0].id()).esnString(true),
              QStringLiteral("123456789A"));
    // The serial number 0x80 must come out as "80", without leading zeros.
    EXPECT_EQ(worker->connectionById(records[1].id()).esnString(true), QStringLiteral("80"));
    for (const HxDeviceConnection& rec : worker->connectionList()) {
        EXPECT_FALSE(rec.isSharedBus());
    }

    // Each pedal's answer to the global-settings request comes back under its own id.
    ASSERT_TRUE(pumpUntil([&] { return events->dataIn.size() >= 2; }));
    for (const auto& in : events->dataIn) {
        // Finds the pedal by id because answers from two pairs can arrive in either order. An
        // unknown id leaves the index at the list's size, and the next assertion ends the test
        // before anything is indexed with it.
        int at = 0;
        while (at < records.size() && records[at].id() != in.first) {
            ++at;
        }
        ASSERT_LT(at, records.size());
        EXPECT_EQ(in.second.at(5), pedals[at]->product());
        EXPECT_EQ(in.second.at(6), 0x6B);
    }
    EXPECT_NE(observer.midiPorts(true), sourcesBefore) << "the worker's ports are open";

    closePorts();
    ASSERT_TRUE(pumpUntil([&] { return events->unavailable.size() == 2; }));
    EXPECT_TRUE(events->unavailable.contains(records[0].id()));
    EXPECT_TRUE(events->unavailable.contains(records[1].id()));
    EXPECT_EQ(observer.midiPorts(true), sourcesBefore);
    EXPECT_EQ(observer.midiPorts(false), sinksBefore);

    stopThread();
    EXPECT_TRUE(worker.isNull());
    EXPECT_TRUE(tickTimer.isNull());
    // Polled instead of read once, because a finished thread can stay listed for a moment.
    EXPECT_TRUE(pumpUntil([&] { return threadCount() == threadsBefore; }))
        << threadCount() << " threads, " << threadsBefore << " before";
}

// Reopening waits for busy connections to settle and runs events meanwhile; a
// closePorts queued from the manager then runs inside that wait and closes
// every connection under the outer close. Nothing of them may be touched
// afterwards (memcheck runs this one too), and the reopening still ends with
// every pedal open.
TEST_F(WorkerOnThread, ClosingQueuedWhileReopeningWaitsTouchesNothingClosed)
{
    ASSERT_TRUE(openPedals({{pedalConfig(1, 0), pedalConfig(3, 1)}, {pedalConfig(2, 0)}}));
    // The long limit makes the two outcomes easy to tell apart: a wait that runs to its end takes
    // 3000 ms, one ended by the nested close takes less.
    startWorker([](HxWorkerTiming& t) { t.closeWaitMs = 3000; });
    ASSERT_TRUE(pumpUntil([&] { return allAvailable(); }));

    QElapsedTimer reopening;
    reopening.start();
    QMetaObject::invokeMethod(
        worker,
        [this] {
            // The connections are made to look busy, as if a ping were unanswered, so that
            // reopening has something to wait for.
            for (const HxDeviceConnection& rec : qAsConst(records)) {
                worker->status(rec.id())->setState(HxConStatus::WaitingForWatchdogIdent);
            }
            // Queued from the worker's own thread, so it cannot run before openPorts starts
            // processing events. A direct call would close everything first and never reach the
            // nested case.
            QMetaObject::invokeMethod(worker, "closePorts", Qt::QueuedConnection);
            worker->openPorts();
        },
        Qt::BlockingQueuedConnection);
    EXPECT_LT(reopening.elapsed(), 3000) << "the wait ended with the closed connection";

    ASSERT_TRUE(pumpUntil([&] { return allAvailable(2); }));
    // Two closes overlap here, yet each pedal may be reported unavailable only once.
    for (const HxDeviceConnection& rec : qAsConst(records)) {
        EXPECT_EQ(events->unavailable.count(rec.id()), 1) << rec.deviceName().toStdString();
    }
    int open = 0;
    // The count is fetched on the worker's thread. The blocking call also keeps the captured local
    // variable valid until it has been written.
    QMetaObject::invokeMethod(
        worker, [&] { open = worker->connectionCount(); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(open, records.size());
}

TEST_F(WorkerOnThread, SilentPedalGoesMissingAndComesBackWhileTheOtherStays)
{
    ASSERT_TRUE(openPedals({{pedalConfig(2, 0)}, {pedalConfig(1, 7)}}));
    // Short times, with room for a loaded machine.
    startWorker([](HxWorkerTiming& t) {
        // The values keep their order: a tick is shorter than the ping repeat, which is shorter
        // than the quiet time, which is shorter than the missing time-out. A tick may come far
        // later than its 20 ms before the 200 ms limit calls it late. A silent pedal is reported
        // after roughly 150 + 500 ms.
        t.tickIntervalMs = 20;
        t.lateTickMs = 200;
        t.pingQuietMs = 150;
        t.pingRepeatMs = 60;
        t.missingTimeoutMs = 500;
        t.readyDeadlineMs = 500;
        t.hungDeadlineMs = 200;
        t.identityRetryMs = 100;
        t.closeWaitMs = 1000;
    });
    ASSERT_TRUE(pumpUntil([&] { return allAvailable(); }));

    HxPedalSimFaults silent;
    silent.drop = HxPedalFaultPick::all();
    pedals[0]->setFaults(silent);
    ASSERT_TRUE(pumpUntil([&] { return events->unavailable.contains(records[0].id()); }));
    EXPECT_EQ(worker->connectionById(records[0].id()).esn(), pedals[0]->serialNumber())
        << "a missing pedal keeps its record";

    pedals[0]->setFaults(HxPedalSimFaults());
    // The first announcement came from opening the ports, so the pedal's return is the second.
    ASSERT_TRUE(pumpUntil([&] { return events->available.count(records[0].id()) == 2; }));
    EXPECT_FALSE(events->unavailable.contains(records[1].id()));
    EXPECT_EQ(events->available.count(records[1].id()), 1);
    // Opening already sends a pedal four messages, the handshake and the global-settings request,
    // so only a count above 4 proves pings.
    EXPECT_GT(pedals[1]->receivedCount(), 4) << "the other pedal was pinged all along";

    // Closing while a preset read runs: the read is cancelled and the next
    // tick ends the wait, well before its limit.
    QMetaObject::invokeMethod(
        worker, [this] { worker->status(records[0].id())->setState(HxConStatus::FetchBusy); },
        Qt::BlockingQueuedConnection);
    QElapsedTimer closing;
    closing.start();
    closePorts();
    // The limit equals closeWaitMs, so a close that sat out its whole wait would fail here.
    EXPECT_LT(closing.elapsed(), 1000);
    ASSERT_TRUE(pumpUntil([&] { return events->unavailable.count(records[1].id()) == 1; }));
    // The first pedal was reported once when it fell silent and once by this close; the other only
    // by the close.
    EXPECT_EQ(events->unavailable.count(records[0].id()), 2);
}

} // namespace
