/*
 * Declares the preset buffer as a template over a preset tag and a config tag, so the pedals share
 * one implementation behind the HxPresetBufferBase interface.
 */
#pragma once

#include "devices/HxDevConfigTags.h"
#include "devices/HxPresetBufferBase.h"

#include <array>

/// The preset buffer of one pedal; the preset tag gives where the pedal keeps
/// its time and its assignable-pot parameters.
template <typename Preset, typename Config> class HxPresetBuffer final : public HxPresetBufferBase
{
public:
    // The 650-byte message without its 9 header bytes and the closing F7; the last body byte is
    // the checksum's place.
    static constexpr int bodySize = 640;

    explicit HxPresetBuffer(const HxDeviceConnection& connection);
    ~HxPresetBuffer() override;

    bool loadPreset(const HxMidiData& message) override;
    int effectType() const override;
    void setEffectType(int value) override;
    void setExpAssignmentBlock(const QByteArray& bytes) override;
    void setExpAssignment(int index, int value) override;
    quint8 expAssignment(int index) const override;
    quint8 effectParam(int index) const override;
    void setEffectParam(int index, int value) override;
    quint8 getPresetKnobValue(int index) const override;
    void setPresetKnobValue(int index, int value) override;
    float timeValue() const override;
    bool setTimeValue(float time) override;
    void setControlValue(int control, int value) override;
    HxMidiData presetSysex() override;
    int assignablePotCount() const override;
    quint8 potParam(int pot) const override;
    void setPotParam(int pot, int value) override;

    // Shows edits at once, whereas storedMessage() shows them only after presetSysex has run. The
    // reference is valid as long as the buffer is.
    const std::array<quint8, bodySize>& body() const { return m_body; }

private:
    bool bodyEquals(const HxMidiData& message) const;

    // Starts as zeros, so getters called before the first load return 0 for valid indexes.
    std::array<quint8, bodySize> m_body{};
};

// Keeps other source files from instantiating these classes themselves; they link to the instances
// made in the source file.
extern template class HxPresetBuffer<PRESET, DrevonDevConfigTag>;
extern template class HxPresetBuffer<KelPRESET, KelvaneDevConfigTag>;
extern template class HxPresetBuffer<OstrelPRESET, OstrelDevConfigTag>;
