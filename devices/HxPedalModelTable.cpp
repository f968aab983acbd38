/*
 * Linear searches that return a pointer to the first match inside the tables, or null when no
 * controller row or pedal key matches.
 */
#include "devices/HxPedalModelTable.h"

#include "devices/HxPedalRecord.h"

const HxCcRow* HxPedalModelTable::ccRow(int cc) const
{
    for (int i = 0; i < ccRows.count; ++i) {
        if (ccRows.rows[i].cc == cc) {
            return &ccRows.rows[i];
        }
    }
    return nullptr;
}

const HxPedalModelTable* findPedalModelTable(HxFidPid_t key)
{
    for (const HxPedalRecord* pedal : pedalRecords()) {
        if (pedal->model.key == key) {
            return &pedal->model;
        }
    }
    return nullptr;
}
