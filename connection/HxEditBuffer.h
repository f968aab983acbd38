#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

// The pedal answers the edit-buffer request with a read reply for the number
// one past its last preset. The device worker turns such a dump into the few
// changes it holds against the previous one, so the device model sees them as
// if the pedal had sent them one by one.

/// A read reply of the description's product whose preset number is its preset count.
bool isEditBufferDump(const HxPresetDescription& desc, const HxMidiData& md);

/// The messages for what differs between the last dump and this one, in the
/// order they go out: expression assignments (F0 00 01 55 14 02 01 ph pl vv hh F7),
/// one time message (F0 00 01 55 14 02 02 ...), then control changes on
/// channel. Nothing when last is empty; a range either dump is too short for
/// is compared only as far as both reach.
HxMidiDataList_t editBufferChanges(const HxPresetDescription& desc, const HxMidiData& last,
                                   const HxMidiData& dump, int channel);
