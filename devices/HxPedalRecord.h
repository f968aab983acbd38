#pragma once

#include "devices/HxPedalModelTable.h"
#include "devices/HxProductTables.h"

#include <array>

struct HxPedalEffectTable;

/// Everything that sets one pedal apart, in one record in the pedal's own
/// tables file: the preset description reads the product part, the device
/// model the model part, the effect data buffer the effect table. A fact
/// that two parts need is kept once and derived where the other needs it.
struct HxPedalRecord
{
    HxProductRow product;
    HxPedalModelTable model;
    const HxPedalEffectTable& effects;
};

/// The Drevon, Kelvane and Ostrel records.
const std::array<const HxPedalRecord*, 3>& pedalRecords();
/// Null for a product id that is none of the three pedals.
const HxPedalRecord* findPedalRecord(int productId);
