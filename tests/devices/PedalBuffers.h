/*
 * Makes preset buffers, effect buffers and factory presets from a bare product number, for tests
 * that need no device model. The product picks the data layout and configuration tag of each
 * template. The remaining helpers build altered presets and the byte form of a float.
 */
#pragma once

#include "devices/HxDeviceConnection.h"
#include "devices/HxEffectDataBuffer.h"
#include "devices/HxPresetBuffer.h"
#include "devices/HxPresetDescription.h"

#include <cstring>
#include <memory>

// The buffers of the three pedals as their device models create them.

constexpr int drevon = 1;
constexpr int kelvane = 2;
constexpr int ostrel = 3;

inline HxDeviceConnection pedalConnection(int product)
{
    HxDeviceIdentity identity;
    identity.description = HxPresetDescription(product, 0x12);
    HxDeviceConnection connection;
    connection.setIdentity(identity);
    return connection;
}

inline std::unique_ptr<HxPresetBufferBase> makePresetBuffer(int product)
{
    const HxDeviceConnection connection = pedalConnection(product);
    switch (product) {
    case drevon:
        return std::make_unique<HxPresetBuffer<PRESET, DrevonDevConfigTag>>(connection);
    case kelvane:
        return std::make_unique<HxPresetBuffer<KelPRESET, KelvaneDevConfigTag>>(connection);
    // Takes Ostrel and every unknown number alike, so a wrong product does not show up here.
    default:
        return std::make_unique<HxPresetBuffer<OstrelPRESET, OstrelDevConfigTag>>(connection);
    }
}

inline std::unique_ptr<HxIEffectDataBuffer> makeEffectBuffer(int product)
{
    switch (product) {
    case drevon:
        return std::make_unique<HxEffectDataBuffer<delay_data_full, DrevonDevConfigTag>>();
    case kelvane:
        return std::make_unique<HxEffectDataBuffer<kel_delay_data_full, KelvaneDevConfigTag>>();
    default:
        return std::make_unique<HxEffectDataBuffer<ostrel_delay_data_full, OstrelDevConfigTag>>();
    }
}

inline HxMidiData factoryPreset(int product)
{
    return HxPresetDescription(product, 0x12).defaultPreset();
}

// A copy of a preset with bytes replaced and the checksum made good again.
inline HxMidiData patchedPreset(const HxMidiData& preset, int offset, const QByteArray& bytes)
{
    // Exactly as many bytes are replaced as are put in, so later offsets stay put. The checksum at
    // 648 follows directly on the 639 bytes from offset 9 and has to be renewed last.
    HxMidiData copy = preset;
    copy.replace(offset, bytes.size(), bytes);
    copy[648] = copy.checksum(9, 639);
    return copy;
}

// The five septets, most significant first, in which the pedals keep a float.
inline QByteArray floatSeptets(quint32 bits)
{
    QByteArray out(5, '\0');
    // 32 bits are 4 + 4 × 7, so the first byte has just the top four. 1.0f is 0x3F800000 and
    // becomes 03 7C 00 00 00.
    out[0] = static_cast<char>((bits >> 28) & 0x0F);
    for (int i = 1; i < 5; ++i) {
        out[i] = static_cast<char>((bits >> (28 - 7 * i)) & 0x7F);
    }
    return out;
}

inline QByteArray floatSeptets(float value)
{
    quint32 bits = 0;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&bits, &value, sizeof bits);
    return floatSeptets(bits);
}
