// Reads every preset of a stand-in Ostrel over real MIDI ports, once through
// the preset transfer worker and once as a bare round trip (request out,
// reply in, nothing else), and prints the time per preset of both. Both take
// the replies through the same queued dataIn as the program does, so the
// ratio is the worker's own cost.
//
// Usage: kavri_bench_xfer [rounds]   (default 5; each round reads all presets both ways)

#include "bench/BenchSupport.h"
#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
#include "devices/HxPresetDescription.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int kProduct = 3;

class Bench
{
public:
    bool open(QString* error)
    {
        m_pedal = openStandInPedal(m_ports, kProduct, QStringLiteral("kavri-bench-pedal"), error);
        if (!m_pedal || !m_raw.open(m_ports, error))
            return false;
        m_desc = HxPresetDescription(kProduct, 0x12);
        QObject::connect(
            &m_raw.in(), &HxMidiIn::dataIn, &m_worker,
            [this](HxMidiData md) {
                if (m_worker.isRunning())
                    m_worker.replySlotForDataIn(md);
                else
                    m_raw.take(md);
            },
            Qt::QueuedConnection);
        m_worker.setContext(reinterpret_cast<HxConStatus*>(this));
        return true;
    }

    double rawRound() { return m_raw.round(m_desc); }

    double workerRound()
    {
        bool done = false;
        HxXferCompleteReason reason = XferCancelled;
        const QMetaObject::Connection c =
            QObject::connect(&m_worker, &HxPresetXferWorker::xferComplete,
                             [&](HxConStatus*, HxXferCompleteReason r) {
                                 reason = r;
                                 done = true;
                             });
        QElapsedTimer clock;
        clock.start();
        m_worker.reset(false);
        for (int n = 0; n < m_desc.presetCount; ++n)
            m_worker.append(readRequest(m_desc, n));
        m_worker.go(m_desc, &m_raw.out());
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double ms = double(clock.nsecsElapsed()) / 1e6 / m_desc.presetCount;
        QObject::disconnect(c);
        if (reason != XferCompleted || m_worker.receivedPresets() != m_pedal->presets())
            return -1;
        return ms;
    }

    const BenchRawRoundTrip& raw() const { return m_raw; }
    int presetCount() const { return m_desc.presetCount; }

private:
    HxPedalSimPorts m_ports;
    std::shared_ptr<HxPedalSim> m_pedal;
    BenchRawRoundTrip m_raw;
    HxPresetDescription m_desc;
    HxPresetXferWorker m_worker;
};

} // namespace

int main(int argc, char** argv)
{
    return compareWithRawRoundTrip<Bench>(argc, argv, "transfer worker:", &Bench::workerRound,
                                          "the stand-in pedal did not answer every read");
}
