/*
 * Looks up a pedal's deep-edit table through its panel record, then searches that table's rows in
 * order for one panel.
 */
#include "panel/HxEffectPanelTables.h"

#include "panel/HxPanelRecord.h"

const HxEffectPanelTable* effectPanelTable(HxFidPid_t fidPid)
{
    const HxPanelRecord* record = findPanelRecord(fidPid);
    // Points into the record itself, so nothing is copied or handed over.
    return record ? &record->effectPanels : nullptr;
}

const HxEffectPanelRow* effectPanelRow(HxFidPid_t fidPid, int panel)
{
    const HxEffectPanelTable* table = effectPanelTable(fidPid);
    if (!table) {
        return nullptr;
    }
    for (const HxEffectPanelRow& row : *table->rows) {
        if (row.panel == panel) {
            return &row;
        }
    }
    return nullptr;
}
