#pragma once

#include <QString>

/// The program's folders: read once from the settings at start-up, created,
/// then only read for the rest of the process.
struct HxDataFolders
{
    QString appData;   ///< "appData/location": log file, editor backups
    QString userData;  ///< "userDataBase/location": default of the file items
    QString backup;    ///< "backup/location": what "Show Backups" opens
    QString updates;   ///< appData + "/updates/"
    QString downloads; ///< appData + "/downloads/"
    QString
        stagingIndex; ///< "Updates/stagingIndex": a package index for test mode; empty when unset

    /// The stored locations, each as stored; absent ones from the platform's
    /// folders (the backup default follows the user data folder read here).
    static HxDataFolders fromSettings();
    /// Makes every folder with its parents; a failure shows later, in its writers.
    void create() const;

    /// The values set by the main window's start-up; empty before it.
    static const HxDataFolders& current();
    static void setCurrent(const HxDataFolders& folders);
};

/// "a/b/c" from its three parts, no separator cleaning (an empty part gives "//").
QString makePath(const QString& first, const QString& second, const QString& third);
