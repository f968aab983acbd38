// Reads every preset of a stand-in Ostrel the way an editor does: a forced
// read-all batch through the device manager (scan, open, receiver, batch
// replies routed back by name) and, for comparison, as a bare round trip over
// the same kind of ports (request out, reply in, nothing else). Prints the
// time per preset of both and their ratio.
//
// Usage: kavri_bench_batches [rounds]   (default 5; each round reads all presets both ways)

#include "bench/BenchSupport.h"
#include "connection/HxBatch.h"
#include "connection/HxDataReceiver.h"
#include "connection/HxDeviceMgr.h"
#include "devices/HxPresetDescription.h"
#include "tests/support/PumpUntil.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

// What an editor registers with the device manager.
class BenchReceiver : public QObject, public HxDataReceiver
{
    Q_OBJECT

public:
    QObject* receiverObject() override { return this; }
    void midiIn(const HxMidiData&) override {}
    void batchResponce(const HxMidiDataList_t& list) override
    {
        if (batchOp(list.value(0)) == HxBatchOps::FetchProgress) {
            presets << list.value(1);
        } else if (batchOp(list.value(0)) == HxBatchOps::FetchDone) {
            done = list.value(0);
        }
    }

    HxMidiDataList_t presets;
    HxMidiData done;
};

namespace {

constexpr int kProduct = 3;
constexpr int kRawTimeoutMs = 1000;

class Bench
{
public:
    bool open(QString* error)
    {
        if (!m_standIn.open(QStringLiteral("kavri-bench-ostrel"), error)) {
            return false;
        }
        m_mgr = scanAndOpenPedal(&m_id, error);
        if (!m_mgr) {
            return false;
        }
        m_mgr->addDataReciver(m_id, &m_receiver);
        if (!m_standIn.openRaw(error)) {
            return false;
        }
        m_standIn.takeRawReplies(&m_receiver);
        return true;
    }

    ~Bench()
    {
        if (m_mgr) {
            m_mgr->removeAllDataInRecivers();
            m_mgr->closePorts();
        }
    }

    // The editor's forced read: milliseconds per preset until the completion
    // reply is in, or -1 when it failed or the presets differ from the pedal's.
    double batchRound()
    {
        const int count = m_standIn.desc.presetCount;
        m_receiver.presets.clear();
        m_receiver.done = HxMidiData();
        const HxMidiDataList_t readAll{makeBatchMsg(HxBatchOps::FetchPresets), makeBatchValueMsg(0),
                                       makeBatchValueMsg(quint32(count)), makeBatchValueMsg(0)};
        QElapsedTimer clock;
        clock.start();
        if (!m_mgr->queueBatchCmds(readAll, m_id)) {
            return -1;
        }
        if (!pumpUntil([this] { return !m_receiver.done.isEmpty(); }, count * kRawTimeoutMs)) {
            return -1;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6 / count;
        const HxMidiData completed =
            makeBatchStatusValueMsg(HxBatchOps::FetchDone, HxBatchStatus::Done, 1);
        if (m_receiver.done != completed || m_receiver.presets != m_standIn.pedal->presets()) {
            return -1;
        }
        return ms;
    }

    BenchStandIn& standIn() { return m_standIn; }

private:
    BenchStandIn m_standIn{kProduct};
    std::unique_ptr<HxDeviceMgr> m_mgr;
    BenchReceiver m_receiver;
    quint32 m_id = 0;
};

} // namespace

int main(int argc, char** argv)
{
    return compareWithRawRoundTrip<Bench>(argc, argv, "device manager batch:", &Bench::batchRound,
                                          "the stand-in pedal's presets did not all come back");
}

#include "batch_bench.moc"
