#pragma once

#include "midilib/HxMidiData.h"

#include <QList>
#include <QMetaType>
#include <QModelIndex>

/// Presets and the table cells they belong to, position by position.
struct HxPresetDataLocations
{
    HxMidiDataList_t presets;
    QList<QModelIndex> indexes;
};

Q_DECLARE_METATYPE(HxPresetDataLocations)
