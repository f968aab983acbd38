// Reads all presets of a stand-in Drevon through the device worker, alone and
// then while a stand-in Kelvane on its own ports answers every message late
// (a bad cable) and is being written: its output is throttled after the
// first time-out, and its resends pause. Both pedals share the worker's
// thread, so the Drevon's read shows whether the slow pedal holds it up.
// Prints both read times and their ratio.
//
// Usage: kavri_bench_slow_pedal [rounds]   (default 3)

#include "bench/BenchSupport.h"
#include "connection/HxBatch.h"
#include "connection/HxDeviceMgrWorker.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Bounds each wait on its own, not a whole round: a round beside the slow pedal can wait four
// times in a row, so up to 4 x 120 s = 480 s.
constexpr int kTimeoutMs = 120000;

class Bench
{
public:
    // m_thread is still null when open() failed before starting the worker, and then there is
    // nothing to close. Otherwise the ports are closed first, while the worker's thread still
    // runs, and the thread ends after that.
    ~Bench()
    {
        if (!m_thread) {
            return;
        }
        closePortsOnThread(m_worker);
        endWorkerThread(m_thread);
    }

    bool open(QString* error)
    {
        m_fast = openStandInPedal(m_fastPorts, 1, QStringLiteral("kavri-bench-fast"), error);
        m_slow = openStandInPedal(m_slowPorts, 2, QStringLiteral("kavri-bench-slow"), error);
        if (!m_fast || !m_slow) {
            return false;
        }
        m_fastRecord = recordFor(m_fastPorts, *m_fast);
        m_slowRecord = recordFor(m_slowPorts, *m_slow);
        // A negative index means the record has no usable input port; leaving here, before the
        // worker exists, keeps the destructor's work at nothing.
        if (m_fastRecord.inPortIndex() < 0 || m_slowRecord.inPortIndex() < 0) {
            *error = QStringLiteral("no MIDI ports");
            return false;
        }
        m_worker = new HxDeviceMgrWorker;
        // Ten minutes, five times kTimeoutMs. Set before the worker's thread starts, while no
        // other thread can be reading it.
        m_worker->timing().pingQuietMs = 600000;
        // Both connections are made before the thread starts, so an early announcement can't be
        // missed.
        QObject::connect(m_worker, &HxDeviceMgrWorker::deviceAvailable, &m_context,
                         [this](quint32) { ++m_available; });
        QObject::connect(m_worker, &HxDeviceMgrWorker::batchResponce, &m_context,
                         [this](const HxMidiDataList_t& list, quint32 id) {
                             // value(0) gives a default message for an empty list, where at(0)
                             // would be out of range.
                             const HxBatchOps op = batchOp(list.value(0));
                             if (id == m_fastRecord.id() && op == HxBatchOps::FetchDone) {
                                 m_readDone = list.value(0);
                             }
                             // Byte 7 is the status, and the size check keeps at(7) in range. Any
                             // status but InProgress ends the write, so progress reports don't set
                             // the flag.
                             if (id == m_slowRecord.id() && op == HxBatchOps::WriteResult &&
                                 list.value(0).size() > 7 &&
                                 list.value(0).at(7) != quint8(HxBatchStatus::InProgress)) {
                                 m_writeDone = true;
                             }
                         });
        m_thread = startOnOwnThread(m_worker, {m_fastRecord, m_slowRecord});
        if (!pumpUntil([this] { return m_available == 2; }, kTimeoutMs)) {
            *error = QStringLiteral("the stand-in pedals were not announced");
            return false;
        }
        m_fastPorts.waitUntilIdle(kTimeoutMs);
        m_slowPorts.waitUntilIdle(kTimeoutMs);
        // Late from here on: the announcement itself went through in time.
        HxPedalSimFaults faults;
        HxPedalFaultPick::parse(QStringLiteral("all"), &faults.late);
        m_slow->setFaults(faults);
        return true;
    }

