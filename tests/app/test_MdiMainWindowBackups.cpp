// The main window's backup and restore of a pedal over real MIDI ports: a
// stand-in pedal found by the window's own scan, with the editor the window
// opens for it.

#include "app/HxDataFolders.h"
#include "app/HxMdiEditor.h"
#include "app/MdiMainWindow.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxTableView.h"
#include "tests/app/MainWindowOnPorts.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QUndoStack>

#include <memory>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

class WindowOnPedal : public MainWindowDevices
{
protected:
    // The window's editor of a stand-in pedal, once its first read is done.
    HxMdiEditor* openPedal(int product)
    {
        pedal = addPedal(product);
        if (!pedal) {
            return nullptr;
        }
        pedal->generatePresets();
        if (!startAndScan()) {
            ADD_FAILURE() << "no scan result";
            return nullptr;
        }
        const bool read = pumpUntil(
            [this] {
                // No editor yet: the map is empty, and has no first key.
                const QMap<QString, HxMdiEditor*> open = window->editors();
                HxMdiEditor* e = open.isEmpty() ? nullptr : open.first();
                return e && e->presetModel()->allPresets() == pedal->presets() && isReady(e);
            },
            scanWaitMs + jackTestTimeoutMs() * 6);
        if (!read) {
            ADD_FAILURE() << "the editor did not read the pedal";
            return nullptr;
        }
        return window->editors().first();
    }

    static bool isReady(HxMdiEditor* e)
    {
        return e->tableView()->isEnabled() && e->readAction()->isEnabled();
    }

    // The READ or WRITE of the editor, to its end.
    bool runToReady(HxMdiEditor* e, QAction* action)
    {
        action->trigger();
        return pumpUntil([e] { return isReady(e); }, jackTestTimeoutMs() * 6);
    }

    static QString backupFolder(const HxMdiEditor* e)
    {
        return makePath(HxDataFolders::current().appData, e->deviceName(), e->esnString());
    }

    std::shared_ptr<HxPedalSim> pedal;
};

} // namespace

TEST_F(WindowOnPedal, BackupChangeRestoreLeavesThePedalAsBackedUp)
{
    HxMdiEditor* editor = openPedal(1);
    ASSERT_TRUE(editor);
    const HxMidiDataList_t backedUp = pedal->presets();
    HxPresetDataModel* model = editor->presetModel();

    // The Backup command writes the table; kept under a name of its own, as
    // the editor's later backups may take the same second.
    QDir(backupFolder(editor)).removeRecursively();
    window->updateMenus();
    actionNamed(QStringLiteral("Backup Presets"))->trigger();
    const QStringList files = QDir(backupFolder(editor)).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString kept = QStringLiteral("Drevon_20170314_093005.syx");
    ASSERT_TRUE(QDir(backupFolder(editor)).rename(files.first(), kept));

    // Change three presets and write them to the pedal.
    HxPresetDataLocations changed;
    for (int n : {0, 77, 199}) {
        changed.presets << model->description().renamePreset(backedUp.at(n),
                                                             QStringLiteral("CHANGED"));
        changed.indexes << model->index(n / 2, n % 2);
    }
    editor->changePresets(changed);
    ASSERT_TRUE(runToReady(editor, editor->saveAction()));
    ASSERT_NE(pedal->presets(), backedUp);

    // Restore, then write: the pedal holds the backup again.
    ASSERT_TRUE(window->restoreBackup(editor, kept));
    EXPECT_EQ(model->allPresets(), backedUp);
    EXPECT_EQ(editor->undoStack()->undoText(), QStringLiteral("Restore ") + kept);
    ASSERT_TRUE(editor->saveAction()->isEnabled());
    ASSERT_TRUE(runToReady(editor, editor->saveAction()));
    EXPECT_EQ(pedal->presets(), backedUp);
    EXPECT_FALSE(model->isDirty());
}
