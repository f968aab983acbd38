// A pedal's presets to and from disk: backups into the pedal's own folder,
// a restore of one of them into the editor's table, and the export of
// selected presets with pictures of the front panel showing each.
#include "app/HxPresetBackups.h"

#include "app/HUD.h"
#include "app/HxBackupRestore.h"
#include "app/HxDataFolders.h"
#include "app/HxDockWidget.h"
#include "app/HxMdiEditor.h"
#include "app/HxPresetExport.h"
#include "cmn/qt/qcmn/IoProgressDialog.h"
#include "connection/HxBackupSegments.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxDevItem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QStatusBar>
#include <QUrl>

HxPresetBackups::HxPresetBackups(HxPresetBackupsHost& host, QWidget* window)
    : m_host(host), m_window(window)
{}

QString HxPresetBackups::folderOf(const HxMdiEditor* editor)
{
    // Where the device manager's fetch looks for them.
    return backupFolder(HxDataFolders::current().appData, editor->deviceName(),
                        editor->esnString());
}

void HxPresetBackups::backupDevice(HxMdiEditor* editor)
{
    if (!editor) {
        return;
    }
    // The editor refuses an empty or partial table: that is no backup, and
    // must not be announced as one.
    if (!editor->backupPresets(folderOf(editor), true)) {
        if (m_host.hud()) {
            m_host.hud()->showMessage(tr("BACKUP FAILED\n%1").arg(editor->backupError()), 4000,
                                      400);
        }
        m_host.showStatusMessage(
            tr("%1 %2 not backed up: %3")
                .arg(editor->deviceName(), editor->esnString(), editor->backupError()),
            0);
        return;
    }
    if (m_host.hud()) {
        m_host.hud()->showMessageIfEnabled(tr("BACKUP COMPLETE"), 900, 400);
    }
    m_host.showStatusMessage(tr("%1 %2 backed up to %3")
                                 .arg(editor->deviceName(), editor->esnString(),
                                      QDir::toNativeSeparators(editor->lastBackupPath())),
                             0);
}

void HxPresetBackups::chooseAndRestore(HxMdiEditor* editor)
{
    if (!editor) {
        return;
    }
    // The list is a dialog of its own, in which the editor may close.
    const QPointer<HxMdiEditor> guarded(editor);
    const QString product = editor->deviceName();
    const QStringList files = HxBackupRestore::backupFiles(folderOf(editor), product);
    if (files.isEmpty()) {
        return;
    }
    QStringList shown;
    for (const QString& file : files) {
        shown << HxBackupRestore::displayName(file, product);
    }
    QInputDialog dialog(m_window, Qt::Tool);
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
    dialog.setComboBoxItems(shown);
    dialog.setWindowTitle(tr("Restore From File"));
    // Whose backups these are, in place of Qt's "Enter a value:". The file
    // names do not tell a backup after a read or write from one on request.
    dialog.setLabelText(tr("Backups of %1 %2, newest first:").arg(product, editor->esnString()));
    dialog.setTextValue(tr("Backups:"));
    if (dialog.exec() != QDialog::Accepted || dialog.textValue().isEmpty()) {
        return;
    }
    if (m_host.closedMeanwhile(guarded, tr("Restore"), product)) {
        return;
    }
    const QString wanted = HxBackupRestore::fileName(dialog.textValue(), product);
    if (files.contains(wanted, Qt::CaseSensitive)) {
        restoreBackup(guarded, wanted);
    }
}

bool HxPresetBackups::restoreBackup(HxMdiEditor* editor, const QString& fileName)
{
    const QString path = QDir(folderOf(editor)).filePath(fileName);
    QString error;
    const QList<HxPresetEntry> entries =
        HxBackupRestore::readBackup(path, editor->presetDescription(), m_window, &error);
    if (entries.isEmpty()) {
        // The table keeps what the pedal holds: a damaged backup restores
        // nothing, and the user learns how far it was whole.
        qCWarning(hxlib_errors).noquote() << "Restore refused:" << error;
        QMessageBox::warning(m_window, tr("Restore From File"), error);
        return false;
    }
    if (m_host.hud()) {
        m_host.hud()->showMessageIfEnabled(tr("Restoring from ") + fileName, 1000, 400);
    }
    HxMidiDataList_t presets;
    for (const HxPresetEntry& entry : entries) {
        presets << entry.preset;
    }
    return editor->applyPresetList(presets, tr("Restore ") + fileName);
}

void HxPresetBackups::exportPresets(HxMdiEditor* editor, const HxPresetDataLocations& locations)
{
    if (!editor || locations.presets.isEmpty()) {
        return;
    }
    // Events run between the presets, and the pedal's editor and panel may
    // close in them.
    const QPointer<HxMdiEditor> guarded(editor);
    const QString deviceName = editor->deviceName();
    const HxPresetDescription desc = editor->presetDescription();
    const QString folder = HxPresetExport::folderFor(
        HxDataFolders::current().userData, desc.productName, QDateTime::currentDateTime());
    QDir().mkpath(folder);
    // The editor's own panel, which shows each preset as it is selected.
    const QPointer<HxDevItem> panelItem(editor->deviceItem());

    // Deleted later, once the events it leaves behind have run.
    auto* progress = new IoProgressDialog(m_window);
    progress->reset();
    progress->setMessage(tr("Exporting Preset Data and Device GUI<br>") + folder);
    progress->show();
    progress->setMax(locations.presets.size());
    QCoreApplication::processEvents();

    HxPresetExport exported;
    bool cancelled = false;
    for (int i = 0; i < locations.presets.size(); ++i) {
        // A closed editor stops the export as a cancel does: nothing is written.
        if (progress->cancled() || m_host.closedMeanwhile(guarded, tr("Export"), deviceName)) {
            exported.clear();
            cancelled = true;
            break;
        }
        const HxMidiData& preset = locations.presets.at(i);
        guarded->selectPresetRow(locations.indexes.value(i));
        const QImage picture = panelItem ? m_host.grabItemImage(panelItem) : QImage();
        if (!picture.isNull()) {
            exported.add(picture, preset, desc.presetName(preset));
        }
        progress->inc();
        progress->repaint();
        QCoreApplication::processEvents();
    }

    int written = 0;
    if (!cancelled) {
        progress->setProgress(0);
        progress->reset();
        progress->setMessage(tr("Saving data..."));
        progress->setMax(exported.items().size());
        QCoreApplication::processEvents();
        written = exported.write(folder);
        progress->setProgress(exported.items().size());
    }
    progress->hideProgress(true);
    progress->deleteLater();
    QCoreApplication::processEvents();

    if (!cancelled && exported.items().isEmpty()) {
        QMessageBox::warning(
            m_window, tr("Export"),
            tr("<h1>Export Failure</h1><h2>Unable to complete the preset export.</h2>"));
    } else if (written < exported.items().size()) {
        // Files that could not be written are not an export to open as if whole.
        QMessageBox::warning(m_window, tr("Export"),
                             tr("<h1>Export Failure</h1><h2>%1 of %2 presets could not be "
                                "written to %3.</h2>")
                                 .arg(exported.items().size() - written)
                                 .arg(exported.items().size())
                                 .arg(QDir::toNativeSeparators(folder)));
    }
    if (written > 0) {
        m_host.showStatusMessage(tr("Exported %1 presets, a .syx file and a picture each, to %2")
                                     .arg(written)
                                     .arg(QDir::toNativeSeparators(folder)),
                                 0);
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
}
