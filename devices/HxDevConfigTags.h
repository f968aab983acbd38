#pragma once

// Tags that select a pedal in the buffer templates. The preset tags carry the
// layout of the pedal's preset body; the configuration tags name the product
// and its effect tables.

struct HxPedalEffectTable;

// Drevon
struct PRESET
{
    static constexpr int floatTimeOffset = 62;
    static constexpr bool integerTime = false;
    static constexpr int assignablePotCount = 0;
};

struct KelPRESET
{
    static constexpr int floatTimeOffset = 66;
    static constexpr bool integerTime = false;
    static constexpr int assignablePotCount = 2;
};

// The Ostrel writes its time as a 21-bit integer where the others keep a float.
struct OstrelPRESET
{
    static constexpr int floatTimeOffset = 66;
    static constexpr bool integerTime = true;
    static constexpr int assignablePotCount = 2;
};

struct DrevonDevConfigTag
{
    static constexpr int productId = 1;
    static const HxPedalEffectTable& effectTable();
};

struct KelvaneDevConfigTag
{
    static constexpr int productId = 2;
    static const HxPedalEffectTable& effectTable();
};

struct OstrelDevConfigTag
{
    static constexpr int productId = 3;
    static const HxPedalEffectTable& effectTable();
};
