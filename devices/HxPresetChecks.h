#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

/// Whether a message is one whole preset of the description's product (any
/// family-0x12 product for the family-wide description): header with a preset
/// or factory dump opcode, presetSize bytes ending in F7, and a valid checksum.
bool isValidPresetSysex(const HxPresetDescription& desc, const HxMidiData& md);

/// Whether a list read from a backup is a whole preset store of the
/// description's product: exactly presetCount valid presets, each carrying its
/// own position as its number. Logs the first preset that fails.
bool validateBackupPresetList(const HxPresetDescription& desc, const HxMidiDataList_t& list);
