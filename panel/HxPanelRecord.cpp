/*
 * Answers questions about a panel from its own record and the device record it refers to, and
 * finds a panel record by fid/pid with a linear search.
 */
#include "panel/HxPanelRecord.h"

#include "devices/HxEffectTables.h"
#include "devices/HxPedalRecord.h"
#include "panel/HxDrevonGui.h"
#include "panel/HxKelvaneGui.h"
#include "panel/HxOstrelGui.h"

HxFidPid_t HxPanelRecord::fidPid() const
{
    return pedal.model.key;
}

int HxPanelRecord::assignButtonCount() const
{
    return pedal.effects.assignablePotCount;
}

bool HxPanelRecord::hasKnob(int index) const
{
    // The range is tested first, so the model is asked only about indexes from 0 to knobCount - 1.
    return index >= 0 && index < HxPedalModelTable::knobCount && !pedal.model.isHiddenKnob(index);
}

bool HxPanelRecord::hasSteppedMarkers() const
{
    return images.markerLabelsTrem[0] != '\0';
}

const std::array<const HxPanelRecord*, 3>& panelRecords()
{
    // Holds addresses of the records the controller classes own, gathered on the first call.
    static const std::array<const HxPanelRecord*, 3> records{
        &HxDrevonGui::panelRecord(), &HxKelvaneGui::panelRecord(), &HxOstrelGui::panelRecord()};
    return records;
}

const HxPanelRecord* findPanelRecord(HxFidPid_t fidPid)
{
    for (const HxPanelRecord* record : panelRecords()) {
        if (record->fidPid() == fidPid) {
            return record;
        }
    }
    return nullptr;
}
