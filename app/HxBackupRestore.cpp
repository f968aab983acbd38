/*
 * Lists a product's backup files, turns their names into readable dates and back, and reads a
 * chosen file into preset entries. The two name conversions mirror each other, so a list can show
 * the date form and still lead to the file. Reading is all or nothing: the whole list is validated
 * first, and entries are built only when that passes.
 */
#include "app/HxBackupRestore.h"

#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "devices/HxPresetChecks.h"

#include <QDir>
#include <QFileInfo>

QStringList HxBackupRestore::backupFiles(const QString& folder, const QString& productName)
{
    return QDir(folder).entryList({productName + QStringLiteral("*.*")}, QDir::Files, QDir::Time);
}

QString HxBackupRestore::displayName(const QString& fileName, const QString& productName)
{
    QString shown = fileName;
    shown.remove(productName + QLatin1Char('_'));
    shown.remove(QStringLiteral(".syx"));
    // The length tests keep each insert inside the string, since QString pads an insert past the
    // end with spaces. 20170314_093005 has 15 characters, 17 with the slashes, so it gets both
    // colons as well.
    if (shown.size() >= 7) {
        shown.insert(4, QLatin1Char('/'));
        shown.insert(7, QLatin1Char('/'));
    }
    shown.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (shown.size() >= 16) {
        shown.insert(13, QLatin1Char(':'));
        shown.insert(16, QLatin1Char(':'));
    }
    return shown;
}

QString HxBackupRestore::fileName(const QString& displayName, const QString& productName)
{
    QString name = displayName;
    // Undoes displayName for names that had no spaces or colons of their own: 2017/03/14 09:30:05
    // becomes 20170314_093005.
    name.remove(QLatin1Char('/'));
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    name.remove(QLatin1Char(':'));
    return productName + QLatin1Char('_') + name + QStringLiteral(".syx");
}

QList<HxPresetEntry> HxBackupRestore::readBackup(const QString& path,
                                                 const HxPresetDescription& desc,
                                                 const QObject* source, QString* error)
{
    QStringList problems;
    const HxMidiDataList_t presets = HxPresetFiles::readPresetFile(path, desc, &problems);
    if (!validateBackupPresetList(desc, presets)) {
        if (error) {
            // Counts the presets from the start that are valid and carry their own position as
            // number, just for the message: if the third preset is the first wrong one, this gives
            // 2.
            int inOrder = 0;
            while (inOrder < presets.size() && isValidPresetSysex(desc, presets.at(inOrder)) &&
                   presets.at(inOrder).get14(static_cast<int>(desc.numberOffset), -1) == inOrder) {
                ++inOrder;
            }
            const QString reason = !problems.isEmpty()
                                       ? problems.first()
                                       : QStringLiteral("%1 presets read").arg(presets.size());
            *error = QStringLiteral("%1 is not a whole %2 backup: the first %3 of %4 presets are "
                                    "in order (%5); nothing was restored.")
                         .arg(QFileInfo(path).fileName(), desc.productName)
                         .arg(inOrder)
                         .arg(desc.presetCount)
                         .arg(reason);
        }
        return {};
    }
    QList<HxPresetEntry> entries;
    for (const HxMidiData& preset : presets) {
        HxPresetEntry entry;
        entry.preset = preset;
        entry.presets = {preset};
        // The destination is the number stored in the preset's own bytes.
        entry.destinationIndex = preset.get14(static_cast<int>(desc.numberOffset), -1);
        entry.sourceIndex = 0;
        entry.product = static_cast<quint8>(desc.productId);
        entry.family = static_cast<quint8>(desc.familyId);
        entry.copy = 1;
        entry.sourceObject = source;
        entries.append(entry);
    }
    return entries;
}
