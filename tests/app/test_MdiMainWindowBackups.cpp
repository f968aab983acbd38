// The main window's backup and restore of a pedal over real MIDI ports: a
// stand-in pedal, the device manager and an editor wired as the main window
// wires an online one.

#include "app/HxDataFolders.h"
#include "app/MdiMainWindow.h"
#include "connection/HxDeviceMgr.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QUndoStack>

#include <memory>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

class WindowOnPedal : public JackPortTest
{
protected:
    void SetUp() override
    {
        JackPortTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        window = std::make_unique<MdiMainWindow>();
        ASSERT_FALSE(window->quitRequested());
        timing.tickIntervalMs = 50;
        timing.lateTickMs = 400;
        mgr = std::make_unique<HxDeviceMgr>(timing, HxScanTiming{300, 200});
        QObject::connect(mgr.get(), &HxDeviceMgr::scanComplete, &context,
                         [this](const HxDeviceConnectionList_t& list) { scans << list; });
        QObject::connect(mgr.get(), &HxDeviceMgr::deviceAvailable, &context,
                         [this](quint32 id) { available << id; });
    }

    void TearDown() override
    {
        if (window) {
            window->setActiveEditor(nullptr);
        }
        editor.reset();
        if (mgr) {
            mgr->closePorts();
        }
        mgr.reset();
        window.reset();
    }

    bool connectPedal(int product)
    {
        ports = openPedalPortsOrFail({pedalConfig(product, 0)});
        if (!ports) {
            return false;
        }
        pedal = ports->pedals().first();
        pedal->generatePresets();
        mgr->scanPortsWithNamedExclustion({}, {});
        if (!pumpUntil([this] { return !scans.isEmpty(); }, jackTestTimeoutMs() * 2)) {
            ADD_FAILURE() << "no scan result";
            return false;
        }
        mgr->openPorts();
        if (!pumpUntil([this] { return !available.isEmpty(); })) {
            ADD_FAILURE() << "pedal not announced";
            return false;
        }
        HxDeviceConnection record;
        if (!mgr->getConnection(available.first(), record)) {
            return false;
        }
        editor = std::make_unique<EditorUnderTest>(record);
        HxMdiEditor* e = editor->editor;
        QObject::connect(e, &HxMdiEditor::dataOut, mgr.get(),
                         [this](quint32 id, const HxMidiData& md) { mgr->dataOut(int(id), md); });
        QObject::connect(e, &HxMdiEditor::invokeBatch, mgr.get(), &HxDeviceMgr::queueBatchCmds);
        mgr->addDataReciver(record.id(), e);
        e->backupPresets(backupFolder(), false);
        e->initDeviceLink();
        window->setActiveEditor(e);
        return true;
    }

    QAction* actionNamed(const QString& text) const
    {
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

    QString backupFolder() const
    {
        return makePath(HxDataFolders::current().appData, editor->editor->deviceName(),
                        editor->editor->esnString());
    }

    // The READ or WRITE of the editor, to its end.
    bool runToReady(QAction* action)
    {
        action->trigger();
        return pumpUntil(
            [this] {
                return editor->view()->isEnabled() && editor->editor->readAction()->isEnabled();
            },
            jackTestTimeoutMs() * 6);
    }

    AppTestFolders folders;
    WorkingFolder working{true};
    std::unique_ptr<MdiMainWindow> window;
    HxWorkerTiming timing;
    std::unique_ptr<HxDeviceMgr> mgr;
    std::unique_ptr<HxPedalSimPorts> ports;
    std::shared_ptr<HxPedalSim> pedal;
    std::unique_ptr<EditorUnderTest> editor;
    QObject context;
    QList<HxDeviceConnectionList_t> scans;
    QList<quint32> available;
};

} // namespace

TEST_F(WindowOnPedal, BackupChangeRestoreLeavesThePedalAsBackedUp)
{
    ASSERT_TRUE(connectPedal(1));
    ASSERT_TRUE(runToReady(editor->editor->readAction()));
    const HxMidiDataList_t backedUp = pedal->presets();
    ASSERT_EQ(editor->model()->allPresets(), backedUp);

    // The Backup command writes the table; kept under a name of its own, as
    // the editor's later backups may take the same second.
    QDir(backupFolder()).removeRecursively();
    window->updateMenus();
    actionNamed(QStringLiteral("Backup Presets"))->trigger();
    const QStringList files = QDir(backupFolder()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString kept = QStringLiteral("Drevon_20170314_093005.syx");
    ASSERT_TRUE(QDir(backupFolder()).rename(files.first(), kept));

    // Change three presets and write them to the pedal.
    HxPresetDataLocations changed;
    for (int n : {0, 77, 199}) {
        changed.presets << editor->desc().renamePreset(backedUp.at(n), QStringLiteral("CHANGED"));
        changed.indexes << editor->model()->index(n / 2, n % 2);
    }
    editor->editor->changePresets(changed);
    ASSERT_TRUE(runToReady(editor->editor->saveAction()));
    ASSERT_NE(pedal->presets(), backedUp);

    // Restore, then write: the pedal holds the backup again.
    ASSERT_TRUE(window->restoreBackup(editor->editor, kept));
    EXPECT_EQ(editor->model()->allPresets(), backedUp);
    EXPECT_EQ(editor->editor->undoStack()->undoText(), QStringLiteral("Restore ") + kept);
    ASSERT_TRUE(editor->editor->saveAction()->isEnabled());
    ASSERT_TRUE(runToReady(editor->editor->saveAction()));
    EXPECT_EQ(pedal->presets(), backedUp);
    EXPECT_FALSE(editor->model()->isDirty());
}
