#pragma once

#include "midilib/HxMidiData.h"

#include <QMap>
#include <QString>

/// Collections by name or path text: the shape of the collection and project files.
using HxPresetFilesMap_t = QMap<QString, HxMidiDataList_t>;
