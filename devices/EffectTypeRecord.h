#pragma once

#include "devices/ParamDesc.h"

#include <array>

// An effect type has at most this many parameters.
constexpr int HxMaxEffectParams = 16;
constexpr int HxEffectTypeCount = 12;

/// One effect type of a pedal: its parameter list and the current value of
/// each parameter. Entries past lastParamIndex point to the blank placeholder.
struct EffectTypeRecord
{
    int lastParamIndex = -1;
    std::array<int, HxMaxEffectParams> values{};
    std::array<const ParamDesc*, HxMaxEffectParams> params{};
};

/// A pedal's record: the common part, then the default parameters of its
/// assignable pots and its per-type times (which nothing reads yet).
template <int PotDefaultCount, int FloatCount> struct PedalEffectTypeRecord : EffectTypeRecord
{
    static constexpr int potDefaultCount = PotDefaultCount;
    static constexpr int floatCount = FloatCount;
    std::array<int, PotDefaultCount> potDefaults{};
    std::array<float, FloatCount> floats{};
};

using ostrel_delay_data_full = PedalEffectTypeRecord<2, 2>;
using kel_delay_data_full = PedalEffectTypeRecord<2, 6>;
using delay_data_full = PedalEffectTypeRecord<0, 6>;
