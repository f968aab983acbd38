#pragma once

#include "cmn/qt/qcmn/HxPresetEntry.h"
#include "devices/HxPresetDescription.h"

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

/// A pedal's backups: where they are, how the restore list shows them, and a
/// backup read and checked whole before anything of it is restored.
class HxBackupRestore
{
public:
    /// The file names in \a folder that start with the product name, files
    /// only, newest first.
    static QStringList backupFiles(const QString& folder, const QString& productName);
    /// "Drevon_20170314_093005.syx" shown as "2017/03/14 09:30:05".
    static QString displayName(const QString& fileName, const QString& productName);
    /// The file name a shown entry stands for.
    static QString fileName(const QString& displayName, const QString& productName);

    /// The backup's presets, one entry per preset for its own place, copied.
    /// Empty, with the reason in \a error, unless the file is one whole
    /// preset store of \a desc's pedal: a damaged or foreign backup restores
    /// nothing rather than a part.
    static QList<HxPresetEntry> readBackup(const QString& path, const HxPresetDescription& desc,
                                           const QObject* source, QString* error);
};
