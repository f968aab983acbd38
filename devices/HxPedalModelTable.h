#pragma once

#include "devices/HxPresetDescription.h"

#include <QtGlobal>

#include <array>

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

/// Everything the device models of the three pedals differ in, as data.
struct HxPedalModelTable
{
    static constexpr int knobCount = 8;
    static constexpr int maxCcRows = 16;
    static constexpr int featureCount = 5;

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
    std::array<HxCcRow, maxCcRows> ccRows;
    int ccRowCount;
    /// Knobs the front panel does not have.
    std::array<bool, knobCount> hiddenKnobs;
    /// Firmware numbers from which features 1..4 exist; feature 5 needs more than the last.
    std::array<int, featureCount> featureBounds;
    int encoderHoldoffMs;
    int fetchHoldoffMs;
    /// An effect-type change waits for the hold-off and is dropped when the
    /// preset changed meanwhile; the pedal then reports its edit buffer itself.
    bool defersEffectType;
    /// Knob values the expression overlays report: the knob count less this.
    int expPreviewKnobReduction;

    bool isHiddenKnob(int index) const
    {
        return index >= 0 && index < knobCount && hiddenKnobs[index];
    }
    const HxCcRow* ccRow(int cc) const;
};

/// Null for a key that is no family-0x12 pedal.
const HxPedalModelTable* findPedalModelTable(HxFidPid_t key);
