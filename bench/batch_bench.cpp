// Reads every preset of a stand-in Ostrel the way an editor does: a forced
// read-all batch through the device manager (scan, open, receiver, batch
// replies routed back by name) and, for comparison, as a bare round trip over
// the same kind of ports (request out, reply in, nothing else). Prints the
// time per preset of both and their ratio.
//
// Usage: kavri_bench_batches [rounds]   (default 5; each round reads all presets both ways)

#include "connection/HxBatch.h"
#include "connection/HxDeviceMgr.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidi.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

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

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

int findPort(const HxMidi& port, const QString& part)
{
    for (int i = 0; i < port.portCount(); ++i) {
        if (port.portNameAt(i).contains(part))
            return i;
    }
    return -1;
}

HxMidiData readRequest(const HxPresetDescription& desc, int number)
{
    HxMidiData request;
    request.format(QString::fromLatin1(desc.readRequestTemplate), number);
    return request;
}

bool isReplyFor(const HxPresetDescription& desc, const HxMidiData& md, int number)
{
    return md.size() > desc.opcodePosition && md.at(desc.opcodePosition) == 0x67 &&
           md.get14(desc.numberOffset, -1) == number && md.contains(desc.deviceHeader);
}

class Bench
{
public:
    Bench() : m_desc(kProduct, 0x12) {}

    bool open(QString* error)
    {
        HxPedalSimConfig config;
        config.product = kProduct;
        m_pedal = m_ports.addPedal(config);
        m_pedal->generatePresets();
        if (!m_ports.open(QStringLiteral("kavri-bench-ostrel"), error))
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
        if (!m_in.init() ||
            !m_in.open(findPort(m_in, m_ports.outputClientName() + QLatin1Char(':')))) {
            *error = QStringLiteral("input: ") + m_in.errorText();
            return false;
        }
        if (!m_out.init() ||
            !m_out.open(findPort(m_out, m_ports.inputClientName() + QLatin1Char(':')))) {
            *error = QStringLiteral("output: ") + m_out.errorText();
            return false;
        }
        QObject::connect(
            &m_in, &HxMidiIn::dataIn, &m_receiver, [this](HxMidiData md) { m_lastReply = md; },
            Qt::QueuedConnection);
        return true;
    }

    void close()
    {
        if (m_mgr) {
            m_mgr->removeAllDataInRecivers();
            m_mgr->closePorts();
            m_mgr.reset();
        }
    }

    // Milliseconds per preset, or -1 when a reply never came.
    double rawRound()
    {
        QElapsedTimer clock;
        clock.start();
        for (int n = 0; n < m_desc.presetCount; ++n) {
            bool answered = false;
            for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
                if (attempt > 0)
                    ++m_rawResends;
                m_lastReply = HxMidiData();
                m_out.dataOutThrottled(readRequest(m_desc, n));
                answered =
                    pumpUntil([&] { return isReplyFor(m_desc, m_lastReply, n); }, kRawTimeoutMs);
            }
            if (!answered)
                return -1;
        }
        return double(clock.nsecsElapsed()) / 1e6 / m_desc.presetCount;
    }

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

    int rawResends() const { return m_rawResends; }
    int presetCount() const { return m_desc.presetCount; }

private:
    HxPedalSimPorts m_ports;
    std::shared_ptr<HxPedalSim> m_pedal;
    HxPresetDescription m_desc;
    std::unique_ptr<HxDeviceMgr> m_mgr;
    BenchReceiver m_receiver;
    quint32 m_id = 0;
    HxMidiIn m_in;
    HxMidiOut m_out;
    HxMidiData m_lastReply;
    int m_rawResends = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmari"));
    QCoreApplication::setApplicationName(QStringLiteral("KavriBench"));
    // The MIDI back end is chosen through the settings; keep the user's own out of it.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    HxMidiData::registerMetaTypes();

    const int rounds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    JackTestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "no JACK server: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    QSettings().setValue(QLatin1String(HxMidi::apiSettingsKey), QStringLiteral("jack"));

    Bench bench;
    QString error;
    if (!bench.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        bench.close();
        return 1;
    }

    std::vector<double> raw;
    std::vector<double> batch;
    for (int r = 0; r < rounds; ++r) {
        const double rawMs = bench.rawRound();
        const double batchMs = bench.batchRound();
        if (rawMs < 0 || batchMs < 0) {
            std::fprintf(stderr, "round %d: the stand-in pedal's presets did not all come back\n",
                         r + 1);
            bench.close();
            return 1;
        }
        raw.push_back(rawMs);
        batch.push_back(batchMs);
    }
    bench.close();

    const double rawMedian = median(raw);
    const double batchMedian = median(batch);
    std::printf("stand-in Ostrel, %d presets, median of %d rounds\n", bench.presetCount(), rounds);
    std::printf("raw round trip:        %.3f ms per preset\n", rawMedian);
    std::printf("device manager batch:  %.3f ms per preset (%.0f ms for all)\n", batchMedian,
                batchMedian * bench.presetCount());
    if (bench.rawResends() > 0)
        std::printf("(raw round trips resent after %d lost replies)\n", bench.rawResends());
    std::printf("overhead: %.2fx raw round trip\n", batchMedian / rawMedian);
    return 0;
}

#include "batch_bench.moc"
