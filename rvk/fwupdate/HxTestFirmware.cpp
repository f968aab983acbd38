/*
 * Looks up the word belonging to a pedal's name and searches a folder for a .syx file that carries
 * it.
 */
#include "rvk/fwupdate/HxTestFirmware.h"

#include "devices/HxPedalRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString HxTestFirmware::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) +
           QStringLiteral("/hxfw_off");
}

QString HxTestFirmware::productWord(const QString& deviceName)
{
    const HxPedalRecord* pedal = findPedalRecordNamedIn(deviceName);
    return pedal ? QLatin1String(pedal->shell.testFirmwareWord) : QString();
}

QString HxTestFirmware::find(const QString& dir, const QString& deviceName)
{
    const QString word = productWord(deviceName);
    // An empty word would be contained in every file name, so unknown pedals must stop here.
    if (word.isEmpty()) {
        return {};
    }
    QString found;
    const QFileInfoList files =
        QDir(dir).entryInfoList({QStringLiteral("*.syx")}, QDir::Files, QDir::Unsorted);
    // The listing is unsorted, so with several matches the file system's order decides which one
    // is last.
    for (const QFileInfo& file : files) {
        if (file.completeBaseName().contains(word)) {
            found = file.absoluteFilePath();
        }
    }
    return found;
}
