#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

/// The time of a preset dump or read reply in whole milliseconds, for a pedal
/// that keeps a float time beside the 14-bit one: the float where it is a time
/// the 14-bit copy confirms, else the 14-bit time. 0 for a message of another
/// opcode, 1 for a message that carries no time at all.
unsigned wholeTime(const HxPresetDescription& desc, const HxMidiData& message);
