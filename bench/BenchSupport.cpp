/*
 * Starts a benchmark's application on private settings, opens a simulated pedal and times reading
 * its presets with a bare request and reply loop. BenchEnvironment has to come first, because
 * startJack() writes the choice of back end into the settings it redirected. The waits pump
 * events, and the queued replies and the device manager's signals are taken in during them.
 * Failures come back as false, null, -1 or an empty list, mostly with a text for the caller to
 * print.
 */
#include "bench/BenchSupport.h"

#include "midilib/HxMidi.h"
#include "tests/support/PrivateSettings.h"
#include "tests/support/PumpUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSettings>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRawTimeoutMs = 1000;
constexpr int kStepLimitMs = 10000;

// Index of the first port whose name contains part, or -1 when there is none.
int findPort(const HxMidi& port, const QString& part)
{
    for (int i = 0; i < port.portCount(); ++i) {
        if (port.portNameAt(i).contains(part)) {
            return i;
        }
    }
    return -1;
}

bool isReplyFor(const HxPresetDescription& desc, const HxMidiData& md, int number)
{
    // The size is tested first, so at() is not reached for the empty message that round() puts in
    // place before each request. Comparing the number keeps a late reply for another preset from
    // counting as this one.
    return md.size() > desc.opcodePosition && md.at(desc.opcodePosition) == 0x67 &&
           md.get14(desc.numberOffset, -1) == number && md.contains(desc.deviceHeader);
}

} // namespace

BenchEnvironment::BenchEnvironment(int& argc, char** argv, Kind kind)
{
    if (kind == Widgets) {
        // A platform already set in the environment wins. The variable must be in place before
        // QApplication is constructed, which reads it.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        m_app = std::make_unique<QApplication>(argc, argv);
    } else {
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Held as a member, so the temporary folder lasts as long as the environment does.
    m_settingsDir = usePrivateSettings(QStringLiteral("KavriBench"));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    HxMidiData::registerMetaTypes();
}

bool BenchEnvironment::startJack()
{
    if (!m_server.start()) {
        std::fprintf(stderr, "no JACK server: %s\n", qPrintable(m_server.errorText()));
        return false;
    }
    QSettings().setValue(QLatin1String(HxMidi::apiSettingsKey), QStringLiteral("jack"));
    return true;
}

int countArgument(int argc, char** argv, int fallback)
{
    // Text that is no number converts to 0 and is raised to 1, as is a negative count: "20" gives
    // 20, "abc" and "-3" give 1.
    return argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : fallback;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the two middle values: 1, 2, 5, 9 gives 5. The list
    // must not be empty.
    return values[values.size() / 2];
}

bool medianOfRounds(int rounds, const std::function<double()>& raw,
                    const std::function<double()>& measured, const char* failure,
                    BenchMedians* medians)
{
    std::vector<double> rawMs;
    std::vector<double> measuredMs;
    for (int r = 0; r < rounds; ++r) {
        const double rawRound = raw();
        const double measuredRound = measured();
        // A negative figure marks a failed round. *medians is written only after the last round,
        // so it keeps its old values here.
        if (rawRound < 0 || measuredRound < 0) {
            std::fprintf(stderr, "round %d: %s\n", r + 1, failure);
            return false;
        }
        rawMs.push_back(rawRound);
        measuredMs.push_back(measuredRound);
    }
    medians->raw = median(rawMs);
    medians->measured = median(measuredMs);
    return true;
}

std::shared_ptr<HxPedalSim> openStandInPedal(HxPedalSimPorts& ports, int product,
                                             const QString& name, QString* error)
{
    HxPedalSimConfig config;
    config.product = product;
    std::shared_ptr<HxPedalSim> pedal = ports.addPedal(config);
    pedal->generatePresets();
    if (!ports.open(name, error)) {
        return nullptr;
    }
    return pedal;
}

HxMidiData readRequest(const HxPresetDescription& desc, int number)
{
    HxMidiData request;
    request.format(QString::fromLatin1(desc.readRequestTemplate), number);
    return request;
}

bool BenchRawRoundTrip::open(const HxPedalSimPorts& ports, QString* error)
{
    // The directions cross: the input listens to the pedal's output client. JACK names ports
    // "client:port", so the colon makes the match run to the end of the client name.
    if (!m_in.init() || !m_in.open(findPort(m_in, ports.outputClientName() + QLatin1Char(':')))) {
        *error = QStringLiteral("input: ") + m_in.errorText();
        return false;
    }
    if (!m_out.init() || !m_out.open(findPort(m_out, ports.inputClientName() + QLatin1Char(':')))) {
        *error = QStringLiteral("output: ") + m_out.errorText();
        return false;
    }
    return true;
}

double BenchRawRoundTrip::round(const HxPresetDescription& desc)
{
    QElapsedTimer clock;
    clock.start();
    // A preset gets up to three tries of one second each, so a silent pedal costs about three
    // seconds before the round gives up with -1. Time lost to resends stays in the figure.
    for (int n = 0; n < desc.presetCount; ++n) {
        bool answered = false;
        for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
            if (attempt > 0) {
                ++m_resends;
            }
            m_lastReply = HxMidiData();
            m_out.dataOutThrottled(readRequest(desc, n));
            // m_lastReply changes only through take(), which runs as a queued event inside this
            // wait. Without takeRawReplies() connected beforehand, each try would time out.
            answered = pumpUntil([&] { return isReplyFor(desc, m_lastReply, n); }, kRawTimeoutMs);
        }
        if (!answered) {
            return -1;
        }
    }
    // Nanoseconds to milliseconds, then shared among the presets: 500,000,000 ns over 100 presets
    // is 5 ms each.
    return double(clock.nsecsElapsed()) / 1e6 / desc.presetCount;
}

