/*
 * Works out the program's folders from stored settings or platform defaults, makes them on disk,
 * and holds one process-wide set of them. The expected order is to read the settings, hand the
 * result over as the current set, and only then let the rest of the program ask for it.
 */
#include "app/HxDataFolders.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

HxDataFolders& processFolders()
{
    static HxDataFolders folders;
    return folders;
}

} // namespace

HxDataFolders HxDataFolders::fromSettings()
{
    const QSettings settings;
    HxDataFolders folders;
    folders.stagingIndex = settings.value(QStringLiteral("Updates/stagingIndex")).toString();
    folders.appData = settings
                          .value(QStringLiteral("appData/location"),
                                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                          .toString();
    folders.userData =
        settings
            .value(QStringLiteral("userDataBase/location"),
                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                       QStringLiteral("/%1").arg(QStringLiteral("Velmari/Kavri")))
            .toString();
    // Needs userData filled in above: with user data in "/home/u/Data" and nothing stored, the
    // backup folder is "/home/u/Data/Backup/Pedals".
    folders.backup = settings
                         .value(QStringLiteral("backup/location"),
                                QStringLiteral("%1/Backup/Pedals").arg(folders.userData))
                         .toString();
    folders.updates = folders.appData + QStringLiteral("/updates/");
    folders.downloads = folders.appData + QStringLiteral("/downloads/");
    return folders;
}

void HxDataFolders::create() const
{
    // appData is not in the list because it comes into being as the parent of updates and
    // downloads.
    for (const QString& folder : {userData, backup, updates, downloads}) {
        QDir().mkpath(folder);
    }
}

const HxDataFolders& HxDataFolders::current()
{
    return processFolders();
}

void HxDataFolders::setCurrent(const HxDataFolders& folders)
{
    processFolders() = folders;
}

QString makePath(const QString& first, const QString& second, const QString& third)
{
    // One call with three arguments fills all places in a single pass, so a part that itself
    // contains "%1" stays as it is.
    return QStringLiteral("%1/%2/%3").arg(first, second, third);
}
