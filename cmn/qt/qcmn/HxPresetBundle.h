#pragma once

#include "cmn/qt/qcmn/HxPresetSlotList.h"

#include <QMap>
#include <QString>

/// One named bundle of presets, held only by the bundle list, which nothing
/// in the program creates.
struct HxPresetBundle
{
    HxPresetSlotList presets;
    QString name;
};

/// Bundle name to its presets.
using HxPresetBundlesMap_t = QMap<QString, HxMidiDataList_t>;
