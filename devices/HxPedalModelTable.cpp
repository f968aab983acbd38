#include "devices/HxPedalModelTable.h"

namespace {

constexpr HxCcRow bank{0, HxCcRow::Bank, 0};
constexpr HxCcRow encoder{19, HxCcRow::Encoder, 0};

constexpr HxCcRow knob(quint8 cc, quint8 index)
{
    return {cc, HxCcRow::Knob, index};
}

constexpr HxCcRow footswitch(quint8 cc)
{
    // Controllers 80..84 are switch kinds 20..24.
    return {cc, HxCcRow::Switch, static_cast<quint8>(cc - 60)};
}

constexpr HxPedalModelTable drevon{
    makeFidPid(0x12, 1),
    {3, 14, 9, 15, 16, 100, 17, 18},
    21,
    63,
    2,
    false,
    {{bank, knob(3, 0), knob(9, 2), knob(14, 1), knob(15, 3), knob(16, 4), knob(17, 6), knob(18, 7),
      encoder, footswitch(80), footswitch(81), footswitch(82), footswitch(83), footswitch(84),
      knob(100, 5)}},
    15,
    {},
    {163, 163, 169, 173, 182},
    400,
    400,
    true,
    0,
};

// Its parameter range 21..119 takes controllers 80..84 and 100 before the
// controller table would, so the table has no rows for them.
constexpr HxPedalModelTable kelvane{
    makeFidPid(0x12, 2),
    {17, 15, 18, 14, 9, 100, 16, 0},
    21,
    119,
    1,
    true,
    {{bank, knob(9, 4), knob(15, 1), knob(16, 6), knob(17, 0), knob(18, 2), encoder}},
    7,
    {false, false, false, true, false, false, false, true},
    {118, 118, 123, 126, 132},
    0,
    200,
    false,
    2,
};

constexpr HxPedalModelTable ostrel{
    makeFidPid(0x12, 3),
    {17, 15, 18, 3, 9, 100, 16, 14},
    21,
    71,
    2,
    true,
    {{bank, knob(3, 3), knob(9, 4), knob(14, 7), knob(15, 1), knob(16, 6), knob(17, 0), knob(18, 2),
      encoder, footswitch(80), footswitch(81), footswitch(82), footswitch(83), footswitch(84),
      knob(100, 5)}},
    15,
    {},
    {128, 128, 132, 134, 135},
    0,
    200,
    false,
    0,
};

constexpr std::array<const HxPedalModelTable*, 3> tables{&drevon, &kelvane, &ostrel};

} // namespace

const HxCcRow* HxPedalModelTable::ccRow(int cc) const
{
    for (int i = 0; i < ccRowCount && i < maxCcRows; ++i) {
        if (ccRows[i].cc == cc) {
            return &ccRows[i];
        }
    }
    return nullptr;
}

const HxPedalModelTable* findPedalModelTable(HxFidPid_t key)
{
    for (const HxPedalModelTable* table : tables) {
        if (table->key == key) {
            return table;
        }
    }
    return nullptr;
}
