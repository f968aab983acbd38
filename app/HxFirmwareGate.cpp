/*
 * Sorts scanned pedals into those needing an update, those sharing a port pair with one, and the
 * remaining known products.
 */
#include "app/HxFirmwareGate.h"

#include "rvk/fwupdate/HxDeviceUpdaterMgr.h"

#include <QSet>

bool HxFirmwareGate::isTooOld(const HxDeviceConnection& con)
{
    return HxDeviceUpdaterMgr::needsUpdate(con);
}

HxFirmwareSorting HxFirmwareGate::sort(const HxDeviceConnectionList_t& conList)
{
    HxFirmwareSorting sorting;
    // Collected in a full pass first, so list order does not matter: a valid pedal listed ahead of
    // an outdated one on its pair still lands in sharedBus.
    QSet<quint32> pendingPairs;
    for (const HxDeviceConnection& con : conList) {
        if (isTooOld(con)) {
            sorting.needsUpdate << con;
            pendingPairs.insert(con.pairKey());
        }
    }
    for (const HxDeviceConnection& con : conList) {
        if (!HxDeviceUpdaterMgr::isKnownProduct(con) || isTooOld(con)) {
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
