#pragma once

// Tags that select a pedal in the buffer templates. The preset tags carry the
// layout of the pedal's preset body; the configuration tags name the product
// and lead to its record (DrevonTables.cpp, KelvaneTables.cpp, OstrelTables.cpp).

struct HxPedalRecord;

// Drevon
struct PRESET
{
    static constexpr int floatTimeOffset = 62;
    static constexpr bool integerTime = false;
};

struct KelPRESET
{
    static constexpr int floatTimeOffset = 66;
    static constexpr bool integerTime = false;
};

// The Ostrel writes its time as a 21-bit integer where the others keep a float.
struct OstrelPRESET
{
    static constexpr int floatTimeOffset = 66;
    static constexpr bool integerTime = true;
};

struct DrevonDevConfigTag
{
    static constexpr int productId = 1;
    static const HxPedalRecord& record();
};

struct KelvaneDevConfigTag
{
    static constexpr int productId = 2;
    static const HxPedalRecord& record();
};

struct OstrelDevConfigTag
{
    static constexpr int productId = 3;
    static const HxPedalRecord& record();
};
