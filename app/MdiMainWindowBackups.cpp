// The main window's side of a pedal's presets to and from disk, which
// belong to HxPresetBackups: the Device commands pick the pedal.
#include "app/MdiMainWindow.h"

#include "app/HxDockWidget.h"
#include "app/HxMdiEditor.h"

HxMdiEditor* MdiMainWindow::activeDeviceEditor() const
{
    if (auto* editor = dynamic_cast<HxMdiEditor*>(activeEditor())) {
        return editor;
    }
    // No panel active (the scene is not, before the window's first
    // activation): the pedal the dock shows is the one the user sees.
    if (m_dockEditor && m_deviceDetailsDock->widget() == m_dockEditor->sidePanel() &&
        editors().values().contains(m_dockEditor)) {
        return m_dockEditor;
    }
    return nullptr;
}

void MdiMainWindow::deviceBackupAction_triggered()
{
    backupDevice(activeDeviceEditor());
}

void MdiMainWindow::backupDevice(HxMdiEditor* editor)
{
    m_backups->backupDevice(editor);
}

void MdiMainWindow::deviceRestoreAction_triggered()
{
    m_backups->chooseAndRestore(activeDeviceEditor());
}

bool MdiMainWindow::restoreBackup(HxMdiEditor* editor, const QString& fileName)
{
    return m_backups->restoreBackup(editor, fileName);
}

void MdiMainWindow::exportPresets(HxMdiEditor* editor, const HxPresetDataLocations& locations)
{
    m_backups->exportPresets(editor, locations);
}
