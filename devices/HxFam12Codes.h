#pragma once

// The event kinds, controllers, opcodes and display modes the parts of
// HxDeviceFamily12 share (HxDeviceFamily12*.cpp), and the effect-type map of
// controller 19.

#include "devices/EffectTypeRecord.h"
#include "midilib/HxLogCategories.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>

namespace hxfam12 {

inline constexpr int displayTickMs = 10;
inline constexpr int initialDisplayMode = 15;
inline constexpr int noParam = 255;
inline constexpr int expressionKnob = 5;

// Event kinds.
inline constexpr int lastKnobKind = 15;
inline constexpr int firstSwitchKind = 16;
inline constexpr int lastSwitchKind = 31;
inline constexpr int encoderKind = 32;
inline constexpr int lastEncoderKind = 39;
inline constexpr int firstAltKind = 40;
inline constexpr int lastAltKind = 55;
inline constexpr int relayKind = 0x3A;
inline constexpr int scrollKind = 0x3B;
inline constexpr int nameShownKind = 0x3C;
inline constexpr int valueShownKind = 0x3D;
inline constexpr int presetFinishKind = 0x3E;
inline constexpr int tapKind = 0x3F;

// Controllers and opcodes.
inline constexpr int effectTypeCc = 19;
inline constexpr int editBufferCc = 93;
inline constexpr int allNotesOffCc = 123;
inline constexpr int encoderButtonCc = 83;
inline constexpr quint8 editBufferRequest = 0x60;
inline constexpr quint8 globalsOpcode = 0x6B;
inline constexpr quint8 setGlobalOpcode = 0x6A;

// Display modes of the model.
inline constexpr int timeMode = 0;
inline constexpr int nameMode = 1;
inline constexpr int valueMode = 4;
inline constexpr int paramNameMode = 11;
inline constexpr int paramValueMode = 12;

// Display modes the pedal reports that set its expression heel and toe.
inline constexpr int heelSetMode = 13;
inline constexpr int toeSetMode = 14;

// The type a value of controller 19 stands for, by position.
inline constexpr std::array<int, HxEffectTypeCount> effectTypeMap{7, 8, 9, 10, 11, 0,
                                                                  1, 2, 3, 4,  5,  6};

inline int typeToValue(int type)
{
    for (int i = 0; i < HxEffectTypeCount; ++i) {
        if (effectTypeMap[i] == type) {
            return i;
        }
    }
    qCDebug(hxlib_dbg) << "ERROR: effectType index larger than mapping table";
    return 0;
}

inline int valueToType(int value)
{
    if (value < 0 || value >= HxEffectTypeCount) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("ERROR: effectType index larger than mapping table: %1").arg(value);
        return 0;
    }
    return effectTypeMap[value];
}

inline bool timeDiffers(float a, float b)
{
    return std::fabs(a - b) * 100000.0f > std::min(std::fabs(a), std::fabs(b));
}

} // namespace hxfam12
