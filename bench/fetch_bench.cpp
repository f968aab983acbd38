// Reads all presets of an unchanged stand-in Ostrel through the device
// worker twice per round: once as the editor's plain read does, through the
// pedal's backup segments (fifteen checksum exchanges), and once forced, one
// preset at a time. Prints the time from the batch command to its completion
// and the messages the pedal received and sent for each.
//
// Usage: kavri_bench_fetch [rounds]   (default 5)

#include "bench/BenchSupport.h"
#include "connection/HxBackupSegments.h"
#include "connection/HxBatch.h"
#include "connection/HxDeviceMgrWorker.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kProduct = 3;
constexpr int kTimeoutMs = 60000;

struct Figure
{
    // Stays negative when a round times out or its result is not the expected one; main takes a
    // negative time as a failed read.
    double ms = -1;
    int messages = 0;
};

class Bench
{
public:
    // With no thread, open gave up before the worker was started and there is nothing to stop.
    // Otherwise the ports are closed on the worker's thread first, while that thread still runs.
    // The simulated pedal and its ports are members, so they outlive this body.
    ~Bench()
    {
        if (!m_thread) {
            return;
        }
        closePortsOnThread(m_worker);
        endWorkerThread(m_thread);
    }

    bool open(const QString& appData, QString* error)
    {
        m_pedal = openStandInPedal(m_ports, kProduct, QStringLiteral("kavri-bench-fetch"), error);
        if (!m_pedal) {
            return false;
        }
        m_record = recordFor(m_ports, *m_pedal);
        if (m_record.inPortIndex() < 0 || m_record.outPortIndex() < 0) {
            *error = QStringLiteral("no MIDI ports");
            return false;
        }

        // The folder carries the product name and the serial number in upper-case hex, so serial
        // 255 gives FF. The file saved there comes from the pedal itself, which is what makes the
        // pedal unchanged since its backup.
        const QString folder = backupFolder(appData, m_pedal->productName(),
                                            QString::number(m_pedal->serialNumber(), 16).toUpper());
        if (!QDir().mkpath(folder) ||
            !m_pedal->saveSyx(folder + QStringLiteral("/Ostrel_20240102_100000.syx"), error)) {
            return false;
        }

        m_worker = new HxDeviceMgrWorker;
        // Ten minutes, ten times the limit of a round, so that pings do not add to the messages
        // counted. Set before the worker's thread starts, while no other thread reads it.
        m_worker->timing().pingQuietMs = 600000;
        m_worker->setAppDataFolder(appData);
        // With m_context as receiver, both lambdas run on the thread that made this object, not on
        // the worker's. The members they set therefore need no lock, but change only while this
        // thread processes events.
        QObject::connect(m_worker, &HxDeviceMgrWorker::deviceAvailable, &m_context,
                         [this](quint32) { m_available = true; });
        QObject::connect(m_worker, &HxDeviceMgrWorker::batchResponce, &m_context,
                         [this](const HxMidiDataList_t& list, quint32) {
                             const HxBatchOps op = batchOp(list.value(0));
                             if (op == HxBatchOps::FetchDone ||
                                 op == HxBatchOps::ChangedPresetsDone) {
                                 m_final = list;
                             }
                         });
        m_thread = startOnOwnThread(m_worker, {m_record});
        if (!pumpUntil([this] { return m_available; }, kTimeoutMs)) {
            *error = QStringLiteral("the stand-in pedal was not announced");
            return false;
        }
        // Let the announcement's own exchanges pass.
        m_ports.waitUntilIdle(kTimeoutMs);
        // Signals that arrive during the sleep stay queued; the processEvents call after it
        // delivers them, so a late answer cannot pass for the first round's result.
        QThread::msleep(200);
        QCoreApplication::processEvents();
        return true;
    }

