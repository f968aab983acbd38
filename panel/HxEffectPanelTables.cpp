#include "panel/HxEffectPanelTables.h"

namespace {

constexpr int S = spacerCode;
constexpr int B = backCode;
const HxColumnCodes none = {noRow, 0, 0, 0, 0, 0};

std::vector<int> markersOf(const HxColumnCodes& codes)
{
    return std::vector<int>(codes.begin(), codes.end());
}

const std::vector<HxEffectPanelRow> drevonRows = {
    {0, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, none, -1, {}, false},
    {1, {1, 1, 1, 1, 1, 0}, {1, 3, 1, 1, 1, 0}, none, -1, {}, false},
    {2, {1, 1, 1, 1, 0, 0}, {1, 1, 2, 1, 0, 0}, none, -1, {}, false},
    {3, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, none, -1, {}, false},
    {4, {1, 1, 1, 1, 0, 0}, {5, 1, 1, 1, 0, 0}, none, -1, {}, false},
    {5, {1, 1, 1, 1, 1, 1}, {11, 1, 1, 1, 2, 1}, none, -1, {}, false},
    {6, {1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 9, 0}, none, -1, {}, false},
    {7, {1, 1, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0}, none, -1, {}, false},
    {8, {1, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}, none, -1, {}, false},
    {9, {1, 1, 1, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, -1, {}, false},
    {10, {1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 2, 0}, none, -1, {}, false},
    {11, {1, 1, 1, 0, 0, 0}, {16, 1, 1, 0, 0, 0}, none, -1, {}, false},
    {12, {1, 1, 1, 1, B, 1}, {5, 1, 0, 0, 0, 0}, {0, 0, 1, 1, B, 1}, 5, {}, false},
};

const std::vector<HxEffectPanelRow> kelvaneRows = {
    {0, {1, 1, 1, 1, 1, 1}, {3, 8, 1, 1, 1, 5}, none, -1, markersOf({1, 1, 1, 1, 1, 1}), false},
    {1, {1, 1, 1, 1, 0, 0}, {6, 6, 7, 5, 0, 0}, none, -1, markersOf({1, 1, 1, 1, 0, 0}), false},
    {2, {1, 1, 0, 0, 0, 0}, {3, 3, 0, 0, 0, 0}, none, -1, markersOf({1, 1, 0, 0, 0, 0}), false},
    {3, none, none, none, -1, std::vector<int>(10, 1), true},
    {4, {1, 1, 0, 0, 0, 0}, {1, 4, 0, 0, 0, 0}, none, -1, markersOf({1, 1, 0, 0, 0, 0}), false},
    {5, {1, 1, 1, S, 1, 1}, {1, 1, 9, S, 1, 1}, none, -1, markersOf({1, 1, 1, S, 1, 1}), false},
    {6, {1, 1, 1, 1, 0, 0}, {4, 1, 7, 1, 0, 0}, none, -1, markersOf({1, 1, 1, 1, 0, 0}), false},
    {7, {1, 1, 1, 0, 0, 0}, {5, 1, 1, 0, 0, 0}, none, -1, markersOf({1, 1, 1, 0, 0, 0}), false},
    {8, {1, 1, 1, 0, 0, 0}, {6, 1, 1, 0, 0, 0}, none, -1, markersOf({1, 1, 1, 0, 0, 0}), false},
    {9,
     {1, 1, 1, 1, 1, 0},
     {1, 1, 1, 1, 0, 0},
     {0, 0, 0, 0, 1, 0},
     -1,
     markersOf({1, 1, 1, 1, 1, 0}),
     false},
    {10, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 2, 0, 0}, none, -1, markersOf({1, 1, 1, 1, 0, 0}), false},
    {11, {1, 1, 1, 1, 1, 0}, {7, 1, 5, 1, 5, 0}, none, -1, markersOf({1, 1, 1, 1, 1, 0}), false},
    {12,
     {1, 1, 1, B, 1, 0},
     {7, 0, 0, 0, 0, 0},
     {0, 1, 1, B, 1, 0},
     4,
     markersOf({1, 1, 0, 0, 0, 0}),
     false},
};

const std::vector<HxEffectPanelRow> ostrelRows = {
    {0, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, none, -1, markersOf({1, 1, 1, 0, 0, 0}), false},
    {1, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, none, -1, markersOf({1, 1, 0, 0, 0, 0}), false},
    {2, {1, 1, 0, 0, 0, 0}, {7, 3, 0, 0, 0, 0}, none, -1, markersOf({1, 1, 0, 0, 0, 0}), false},
    {3, {1, 1, 1, 1, 1, 0}, {1, 1, 1, 3, 1, 0}, none, -1, markersOf({1, 1, 1, 1, 1, 0}), false},
    {4, {1, 1, 1, 1, 0, 0}, {1, 1, 3, 2, 0, 0}, none, -1, markersOf({1, 1, 1, 1, 0, 0}), false},
    {5, {1, 1, 1, 1, 1, 1}, {1, 6, 1, 1, 1, 1}, none, -1, markersOf({1, 1, 1, 1, 1, 1}), false},
    {6, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 3, 0, 0}, none, -1, markersOf({1, 1, 1, 1, 0, 0}), false},
    {7, {1, 1, 1, 0, 0, 0}, {1, 2, 1, 0, 0, 0}, none, -1, markersOf({1, 1, 1, 0, 0, 0}), false},
    {8, {1, 1, 1, 0, 0, 0}, {1, 1, 2, 0, 0, 0}, none, -1, markersOf({1, 1, 1, 0, 0, 0}), false},
    {9, {1, 1, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0}, none, -1, markersOf({1, 1, 0, 0, 0, 0}), false},
    {10, {1, 1, 1, 0, 0, 0}, {1, 4, 3, 0, 0, 0}, none, -1, markersOf({1, 1, 1, 0, 0, 0}), false},
    {11, {1, 1, 1, 0, 0, 0}, {1, 1, 2, 0, 0, 0}, none, -1, markersOf({1, 1, 1, 0, 0, 0}), false},
    {12,
     {1, 1, 1, 1, B, 1},
     {1, 0, 2, 0, 0, 0},
     {0, 1, 0, 1, B, 1},
     5,
     markersOf({1, 1, 1, 0, 0, 0}),
     false},
};

const HxEffectPanelTable tables[] = {
    {0x120001, true, &drevonRows},
    {0x120002, false, &kelvaneRows},
    {0x120003, false, &ostrelRows},
};

} // namespace

const HxEffectPanelTable* effectPanelTable(HxFidPid_t fidPid)
{
    for (const HxEffectPanelTable& t : tables) {
        if (t.fidPid == fidPid) {
            return &t;
        }
    }
    return nullptr;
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
