#pragma once

#include "devices/HxPresetDescription.h"

#include <QString>
#include <QStringList>

// Forms the resource paths of the front-panel artwork in the external
// resource file: shared images under ":/ui/res/shared/Defaults<name>.png",
// each pedal's own under ":/ui/res/pid<N>/<Product><name>.png", with the
// resolution suffix between name and extension.
class HxImageRegistry
{
public:
    static QString defaultsPath(const char* name);

    // The pedal's own images; an empty string for a fid/pid that is not one
    // of the three pedals.
    static QString deepEditPanelPath(HxFidPid_t fidPid);
    static QString footswitchLedPath(HxFidPid_t fidPid);
    static QString normalPanelPath(HxFidPid_t fidPid);
    static QString extendedPanelPath(HxFidPid_t fidPid);
    static QString markerLabelsTremPath(HxFidPid_t fidPid);
    static QString markerLabelsTremWSPath(HxFidPid_t fidPid);

    // Applies to paths formed afterwards.
    static void setSuffix(const QString& suffix);
    static QString suffix();

    // Every image name the artwork provides, in the registry's order.
    static const QStringList& imageNames();
};
