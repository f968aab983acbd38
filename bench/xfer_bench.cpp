// Reads every preset of a stand-in Ostrel over real MIDI ports, once through
// the preset transfer worker and once as a bare round trip (request out,
// reply in, nothing else), and prints the time per preset of both. Both take
// the replies through the same queued dataIn as the program does, so the
// ratio is the worker's own cost.
//
// Usage: kavri_bench_xfer [rounds]   (default 5; each round reads all presets both ways)

#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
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
#include <vector>

namespace {

constexpr int kProduct = 3;
constexpr int kRawTimeoutMs = 1000;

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
    bool open(QString* error)
    {
        HxPedalSimConfig config;
        config.product = kProduct;
        m_pedal = m_ports.addPedal(config);
        m_pedal->generatePresets();
        if (!m_ports.open(QStringLiteral("kavri-bench-pedal"), error))
            return false;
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
        m_desc = HxPresetDescription(kProduct, 0x12);
        QObject::connect(
            &m_in, &HxMidiIn::dataIn, &m_worker,
            [this](HxMidiData md) {
                if (m_worker.isRunning())
                    m_worker.replySlotForDataIn(md);
                else
                    m_lastReply = md;
            },
            Qt::QueuedConnection);
        m_worker.setContext(reinterpret_cast<HxConStatus*>(this));
        return true;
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
                QDeadlineTimer deadline(kRawTimeoutMs);
                while (!deadline.hasExpired() && !isReplyFor(m_desc, m_lastReply, n))
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                answered = isReplyFor(m_desc, m_lastReply, n);
            }
            if (!answered)
                return -1;
        }
        return double(clock.nsecsElapsed()) / 1e6 / m_desc.presetCount;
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
        m_worker.reset(false);
        for (int n = 0; n < m_desc.presetCount; ++n)
            m_worker.append(readRequest(m_desc, n));
        m_worker.go(m_desc, &m_out);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double ms = double(clock.nsecsElapsed()) / 1e6 / m_desc.presetCount;
        QObject::disconnect(c);
        if (reason != XferCompleted || m_worker.receivedPresets() != m_pedal->presets())
            return -1;
        return ms;
    }

    int rawResends() const { return m_rawResends; }
    int presetCount() const { return m_desc.presetCount; }

private:
    HxPedalSimPorts m_ports;
    std::shared_ptr<HxPedalSim> m_pedal;
    HxMidiIn m_in;
    HxMidiOut m_out;
    HxPresetDescription m_desc;
    HxPresetXferWorker m_worker;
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
        return 1;
    }

    std::vector<double> raw;
    std::vector<double> worker;
    for (int r = 0; r < rounds; ++r) {
        const double rawMs = bench.rawRound();
        const double workerMs = bench.workerRound();
        if (rawMs < 0 || workerMs < 0) {
            std::fprintf(stderr, "round %d: the stand-in pedal did not answer every read\n", r + 1);
            return 1;
        }
        raw.push_back(rawMs);
        worker.push_back(workerMs);
    }

    const double rawMedian = median(raw);
    const double workerMedian = median(worker);
    std::printf("stand-in Ostrel, %d presets, median of %d rounds\n", bench.presetCount(), rounds);
    std::printf("raw round trip:   %.3f ms per preset\n", rawMedian);
    std::printf("transfer worker:  %.3f ms per preset\n", workerMedian);
    if (bench.rawResends() > 0)
        std::printf("(raw round trips resent after %d lost replies)\n", bench.rawResends());
    std::printf("overhead: %.2fx raw round trip\n", workerMedian / rawMedian);
    return 0;
}
