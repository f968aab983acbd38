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
        if (!m_standIn.open(QStringLiteral("kavri-bench-pedal"), error) ||
            !m_standIn.openRaw(error)) {
            return false;
        }
        QObject::connect(
            &m_standIn.raw.in(), &HxMidiIn::dataIn, &m_worker,
            [this](HxMidiData md) {
                if (m_worker.isRunning()) {
                    m_worker.replySlotForDataIn(md);
                } else {
                    m_standIn.raw.take(md);
                }
            },
            Qt::QueuedConnection);
        m_worker.setContext(reinterpret_cast<HxConStatus*>(this));
        return true;
    }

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
        const HxPresetDescription& desc = m_standIn.desc;
        m_worker.reset(false);
        for (int n = 0; n < desc.presetCount; ++n) {
            m_worker.append(readRequest(desc, n));
        }
        m_worker.go(desc, &m_standIn.raw.out());
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6 / desc.presetCount;
        QObject::disconnect(c);
        if (reason != XferCompleted || m_worker.receivedPresets() != m_standIn.pedal->presets()) {
            return -1;
        }
        return ms;
    }

    BenchStandIn& standIn() { return m_standIn; }

private:
    BenchStandIn m_standIn{kProduct};
    HxPresetXferWorker m_worker;
};

} // namespace

int main(int argc, char** argv)
{
    return compareWithRawRoundTrip<Bench>(argc, argv, "transfer worker:", &Bench::workerRound,
                                          "the stand-in pedal did not answer every read");
}
