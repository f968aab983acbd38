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
#include "resources/HxPresetBanks.h"
#include "resources/KavriResources.h"
#include "tests/support/PumpUntil.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int kProduct = 3;
constexpr int kStepLimitMs = 10000;
constexpr int kPresetLimitMs = 1000;

class Bench
{
public:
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
        if (!m_standIn.open(QStringLiteral("kavri-bench-editor"), error)) {
            return false;
        }
        quint32 id = 0;
        m_mgr = scanAndOpenPedal(&id, error, appData);
        if (!m_mgr) {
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

        if (!m_standIn.openRaw(error)) {
            return false;
        }
        m_standIn.takeRawReplies(m_editor);
        m_standIn.ports.waitUntilIdle(kStepLimitMs);
        return true;
    }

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
            m_standIn.desc.presetCount * kPresetLimitMs);
        const double ms = double(clock.nsecsElapsed()) / 1e6 / m_standIn.desc.presetCount;
        if (!ended || m_editor->presetModel()->allPresets() != m_standIn.pedal->presets() ||
            QDir(m_folder).isEmpty()) {
            return -1;
        }
        return ms;
    }

    BenchStandIn& standIn() { return m_standIn; }

private:
    BenchStandIn m_standIn{kProduct};
    std::unique_ptr<HxDeviceMgr> m_mgr;
    QPointer<HxMdiEditor> m_editor;
    QString m_appData;
    QString m_folder;
};

} // namespace

int main(int argc, char** argv)
{
    // The editor is a widget: a full application.
    BenchEnvironment environment(argc, argv, BenchEnvironment::Widgets);
    registerSharedMetaTypes();
    HxMdiEditor::registerMetaTypes();
    initKavriResources();
    initPresetBankResources();
    QTemporaryDir appData;
    const int rounds = countArgument(argc, argv, 5);
    const std::unique_ptr<Bench> bench = openBench<Bench>(environment, appData.path());
    return bench ? compareRounds(*bench, rounds, "editor READ:", &Bench::editorRound,
                                 "the editor's table is not the stand-in pedal's presets")
                 : 1;
}
