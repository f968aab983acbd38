#pragma once

#include "devices/HxDeviceConnection.h"

class HxMidiIdentity;

/// One scan's pedals sorted by their firmware: too old to be opened, up to
/// date but on a port pair with a pedal that is too old, and up to date.
/// Pedals outside family 0x12's three products are in none of the lists.
struct HxFirmwareSorting
{
    HxDeviceConnectionList_t needsUpdate;
    HxDeviceConnectionList_t sharedBus;
    HxDeviceConnectionList_t valid;
};

/// The firmware numbers of the images the program carries: a pedal below
/// its product's number must be updated before Kavri opens it.
class HxFirmwareGate
{
public:
    /// 184 Drevon, 134 Kelvane, 144 Ostrel; 0 for any other pedal, which is
    /// never too old.
    static int minimumFirmware(const HxMidiIdentity& identity);
    static bool isTooOld(const HxDeviceConnection& con);
    static HxFirmwareSorting sort(const HxDeviceConnectionList_t& conList);
};