void printComparison(const char* name, const BenchStandIn& standIn, int rounds,
                     const BenchMedians& medians)
{
    const int count = standIn.desc.presetCount;
    std::printf("stand-in %s, %d presets, median of %d rounds\n",
                qPrintable(standIn.pedal->productName()), count, rounds);
    std::printf("%-22s %.3f ms per preset\n", "raw round trip:", medians.raw);
    std::printf("%-22s %.3f ms per preset (%.0f ms for all)\n", name, medians.measured,
                medians.measured * count);
    const BenchRawRoundTrip& raw = standIn.raw;
    if (raw.resends() > 0) {
        std::printf("(raw round trips resent after %d lost replies)\n", raw.resends());
    }
    // Raw 2 ms and measured 3 ms print as 1.50x.
    std::printf("overhead: %.2fx raw round trip\n", medians.measured / medians.raw);
}

bool BenchStandIn::open(const QString& name, QString* error)
{
    pedal = openStandInPedal(ports, desc.productId, name, error);
    return pedal != nullptr;
}

void BenchStandIn::takeRawReplies(QObject* context)
{
    QObject::connect(
        &raw.in(), &HxMidiIn::dataIn, context, [this](HxMidiData md) { raw.take(md); },
        Qt::QueuedConnection);
}

std::unique_ptr<HxDeviceMgr> scanAndOpenPedal(quint32* id, QString* error,
                                              const QString& appDataFolder)
{
    HxScanTiming scanTiming;
    scanTiming.listenMs = 300;
    scanTiming.replyWindowMs = 150;
    auto mgr = std::make_unique<HxDeviceMgr>(HxWorkerTiming(), scanTiming, appDataFolder);
    HxDeviceConnectionList_t found;
    *id = 0;
    // The manager outlives this function but the lambdas refer to its locals. Destroying context
    // on return disconnects them, and as it is declared after found it goes first.
    QObject context;
    QObject::connect(mgr.get(), &HxDeviceMgr::scanComplete, &context,
                     [&found](const HxDeviceConnectionList_t& list) { found = list; });
    QObject::connect(mgr.get(), &HxDeviceMgr::deviceAvailable, &context,
                     [id](quint32 available) { *id = available; });
    mgr->scanPortsWithNamedExclustion();
    // An empty result looks the same as a scan still running, so finding no pedal takes the full
    // ten seconds to report.
    if (!pumpUntil([&] { return !found.isEmpty(); }, kStepLimitMs)) {
        *error = QStringLiteral("the scan found no pedal");
        return nullptr;
    }
    mgr->openPorts();
    // 0 stands for not yet announced, which is why *id is reset above.
    if (!pumpUntil([id] { return *id != 0; }, kStepLimitMs)) {
        *error = QStringLiteral("the pedal was not announced");
        return nullptr;
    }
    return mgr;
}

BenchResident residentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    BenchResident memory;
    if (!status.open(QIODevice::ReadOnly)) {
        return memory;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        // simplified() turns the tabs and padding into single spaces, leaving the name, the number
        // and the unit. The number is in kB: 204800 becomes 200 MB.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "VmRSS:") {
            memory.nowMb = fields[1].toDouble() / 1024;
        } else if (fields.size() >= 2 && fields[0] == "VmHWM:") {
            memory.peakMb = fields[1].toDouble() / 1024;
        }
    }
    return memory;
}

QList<double> childFigures(int argument, const char* tag, int count, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::number(argument)});
    // The child counts as failed if it is still running at the timeout, crashed or returned
    // non-zero. It is killed and waited for before the QProcess goes out of scope.
    if (!pumpUntil([&] { return child.state() == QProcess::NotRunning; }, timeoutMs) ||
        child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        return {};
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        // Fields are parted by exactly one space. With count 2, "mem 12.5 30" matches the tag
        // "mem" and gives 12.5 and 30; a doubled space or an extra field makes the line be passed
        // over.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == count + 1 && fields[0] == tag) {
            QList<double> figures;
            for (int i = 1; i <= count; ++i) {
                figures << fields[i].toDouble();
            }
            return figures;
        }
    }
    return {};
}
