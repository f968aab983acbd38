// Backups of a pedal's whole preset list: one time-stamped file per backup
// in the pedal's own folder, which the device worker compares segments with
// before a read.

#include "app/HxMdiEditor.h"

#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxPresetEntry.h"
#include "devices/HxPresetChecks.h"
#include "midilib/HxLogCategories.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int statusMs = 2000;

} // namespace

// Shared exit for failures on disk: it records the text for backupError(), logs it, shows it, and
// returns false so that a caller can return its result directly.
bool HxMdiEditor::failBackup(const QString& text)
{
    m_backupError = text;
    qCWarning(hxlib_errors).noquote() << text;
    m_statPanel.showStatus(text, statusMs);
    return false;
}

bool HxMdiEditor::backupPresets(const QString& folder, bool write)
{
    // Later calls can pass an empty folder, as the batch reply handlers do, and still write to the
    // folder set first; a different folder passed later has no effect.
    if (m_backupFolder.isEmpty()) {
        m_backupFolder = folder;
    }
    if (m_backupFolder.isEmpty()) {
        m_backupError = tr("No backup folder is set");
        return false;
    }
    // Cleared before the write check, so a call that only sets the folder also wipes the error of
    // an earlier backup.
    m_backupError.clear();
    if (!write) {
        return true;
    }
    // An empty or partial table is no backup: the worker would trust it.
    const HxMidiDataList_t list = presets();
    if (list.isEmpty() || !validateBackupPresetList(m_description, list)) {
        m_backupError = tr("The preset table is not a whole, valid preset list");
        qCWarning(hxlib_errors).noquote()
            << deviceName() << esnString() << "backup refused:" << m_backupError;
        m_statPanel.showStatus(tr("<font color=\"#77FF2200\"><b>CHECK PRESET ENGINE</b></font>"),
                               statusMs);
        return false;
    }
    // A name containing "Empty" only raises a status message and a debug line; the backup is still
    // written.
    for (const HxMidiData& preset : list) {
        if (m_description.presetName(preset).contains(QLatin1String("Empty"))) {
            qCDebug(hxlib_dbg).noquote()
                << "Empty Detected: " << presetLocationName(preset, m_description);
            m_statPanel.showStatus(QStringLiteral("<strong>BADNESS</strong>"), statusMs);
        }
    }
    if (!QDir().mkpath(m_backupFolder)) {
        return failBackup(QStringLiteral("Failed to create backup directory: ") + m_backupFolder);
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The name carries the date and the time down to the second, so two backups within one second
    // get the same path and the later one replaces the earlier.
    const QString path =
        QDir::toNativeSeparators(m_backupFolder + QLatin1Char('/') + deviceName() +
                                 now.date().toString(QStringLiteral("_yyyyMMdd")) +
                                 now.time().toString(QStringLiteral("'_'hhmmss'.syx'")));
    if (!writeBackupFile(path, list)) {
        return failBackup(QStringLiteral("Failed to save preset binary for backup, path=") + path);
    }
    m_lastBackupPath = path;
    m_statPanel.showStatus(tr("Preset Backup Complete: %1").arg(QFileInfo(path).fileName()),
                           statusMs);
    return true;
}

bool HxMdiEditor::writeBackupFile(const QString& path, const HxMidiDataList_t& presets)
{
    // QSaveFile collects the bytes in a temporary file and moves it over the target in commit(),
    // so a failure before that leaves an existing backup untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    for (const HxMidiData& preset : presets) {
        // A short write counts as a failure too, since write() returns the number of bytes taken.
        if (file.write(preset.bytes()) != preset.size()) {
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        return false;
    }
    qCDebug(hxlib_verbose).noquote() << "Backing up presets to: " << path;
    return true;
}

HxPresetEntry HxMdiEditor::entryAtOwnNumber(const HxMidiData& preset) const
{
    HxPresetEntry entry;
    entry.preset = preset;
    entry.message = preset;
    entry.presets = {preset};
    // The preset's 14-bit number doubles as its table index; -1 is the fallback when no number can
    // be read.
    entry.destinationIndex = preset.get14(static_cast<int>(m_description.numberOffset), -1);
    entry.family = m_description.familyId;
    entry.product = m_description.productId;
    return entry;
}

bool HxMdiEditor::applyPresetList(const HxMidiDataList_t& presets, const QString& undoText)
{
    QList<HxPresetEntry> entries;
    for (const HxMidiData& preset : presets) {
        entries << entryAtOwnNumber(preset);
    }
    return m_model->makeDropCommand(entries, false, undoText);
}
