// Reads every preset of a stand-in Ostrel the way an editor does: a forced
// read-all batch through the device manager (scan, open, receiver, batch
// replies routed back by name) and, for comparison, as a bare round trip over
// the same kind of ports (request out, reply in, nothing else). Prints the
// time per preset of both and their ratio.
//
// Usage: kavri_bench_batches [rounds]   (default 5; each round reads all presets both ways)

#include "bench/BenchSupport.h"
#include "connection/HxBatch.h"
#include "connection/HxDeviceMgr.h"
#include "devices/HxPresetDescription.h"
#include "tests/support/PumpUntil.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

// What an editor registers with the device manager.
class BenchReceiver : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void midiIn(const HxMidiData&) {}
    Q_INVOKABLE void batchResponce(const HxMidiDataList_t& list)
    {
        if (batchOp(list.value(0)) == HxBatchOps::FetchProgress)
            presets << list.value(1);
        else if (batchOp(list.value(0)) == HxBatchOps::FetchDone)
            done = list.value(0);
    }

    HxMidiDataList_t presets;
    HxMidiData done;
};

namespace {

constexpr int kProduct = 3;
constexpr int kRawTimeoutMs = 1000;
constexpr int kStepLimitMs = 10000;

class Bench
{
public:
    Bench() : m_desc(kProduct, 0x12) {}

    bool open(QString* error)
    {
        m_pedal = openStandInPedal(m_ports, kProduct, QStringLiteral("kavri-bench-ostrel"), error);
        if (!m_pedal)
            return false;

        // The device manager finds the pedal by a scan, as at start-up.
        HxScanTiming scanTiming;
        scanTiming.listenMs = 300;
        scanTiming.replyWindowMs = 150;
        m_mgr = std::make_unique<HxDeviceMgr>(HxWorkerTiming(), scanTiming);
        HxDeviceConnectionList_t found;
        QObject::connect(m_mgr.get(), &HxDeviceMgr::scanComplete, &m_receiver,
                         [&found](const HxDeviceConnectionList_t& list) { found = list; });
        QObject::connect(m_mgr.get(), &HxDeviceMgr::deviceAvailable, &m_receiver,
                         [this](quint32 id) { m_id = id; });
        m_mgr->scanPortsWithNamedExclustion();
        if (!pumpUntil([&] { return !found.isEmpty(); }, kStepLimitMs)) {
            *error = QStringLiteral("the scan found no pedal");
            return false;
        }
        m_mgr->openPorts();
        if (!pumpUntil([this] { return m_id != 0; }, kStepLimitMs)) {
            *error = QStringLiteral("the pedal was not announced");
            return false;
        }
        m_mgr->addDataReciver(m_id, &m_receiver);

        // The program's own ports for the bare round trip.
        if (!m_raw.open(m_ports, error))
            return false;
        QObject::connect(
            &m_raw.in(), &HxMidiIn::dataIn, &m_receiver, [this](HxMidiData md) { m_raw.take(md); },
            Qt::QueuedConnection);
        return true;
    }

    ~Bench()
    {
        if (m_mgr) {
            m_mgr->removeAllDataInRecivers();
            m_mgr->closePorts();
        }
    }

    double rawRound() { return m_raw.round(m_desc); }

    // The editor's forced read: milliseconds per preset until the completion
    // reply is in, or -1 when it failed or the presets differ from the pedal's.
    double batchRound()
    {
        m_receiver.presets.clear();
        m_receiver.done = HxMidiData();
        const HxMidiDataList_t readAll{makeBatchMsg(HxBatchOps::FetchPresets), makeBatchValueMsg(0),
                                       makeBatchValueMsg(quint32(m_desc.presetCount)),
                                       makeBatchValueMsg(0)};
        QElapsedTimer clock;
        clock.start();
        if (!m_mgr->queueBatchCmds(readAll, m_id))
            return -1;
        if (!pumpUntil([this] { return !m_receiver.done.isEmpty(); },
                       m_desc.presetCount * kRawTimeoutMs))
            return -1;
        const double ms = double(clock.nsecsElapsed()) / 1e6 / m_desc.presetCount;
        const HxMidiData completed =
            makeBatchStatusValueMsg(HxBatchOps::FetchDone, HxBatchStatus::Done, 1);
        if (m_receiver.done != completed || m_receiver.presets != m_pedal->presets())
            return -1;
        return ms;
    }

    const BenchRawRoundTrip& raw() const { return m_raw; }
    int presetCount() const { return m_desc.presetCount; }

private:
    HxPedalSimPorts m_ports;
    std::shared_ptr<HxPedalSim> m_pedal;
    HxPresetDescription m_desc;
    std::unique_ptr<HxDeviceMgr> m_mgr;
    BenchReceiver m_receiver;
    quint32 m_id = 0;
    BenchRawRoundTrip m_raw;
};

} // namespace

int main(int argc, char** argv)
{
    return compareWithRawRoundTrip<Bench>(argc, argv, "device manager batch:", &Bench::batchRound,
                                          "the stand-in pedal's presets did not all come back");
}

#include "batch_bench.moc"
