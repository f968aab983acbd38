#pragma once

#include "rvk/fwupdate/HxUpdateVersion.h"

#include <QString>
#include <QStringList>

/// What the online update found for one pedal, as local paths in the update store.
struct HxDeviceUpdateInfo
{
    /// Empty when the package has no firmware image: then there is no update.
    QString firmwarePath;
    QStringList presetFiles;
    QStringList otherFiles;
    QString changeLogPath;
    QString releaseNotesUrl;
    HxUpdateVersion version;
};
