#pragma once

#include "midilib/HxMidiData.h"

/// A copy of md followed by the bytes of the hex text (blanks allowed):
/// appendHex(header, "62") is the header of a preset dump.
HxMidiData appendHex(const HxMidiData& md, const char* hexText);
