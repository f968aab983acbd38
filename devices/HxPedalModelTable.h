#pragma once

#include "devices/HxPresetDescription.h"

#include <QtGlobal>

#include <array>
#include <cstddef>

/// What one incoming controller does on a pedal.
struct HxCcRow
{
    enum Action
    {
        Bank,    // the bank for the next program change
        Knob,    // knob `target` follows the value
        Encoder, // the effect type
        Switch   // switch kind `target`, on from 64
    };
    quint8 cc;
    Action action;
    quint8 target;
};

/// A pedal's controller rows: a view of one array, its length taken from the array.
struct HxCcRows
{
    template <std::size_t N>
    constexpr HxCcRows(const HxCcRow (&array)[N]) : rows(array), count(static_cast<int>(N))
    {}
    const HxCcRow* rows;
    int count;
};

// The rows the pedals' tables are written with.
constexpr HxCcRow hxBankRow{0, HxCcRow::Bank, 0};
constexpr HxCcRow hxEncoderRow{19, HxCcRow::Encoder, 0};
constexpr HxCcRow hxKnobRow(quint8 cc, quint8 index)
{
    return {cc, HxCcRow::Knob, index};
}
constexpr HxCcRow hxFootswitchRow(quint8 cc)
{
    // Controllers 80..84 are switch kinds 20..24.
    return {cc, HxCcRow::Switch, static_cast<quint8>(cc - 60)};
}

/// Everything the device models of the three pedals differ in, as data.
struct HxPedalModelTable
{
    static constexpr int knobCount = 8;
    static constexpr int featureCount = 5;
    static constexpr int noTempoMode = -1;

    HxFidPid_t key;
    /// The controller each knob sends and answers to.
    std::array<quint8, knobCount> knobControllers;
    /// Incoming controllers in this range are effect parameters.
    quint8 altCcFirst;
    quint8 altCcLast;
    /// The highest bank a bank select may choose.
    quint8 bankMax;
    /// Whether an incoming effect type above 11 is cut to 11 before it is queued.
    bool clampsEncoder;
    HxCcRows ccRows;
    /// Knobs the front panel does not have.
    std::array<bool, knobCount> hiddenKnobs;
    /// Firmware numbers from which features 1..4 exist; feature 5 needs more than the last.
    std::array<int, featureCount> featureBounds;
    int encoderHoldoffMs;
    int fetchHoldoffMs;
    /// An effect-type change waits for the hold-off and is dropped when the
    /// preset changed meanwhile; the pedal then reports its edit buffer itself.
    bool defersEffectType;
    /// After an effect-type change from the pedal the edit buffer is asked for
    /// at once, not after the fetch hold-off.
    bool fetchesAtOnceAfterType;
    /// The global time mode in which the display shows the time as a tempo.
    int tempoTimeMode;

    bool isHiddenKnob(int index) const
    {
        return index >= 0 && index < knobCount && hiddenKnobs[index];
    }
    bool hasTempoMode() const { return tempoTimeMode != noTempoMode; }
    const HxCcRow* ccRow(int cc) const;
};

/// Null for a key that is no family-0x12 pedal.
const HxPedalModelTable* findPedalModelTable(HxFidPid_t key);
