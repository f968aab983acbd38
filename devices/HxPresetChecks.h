#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

/// Whether a message is one whole preset of the description's product (any
/// family-0x12 product for the family-wide description): header with a preset
/// or factory dump opcode, presetSize bytes ending in F7, and a valid checksum.
bool isValidPresetSysex(const HxPresetDescription& desc, const HxMidiData& md);
