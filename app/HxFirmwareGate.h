#pragma once

#include "devices/HxDeviceConnection.h"

/// One scan's pedals sorted by their firmware: in need of an update (below
/// their product's minimum, or stuck in their boot code), up to date but on
/// a port pair with one that needs an update, and up to date. Other pedals
/// are in none of the lists.
struct HxFirmwareSorting
{
    HxDeviceConnectionList_t needsUpdate;
    HxDeviceConnectionList_t sharedBus;
    HxDeviceConnectionList_t valid;
};

/// The firmware check after a scan: a pedal that needs an update is offered
/// one and gets no editor.
class HxFirmwareGate
{
public:
    static bool isTooOld(const HxDeviceConnection& con);
    static HxFirmwareSorting sort(const HxDeviceConnectionList_t& conList);
};
