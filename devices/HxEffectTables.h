#pragma once

#include "devices/EffectTypeRecord.h"
#include "devices/ParamDesc.h"

#include <QtGlobal>

#include <array>
#include <cstddef>

// The static effect tables of the pedals: one table per pedal (DrevonTables.cpp,
// KelvaneTables.cpp, OstrelTables.cpp) and the descriptors and text lists they
// share (HxSharedEffectTables.cpp). HxEffectDataBuffer builds its records from them.

// The most type-specific parameters any effect type has, and the longest tail.
constexpr int HxMaxTypeParams = 10;
constexpr int HxMaxTailParams = 8;
constexpr int HxMaxTypeFloats = 6;

/// One effect type: its own parameters (unused entries have no texts), the
/// initial values of all sixteen places and its times.
struct HxEffectTypeRow
{
    std::array<ParamDesc, HxMaxTypeParams> params;
    std::array<int, HxMaxEffectParams> initialValues;
    std::array<float, HxMaxTypeFloats> floats;
};

/// Everything the effect data buffer of one pedal is built from.
struct HxPedalEffectTable
{
    std::array<HxEffectTypeRow, HxEffectTypeCount> types;
    // Follows every type's own parameters; unused entries are null.
    std::array<const ParamDesc*, HxMaxTailParams> tail;
    int fixedTailCount;
    int assignablePotCount;
    std::array<quint8, 2> potControllers;
    std::array<quint8, 2> potKnobIndexes;
    std::array<int, 2> potDefaults;
    int knobCount;
};

template <std::size_t N> struct HxTextCells
{
    char text[N][HxValueTextSize];
};

// Descriptors every pedal uses.
extern const ParamDesc hxBlankParam;
extern const ParamDesc hxEpSetParam;
extern const ParamDesc hxEpParam;
extern const ParamDesc hxNameParam;
extern const ParamDesc hxPersistParam;
extern const ParamDesc hxBoostParam;

// Text lists made by rule, shared by the pedals' descriptors.
extern const HxTextCells<2> hxOffOnTexts;
/// A bar of six cells filling by thirds.
extern const HxTextCells<18> hxBarTexts;
/// The bar after a first text for value 0.
extern const HxTextCells<19> hxOffBarTexts;   // " OFF  "
extern const HxTextCells<19> hxOffBarTexts2;  // "  OFF "
extern const HxTextCells<19> hxTrackBarTexts; // " TRACK"
/// A glyph moving through four cells between two end letters.
extern const HxTextCells<21> hxBalanceMinusPlus;
extern const HxTextCells<21> hxBalancePlusMinus;
extern const HxTextCells<21> hxBalanceLowHigh;
extern const HxTextCells<21> hxBalanceDryLevel;
extern const HxTextCells<21> hxBalanceDrySpread;
extern const HxTextCells<21> hxBalanceDryInterval;
/// Seven positions of a marker between two end letters.
extern const HxTextCells<7> hxPositionFrontBack;
extern const HxTextCells<7> hxPositionLeftRight;
/// A bar of six cells filling by fifths.
extern const HxTextCells<30> hxFifthsTexts;
/// -3.0 dB to +3.0 dB in tenths.
extern const HxTextCells<61> hxLevelTexts;
// Lists two pedals share word for word.
extern const HxTextCells<21> hxBitsTexts;
extern const HxTextCells<21> hxSampleTexts;
extern const HxTextCells<9> hxFilterTexts;
extern const HxTextCells<23> hxRiseTexts;
