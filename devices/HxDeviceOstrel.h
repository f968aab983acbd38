#pragma once

#include "devices/HxDeviceFamily12.h"
#include "devices/HxEffectDataBuffer.h"
#include "devices/HxPresetBuffer.h"

#include <memory>

/// The device model of the Ostrel (family 0x12, product 3).
class HxDeviceOstrel final : public HxDeviceFamily12
{
    Q_OBJECT

public:
    using PresetBuffer = HxPresetBuffer<OstrelPRESET, OstrelDevConfigTag>;
    using EffectBuffer = HxEffectDataBuffer<ostrel_delay_data_full, OstrelDevConfigTag>;

    explicit HxDeviceOstrel(const HxDeviceConnection& connection);
    ~HxDeviceOstrel() override;

    static std::shared_ptr<HxDeviceBase> create(const HxDeviceConnection& connection);

    void powerOnReset() override;
    void applyPotAssignments(HxPresetBufferBase& preset, EffectTypeRecord* record) override;
    void handleDeviceSysex(const QByteArray& bytes) override;
    void MIDI_note(int status, int note, int velocity) override;
    void MIDI_program_change(int n) override;
    /// The pedal keeps a 21-bit whole time where the others keep a float.
    float timeValue() override;
    /// Seconds from one second on, with a "+" for the long times of a type.
    QString timeText(float value) const override;

protected:
    std::unique_ptr<HxPresetBufferBase> createPresetBuffer() const override;
};
