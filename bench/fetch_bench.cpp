// Reads all presets of an unchanged stand-in Ostrel through the device
// worker twice per round: once as the editor's plain read does, through the
// pedal's backup segments (fifteen checksum exchanges), and once forced, one
// preset at a time. Prints the time from the batch command to its completion
// and the messages the pedal received and sent for each.
//
// Usage: kavri_bench_fetch [rounds]   (default 5)

#include "connection/HxBackupSegments.h"
#include "connection/HxBatch.h"
#include "connection/HxDeviceMgrWorker.h"
#include "midilib/HxMidi.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kProduct = 3;
constexpr int kTimeoutMs = 60000;

int findPort(const HxMidi& port, const QString& name)
{
    for (int i = 0; i < port.portCount(); ++i)
        if (port.portNameAt(i) == name)
            return i;
    return -1;
}

struct Figure
{
    double ms = -1;
    int messages = 0;
};

class Bench
{
public:
    ~Bench()
    {
        if (!m_thread)
            return;
        QMetaObject::invokeMethod(m_worker, "closePorts", Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }

    bool open(const QString& appData, QString* error)
    {
        HxPedalSimConfig config;
        config.product = kProduct;
        m_pedal = m_ports.addPedal(config);
        m_pedal->generatePresets();
        if (!m_ports.open(QStringLiteral("kavri-bench-fetch"), error))
            return false;

        HxMidiIn in;
        HxMidiOut out;
        if (!in.init() || !out.init()) {
            *error = QStringLiteral("no MIDI ports");
            return false;
        }
        const QString inName = m_ports.outputClientName() + QStringLiteral(":MIDI");
        const QString outName = m_ports.inputClientName() + QStringLiteral(":MIDI");
        m_record.setInPort(findPort(in, inName), inName);
        m_record.setOutPort(findPort(out, outName), outName);
        m_record.setIdentityFromReply(m_pedal->identityReply());

        const QString folder = backupFolder(appData, m_pedal->productName(),
                                            QString::number(m_pedal->serialNumber(), 16).toUpper());
        if (!QDir().mkpath(folder) ||
            !m_pedal->saveSyx(folder + QStringLiteral("/Ostrel_20240102_100000.syx"), error))
            return false;

        m_thread = new QThread;
        m_worker = new HxDeviceMgrWorker;
        m_worker->timing().pingQuietMs = 600000;
        QObject::connect(m_worker, &HxDeviceMgrWorker::deviceAvailable, &m_context,
                         [this](quint32) { m_available = true; });
        QObject::connect(m_worker, &HxDeviceMgrWorker::batchResponce, &m_context,
                         [this](const HxMidiDataList_t& list, quint32) {
                             const HxBatchOps op = batchOp(list.value(0));
                             if (op == HxBatchOps::FetchDone ||
                                 op == HxBatchOps::ChangedPresetsDone)
                                 m_final = list;
                         });
        QObject::connect(m_thread, &QThread::started, m_worker, &HxDeviceMgrWorker::initialize);
        QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_worker->moveToThread(m_thread);
        m_thread->start();
        const HxDeviceConnectionList_t list{m_record};
        QMetaObject::invokeMethod(
            m_worker,
            [this, list] {
                m_worker->setConnectionList(list);
                m_worker->openPorts();
            },
            Qt::BlockingQueuedConnection);
        if (!pumpUntil([this] { return m_available; })) {
            *error = QStringLiteral("the stand-in pedal was not announced");
            return false;
        }
        // Let the announcement's own exchanges pass.
        m_ports.waitUntilIdle(kTimeoutMs);
        QThread::msleep(200);
        QCoreApplication::processEvents();
        return true;
    }

    Figure round(bool forced)
    {
        HxMidiDataList_t cmd{makeBatchMsg(HxBatchOps::FetchPresets), makeBatchValueMsg(0),
                             makeBatchValueMsg(quint32(m_pedal->presetCount()))};
        if (forced)
            cmd << makeBatchValueMsg(0);
        m_final.clear();
        m_pedal->clearTraffic();
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(m_worker, "queueBatchCmds", Qt::BlockingQueuedConnection,
                                  Q_ARG(HxMidiDataList_t, cmd), Q_ARG(quint32, m_record.id()));
        if (!pumpUntil([this] { return !m_final.isEmpty(); }))
            return {};
        Figure f;
        f.ms = double(clock.nsecsElapsed()) / 1e6;
        f.messages = m_pedal->receivedCount() + m_pedal->sentCount();
        const HxMidiData& first = m_final.value(0);
        // Done; an unforced read of an unchanged pedal hands back the backup whole.
        if (first.size() < 8 || first.at(7) != quint8(HxBatchStatus::Done) ||
            (!forced && m_final.mid(1) != m_pedal->presets()))
            return {};
        return f;
    }

private:
    template <typename F> static bool pumpUntil(F done)
    {
        QDeadlineTimer deadline(kTimeoutMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return true;
    }

    HxPedalSimPorts m_ports;
    std::shared_ptr<HxPedalSim> m_pedal;
    HxDeviceConnection m_record;
    QThread* m_thread = nullptr;
    HxDeviceMgrWorker* m_worker = nullptr;
    QObject m_context;
    bool m_available = false;
    HxMidiDataList_t m_final;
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
    // The MIDI back end and the backup folder come from the settings; keep
    // the user's own out of it.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    QTemporaryDir appData;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    QSettings().setValue(QStringLiteral("appData/location"), appData.path());
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    HxMidiData::registerMetaTypes();
    registerDeviceConnectionMetaTypes();

    const int rounds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    JackTestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "no JACK server: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    QSettings().setValue(QLatin1String(HxMidi::apiSettingsKey), QStringLiteral("jack"));

    Bench bench;
    QString error;
    if (!bench.open(appData.path(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    std::vector<double> fetchMs;
    std::vector<double> fullMs;
    int fetchMessages = 0;
    int fullMessages = 0;
    for (int r = 0; r < rounds; ++r) {
        const Figure fetch = bench.round(false);
        const Figure full = bench.round(true);
        if (fetch.ms < 0 || full.ms < 0) {
            std::fprintf(stderr, "round %d: a read did not complete with the pedal's presets\n",
                         r + 1);
            return 1;
        }
        fetchMs.push_back(fetch.ms);
        fullMs.push_back(full.ms);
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
    std::printf("backup fetch: %.1fx faster than a full read, %.1fx fewer messages\n",
                fullMedian / fetchMedian, double(fullMessages) / qMax(1, fetchMessages));
    return 0;
}
