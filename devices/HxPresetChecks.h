#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QString>

/// Whether a message is one whole preset of the description's product (any
/// family-0x12 product for the family-wide description): header with a preset
/// or factory dump opcode, presetSize bytes ending in F7, and a valid checksum.
bool isValidPresetSysex(const HxPresetDescription& desc, const HxMidiData& md);

/// Whether a list read from a backup is a whole preset store of the
/// description's product: exactly presetCount valid presets, each carrying its
/// own position as its number. Logs the first preset that fails.
bool validateBackupPresetList(const HxPresetDescription& desc, const HxMidiDataList_t& list);

/// Whether the preset's number (bytes 7 and 8, outside its checksum) names
/// one of the product's presetCount places. The family-wide description,
/// which stands for every product, takes any number.
bool isPresetNumberInRange(const HxPresetDescription& desc, const HxMidiData& md);

/// The index of the first entry that is no whole preset of the description's
/// product or whose number lies outside its presets, -1 when there is none.
/// \a why, when given, receives what is wrong with that entry.
int firstUnfitPreset(const HxPresetDescription& desc, const HxMidiDataList_t& list,
                     QString* why = nullptr);