    Figure round(bool forced)
    {
        // For 300 presets the plain command is the operation, 0 and 300; the forced one has a
        // further 0 at the end, and that fourth entry is the only difference.
        HxMidiDataList_t cmd{makeBatchMsg(HxBatchOps::FetchPresets), makeBatchValueMsg(0),
                             makeBatchValueMsg(quint32(m_pedal->presetCount()))};
        if (forced) {
            cmd << makeBatchValueMsg(0);
        }
        // A result left from the round before would end the wait below at once.
        m_final.clear();
        m_pedal->clearTraffic();
        QElapsedTimer clock;
        clock.start();
        // Returns when the worker's slot has returned, and would deadlock if the worker lived on
        // this thread. A completion sent meanwhile waits in this thread's queue until pumpUntil
        // runs.
        QMetaObject::invokeMethod(m_worker, "queueBatchCmds", Qt::BlockingQueuedConnection,
                                  Q_ARG(HxMidiDataList_t, cmd), Q_ARG(quint32, m_record.id()));
        if (!pumpUntil([this] { return !m_final.isEmpty(); }, kTimeoutMs)) {
            return {};
        }
        Figure f;
        f.ms = double(clock.nsecsElapsed()) / 1e6;
        f.messages = m_pedal->receivedCount() + m_pedal->sentCount();
        // The first message carries the status in byte 7, hence the size check; the presets follow
        // from index 1.
        const HxMidiData& first = m_final.value(0);
        // Done; an unforced read of an unchanged pedal hands back the backup whole.
        if (first.size() < 8 || first.at(7) != quint8(HxBatchStatus::Done) ||
            (!forced && m_final.mid(1) != m_pedal->presets())) {
            return {};
        }
        return f;
    }

private:
    HxPedalSimPorts m_ports;
    std::shared_ptr<HxPedalSim> m_pedal;
    HxDeviceConnection m_record;
    QThread* m_thread = nullptr;
    HxDeviceMgrWorker* m_worker = nullptr;
    QObject m_context;
    bool m_available = false;
    HxMidiDataList_t m_final;
};

} // namespace

int main(int argc, char** argv)
{
    BenchEnvironment environment(argc, argv);
    // The root of the backup folders, handed to the worker as the shell hands it.
    QTemporaryDir appData;
    registerDeviceConnectionMetaTypes();
    const int rounds = countArgument(argc, argv, 5);
    // Declared after appData and so destroyed before it: the worker stops before its folder is
    // removed.
    const std::unique_ptr<Bench> bench = openBench<Bench>(environment, appData.path());
    if (!bench) {
        return 1;
    }

    std::vector<double> fetchMs;
    std::vector<double> fullMs;
    int fetchMessages = 0;
    int fullMessages = 0;
    for (int r = 0; r < rounds; ++r) {
        const Figure fetch = bench->round(false);
        const Figure full = bench->round(true);
        if (fetch.ms < 0 || full.ms < 0) {
            std::fprintf(stderr, "round %d: a read did not complete with the pedal's presets\n",
                         r + 1);
            return 1;
        }
        fetchMs.push_back(fetch.ms);
        fullMs.push_back(full.ms);
        // The times become medians, but the message counts are those of the last round.
        fetchMessages = fetch.messages;
        fullMessages = full.messages;
    }

    const double fetchMedian = median(fetchMs);
    const double fullMedian = median(fullMs);
    std::printf("stand-in Ostrel, 300 presets, unchanged since its backup, median of %d rounds\n",
                rounds);
    std::printf("read through backup segments: %8.1f ms, %4d messages exchanged\n", fetchMedian,
                fetchMessages);
    std::printf("full read, one by one:        %8.1f ms, %4d messages exchanged\n", fullMedian,
                fullMessages);
    // Both ratios are full over fetch: 3000 ms against 100 ms prints 30.0x. qMax keeps a count of
    // zero from dividing.
    std::printf("backup fetch: %.1fx faster than a full read, %.1fx fewer messages\n",
                fullMedian / fetchMedian, double(fullMessages) / qMax(1, fetchMessages));
    return 0;
}