    // Milliseconds for the Drevon's forced read of all presets, or -1.
    double readRound(bool slowPedalBusy)
    {
        // The write is under way before the clock starts, so setting it up isn't part of the read
        // time.
        if (slowPedalBusy && !startSlowWrite()) {
            return -1;
        }
        const int count = m_fast->presetCount();
        // The operation comes first, then its three values: for the Drevon's 200 presets these are
        // 0, 200 and 0.
        const HxMidiDataList_t readAll{makeBatchMsg(HxBatchOps::FetchPresets), makeBatchValueMsg(0),
                                       makeBatchValueMsg(quint32(count)), makeBatchValueMsg(0)};
        // Emptied before the batch is queued, or the previous round's answer would end the wait at
        // once.
        m_readDone = HxMidiData();
        QElapsedTimer clock;
        clock.start();
        // Blocks until the slot has returned on the worker's thread, which must be another thread
        // than this one or the call would deadlock. The read itself ends later, with FetchDone.
        // The argument types have to be registered first, as main does.
        QMetaObject::invokeMethod(m_worker, "queueBatchCmds", Qt::BlockingQueuedConnection,
                                  Q_ARG(HxMidiDataList_t, readAll),
                                  Q_ARG(quint32, m_fastRecord.id()));
        const bool read = pumpUntil([this] { return !m_readDone.isEmpty(); }, kTimeoutMs);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // Stopped even if the read timed out, and after the time was taken, so the cancelling
        // isn't measured.
        if (slowPedalBusy && !stopSlowWrite()) {
            return -1;
        }
        // A FetchDone with another status or value also ends the wait, so the whole message is
        // compared before the time counts.
        if (!read ||
            m_readDone != makeBatchStatusValueMsg(HxBatchOps::FetchDone, HxBatchStatus::Done, 1)) {
            return -1;
        }
        return ms;
    }

private:
    bool startSlowWrite()
    {
        HxMidiDataList_t write{makeBatchMsg(HxBatchOps::WritePresets)};
        write << m_slow->presets();
        // Cleared before queueing, since a result may arrive as soon as events are pumped.
        m_writeDone = false;
        QMetaObject::invokeMethod(m_worker, "queueBatchCmds", Qt::BlockingQueuedConnection,
                                  Q_ARG(HxMidiDataList_t, write),
                                  Q_ARG(quint32, m_slowRecord.id()));
        // Under way: the first preset has timed out and is being resent throttled.
        return pumpUntil([this] { return m_slow->receivedCount() >= 2; }, kTimeoutMs) &&
               !m_writeDone;
    }

    bool stopSlowWrite()
    {
        // The cancel runs on the worker's own thread, and the lambda carries copies of the pointer
        // and id rather than reaching into the Bench from there.
        HxDeviceMgrWorker* worker = m_worker;
        const quint32 id = m_slowRecord.id();
        QMetaObject::invokeMethod(
            worker, [worker, id] { worker->status(id)->writeWorker()->cancel(); },
            Qt::QueuedConnection);
        // The flag isn't cleared here, so a write that had already ended by itself passes too.
        if (!pumpUntil([this] { return m_writeDone; }, kTimeoutMs)) {
            return false;
        }
        m_slowPorts.waitUntilIdle(kTimeoutMs);
        m_slow->clearTraffic();
        return true;
    }

    // Declared before the pedals, so the pointers below are released before the ports go.
    HxPedalSimPorts m_fastPorts;
    HxPedalSimPorts m_slowPorts;
    std::shared_ptr<HxPedalSim> m_fast;
    std::shared_ptr<HxPedalSim> m_slow;
    HxDeviceConnection m_fastRecord;
    HxDeviceConnection m_slowRecord;
    QThread* m_thread = nullptr;
    HxDeviceMgrWorker* m_worker = nullptr;
    QObject m_context;
    int m_available = 0;
    HxMidiData m_readDone;
    bool m_writeDone = false;
};

} // namespace

int main(int argc, char** argv)
{
    BenchEnvironment environment(argc, argv);
    // The worker is handed no backup folder: every read goes to the pedal.
    registerDeviceConnectionMetaTypes();
    const int rounds = countArgument(argc, argv, 3);
    const std::unique_ptr<Bench> bench = openBench<Bench>(environment);
    if (!bench) {
        return 1;
    }
    std::vector<double> alone;
    std::vector<double> beside;
    // Alone and beside alternate within a round, so a slow drift of the machine touches both
    // medians alike.
    for (int r = 0; r < rounds; ++r) {
        const double a = bench->readRound(false);
        const double b = bench->readRound(true);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "round %d: a read did not complete\n", r + 1);
            return 1;
        }
        alone.push_back(a);
        beside.push_back(b);
    }
    const double aloneMs = median(alone);
    const double besideMs = median(beside);
    std::printf("stand-in Drevon, 200 presets read, median of %d rounds\n", rounds);
    std::printf("%-44s %8.1f ms\n", "read alone:", aloneMs);
    std::printf("%-44s %8.1f ms\n", "read beside a late Kelvane being written:", besideMs);
    // For example, 500 ms alone and 550 ms beside the slow pedal print 1.10x.
    std::printf("overhead: %.2fx read alone\n", besideMs / aloneMs);
    return 0;
}
