/*
 * Fills a panel's layout descriptor from the panel record found for its fid/pid, together with
 * settings that are the same for every pedal.
 */
#include "panel/HxPanelDescriptors.h"

#include "panel/HxPanelRecord.h"

namespace {

// Lists count types starting at first and wrapping round: 5 of 12 gives 5, 6, ... 11, 0, ... 4.
std::vector<int> typesFrom(int first, int count)
{
    std::vector<int> types;
    for (int i = 0; i < count; ++i) {
        types.push_back((first + i) % count);
    }
    return types;
}

} // namespace

bool panelDescriptor(HxFidPid_t fidPid, const QString& name, const QString& deviceName,
                     HxDevGUIInfo* descriptor)
{
    const HxPanelRecord* record = findPanelRecord(fidPid);
    if (!record) {
        return false;
    }
    HxDevGUIInfo d;
    d.name = name;
    d.deviceName = deviceName;
    d.fidPid = fidPid;
    d.lampCount = record->lampCount;
    d.assignButtonCount = record->assignButtonCount();
    d.skipMask = HxDevGUIInfo::skipMaskFromText("0000000");
    d.typeOffset2 = record->typeOffset2;
    d.tapEnabled = false;
    // The type count is not set here; it is the one a new descriptor starts with.
    d.panelTypes = typesFrom(record->firstPanelType, d.typeCount);
    d.typeList2 = typesFrom(5, d.typeCount);
    d.overlayOffset = record->overlayOffset;
    d.encoderOffset = record->encoderOffset;
    *descriptor = d;
    return true;
}
