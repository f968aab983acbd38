#pragma once

#include "midilib/HxMidiData.h"

#include <QList>

class HxBootControl;
class HxMidiIdentity;

/// Finding the product of a pedal that is stuck in its boot code. The boot
/// code's identity reply names the maker but no product, and its version
/// text starts with "B"; its device check does tell the product, so each
/// known product is asked for in turn. The firmware image and the update
/// server are then chosen for that product, and the boot code's own check
/// keeps an image for another product off the pedal.
class HxBootCodeRecovery
{
public:
    /// The identity of a pedal running its boot code: version text starting with "B".
    static bool runsBootCode(const HxMidiIdentity& identity);

    /// Asks the boot code for each member code in turn; the identity reply
    /// of the first product it confirms (family 0x12, that member, with the
    /// boot code's version and channel), or an empty message.
    static HxMidiData productIdentityReply(HxBootControl& bootControl,
                                           const HxMidiIdentity& bootIdentity,
                                           const QList<quint16>& memberCodes);
};
