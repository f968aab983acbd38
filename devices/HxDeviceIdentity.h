#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiIdentity.h"

/// What a pedal is: its parsed identity reply and its product's preset
/// description, copied as a unit.
struct HxDeviceIdentity
{
    HxMidiIdentity midiIdentity;
    HxPresetDescription description;
};
