#include "panel/HxPanelDescriptors.h"

namespace {

struct DescriptorRow
{
    HxFidPid_t fidPid;
    int lampCount;
    int assignButtonCount;
    int typeOffset2;
    int firstPanelType; // panels are made for types first, first + 1, ... mod 12
    int overlayOffset;
    int encoderOffset;
};

const DescriptorRow descriptorRows[] = {
    {0x120001, 2, 0, 3, 0, 3, 5},
    {0x120002, 2, 2, 5, 5, 5, 5},
    {0x120003, 3, 2, 5, 5, 5, 5},
};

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
    for (const DescriptorRow& row : descriptorRows) {
        if (row.fidPid != fidPid) {
            continue;
        }
        HxDevGUIInfo d;
        d.name = name;
        d.deviceName = deviceName;
        d.fidPid = fidPid;
        d.lampCount = row.lampCount;
        d.assignButtonCount = row.assignButtonCount;
        d.skipMask = HxDevGUIInfo::skipMaskFromText("0000000");
        d.typeOffset2 = row.typeOffset2;
        d.tapEnabled = false;
        d.panelTypes = typesFrom(row.firstPanelType, d.typeCount);
        d.typeList2 = typesFrom(5, d.typeCount);
        d.overlayOffset = row.overlayOffset;
        d.encoderOffset = row.encoderOffset;
        *descriptor = d;
        return true;
    }
    return false;
}
