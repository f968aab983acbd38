// Reads every preset of a stand-in Ostrel through a pedal editor, the whole
// road the READ action takes (editor, device manager, worker, ports, pedal
// and back, the table filled and the backup written), beside the bare round
// trip over the same kind of ports. The backup folder is emptied before each
// round, so every read goes to the pedal for all presets. Prints the time per
// preset of both and their ratio.
//
// Usage: kavri_bench_editor_read [rounds]   (default 5)

#include "app/HxMdiEditor.h"
#include "bench/BenchSupport.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxSharedMetaTypes.h"
#include "cmn/qt/qcmn/HxTableView.h"
#include "connection/HxBackupSegments.h"
#include "connection/HxDeviceMgr.h"
#include "midilib/HxMidi.h"
#include "resources/HxPresetBanks.h"
#include "resources/KavriResources.h"
#include "tests/support/PrivateSettings.h"
#include "tests/support/PumpUntil.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>

#include <cstdio>
#include <memory>

namespace {

constexpr int kProduct = 3;
constexpr int kStepLimitMs = 10000;
constexpr int kPresetLimitMs = 1000;

class Bench
{
public:
    Bench() : m_desc(kProduct, 0x12) {}

    ~Bench()
    {
        if (m_mgr) {
            m_mgr->removeAllDataInRecivers();
        }
        delete m_editor.data();
        if (m_mgr) {
            m_mgr->closePorts();
        }
    }

    bool open(const QString& appData, QString* error)
    {
        m_appData = appData;
        m_pedal = openStandInPedal(m_ports, kProduct, QStringLiteral("kavri-bench-editor"), error);
        if (!m_pedal) {
            return false;
        }
        HxScanTiming scanTiming;
        scanTiming.listenMs = 300;
        scanTiming.replyWindowMs = 150;
        m_mgr = std::make_unique<HxDeviceMgr>(HxWorkerTiming(), scanTiming);
        HxDeviceConnectionList_t found;
        quint32 id = 0;
        QObject context;
        QObject::connect(m_mgr.get(), &HxDeviceMgr::scanComplete, &context,
                         [&found](const HxDeviceConnectionList_t& list) { found = list; });
        QObject::connect(m_mgr.get(), &HxDeviceMgr::deviceAvailable, &context,
                         [&id](quint32 available) { id = available; });
        m_mgr->scanPortsWithNamedExclustion();
        if (!pumpUntil([&] { return !found.isEmpty(); }, kStepLimitMs)) {
            *error = QStringLiteral("the scan found no pedal");
            return false;
        }
        m_mgr->openPorts();
        if (!pumpUntil([&] { return id != 0; }, kStepLimitMs)) {
            *error = QStringLiteral("the pedal was not announced");
            return false;
        }
        HxDeviceConnection record;
        m_mgr->getConnection(id, record);

        // Wired as the main window wires an online editor.
        m_editor = new HxMdiEditor(nullptr, record);
        QObject::connect(
            m_editor, &HxMdiEditor::dataOut, m_mgr.get(),
            [this](quint32 conid, const HxMidiData& md) { m_mgr->dataOut(int(conid), md); });
        QObject::connect(m_editor, &HxMdiEditor::invokeBatch, m_mgr.get(),
                         &HxDeviceMgr::queueBatchCmds);
        m_mgr->addDataReciver(id, m_editor);
        m_folder = backupFolder(appData, m_editor->deviceName(), m_editor->esnString());
        m_editor->backupPresets(m_folder, false);
        m_editor->initDeviceLink();

        if (!m_raw.open(m_ports, error)) {
            return false;
        }
        QObject::connect(
            &m_raw.in(), &HxMidiIn::dataIn, m_editor, [this](HxMidiData md) { m_raw.take(md); },
            Qt::QueuedConnection);
        m_ports.waitUntilIdle(kStepLimitMs);
        return true;
    }

    double rawRound() { return m_raw.round(m_desc); }

    // Milliseconds per preset from READ until the table is usable again, or
    // -1 when the read failed or the table is not the pedal's store.
    double editorRound()
    {
        QDir(m_folder).removeRecursively();
        QElapsedTimer clock;
        clock.start();
        m_editor->readAction()->trigger();
        const bool ended = pumpUntil(
            [this] {
                return m_editor->tableView()->isEnabled() && m_editor->readAction()->isEnabled();
            },
            m_desc.presetCount * kPresetLimitMs);
        const double ms = double(clock.nsecsElapsed()) / 1e6 / m_desc.presetCount;
        if (!ended || m_editor->presetModel()->allPresets() != m_pedal->presets() ||
            QDir(m_folder).isEmpty()) {
            return -1;
        }
        return ms;
    }

    const BenchRawRoundTrip& raw() const { return m_raw; }
    int presetCount() const { return m_desc.presetCount; }

private:
    HxPedalSimPorts m_ports;
    std::shared_ptr<HxPedalSim> m_pedal;
    HxPresetDescription m_desc;
    std::unique_ptr<HxDeviceMgr> m_mgr;
    QPointer<HxMdiEditor> m_editor;
    BenchRawRoundTrip m_raw;
    QString m_appData;
    QString m_folder;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The editor is a widget: a full application, set up as the benchmarks' own.
    QApplication app(argc, argv);
    const auto settingsDir = usePrivateSettings(QStringLiteral("KavriBench"));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    registerSharedMetaTypes();
    HxMdiEditor::registerMetaTypes();
    initKavriResources();
    initPresetBankResources();
    QTemporaryDir appData;
    QSettings().setValue(QStringLiteral("appData/location"), appData.path());
    const int rounds = countArgument(argc, argv, 5);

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
    BenchMedians medians;
    if (!medianOfRounds(
            rounds, [&] { return bench.rawRound(); }, [&] { return bench.editorRound(); },
            "the editor's table is not the stand-in pedal's presets", &medians)) {
        return 1;
    }
    std::printf("stand-in Ostrel, %d presets, median of %d rounds\n", bench.presetCount(), rounds);
    std::printf("%-22s %.3f ms per preset\n", "raw round trip:", medians.raw);
    std::printf("%-22s %.3f ms per preset (%.0f ms for all)\n", "editor READ:", medians.measured,
                medians.measured * bench.presetCount());
    printOverhead(bench.raw(), medians);
    return 0;
}
