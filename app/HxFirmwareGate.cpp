#include "app/HxFirmwareGate.h"

#include "midilib/HxMidiIdentity.h"

#include <QSet>

#include <iterator>

namespace {

constexpr quint8 velmariFamily = 0x12;

// Indexed by the member id: 0 is no product.
constexpr int minimumByMember[] = {0, 184, 134, 144};

} // namespace

int HxFirmwareGate::minimumFirmware(const HxMidiIdentity& identity)
{
    const quint8 member = identity.memberId();
    if (identity.familyId() != velmariFamily || member >= std::size(minimumByMember)) {
        return 0;
    }
    return minimumByMember[member];
}

bool HxFirmwareGate::isTooOld(const HxDeviceConnection& con)
{
    return con.midiIdentity().versionNumber() < minimumFirmware(con.midiIdentity());
}

HxFirmwareSorting HxFirmwareGate::sort(const HxDeviceConnectionList_t& conList)
{
    HxFirmwareSorting sorting;
    QSet<quint32> pendingPairs;
    for (const HxDeviceConnection& con : conList) {
        if (isTooOld(con)) {
            sorting.needsUpdate << con;
            pendingPairs.insert(con.pairKey());
        }
    }
    for (const HxDeviceConnection& con : conList) {
        if (minimumFirmware(con.midiIdentity()) == 0 || isTooOld(con)) {
            continue;
        }
        if (pendingPairs.contains(con.pairKey())) {
            sorting.sharedBus << con;
        } else {
            sorting.valid << con;
        }
    }
    return sorting;
}
