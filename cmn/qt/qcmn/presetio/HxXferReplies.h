#pragma once

#include "devices/HxFam12Layout.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

/// What counts as the pedal's answer to the message in flight, shared by
/// both forms of the preset transfer.
class HxXferReplies
{
public:
    static constexpr quint8 writeAckCode = HxFam12Layout::writeAckCode;
    static constexpr quint8 writeNakCode = HxFam12Layout::writeNakCode;

    /// The 650-byte preset dump of a compact read reply to \a request. Any
    /// other reply is returned as it is; empty when the reply is too short or
    /// declares another number of data bytes than a preset has.
    static HxMidiData expandReadReply(const HxPresetDescription& desc, const HxMidiData& request,
                                      const HxMidiData& reply);
    /// The pedal's answer \a code (acknowledgement or refusal) to the preset \a sent.
    static HxMidiData writeReply(const HxPresetDescription& desc, const HxMidiData& sent,
                                 quint8 code);
    /// Whether \a reply carries the opcode byte and preset number of \a request
    /// and the pedal's header: an answer to that request, not to an earlier one.
    static bool answersRead(const HxPresetDescription& desc, const HxMidiData& request,
                            const HxMidiData& reply);
};
