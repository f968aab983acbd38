#pragma once

#include "cmn/qt/qcmn/HxPresetSlotList.h"

#include <QMap>
#include <QString>

/// One named bundle of presets.
struct HxPresetBundle
{
    HxPresetSlotList presets;
    QString name;
};

/// Bundle name to its presets.
using HxPresetBundlesMap_t = QMap<QString, HxMidiDataList_t>;
