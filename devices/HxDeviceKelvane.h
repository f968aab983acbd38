#pragma once

#include "devices/HxDeviceFamily12.h"
#include "devices/HxEffectDataBuffer.h"
#include "devices/HxPresetBuffer.h"

#include <memory>

/// The device model of the Kelvane (family 0x12, product 2).
class HxDeviceKelvane final : public HxDeviceFamily12
{
    Q_OBJECT

public:
    using PresetBuffer = HxPresetBuffer<KelPRESET, KelvaneDevConfigTag>;
    using EffectBuffer = HxEffectDataBuffer<kel_delay_data_full, KelvaneDevConfigTag>;

    explicit HxDeviceKelvane(const HxDeviceConnection& connection);
    ~HxDeviceKelvane() override;

    static std::shared_ptr<HxDeviceBase> create(const HxDeviceConnection& connection);

    void powerOnReset() override;
    void handleCc(int cc, int value) override;
    void handleDeviceSysex(const QByteArray& bytes) override;
    void MIDI_note(int status, int note, int velocity) override;
    void MIDI_program_change(int n) override;
    /// The time as a rate: the pedal's time knob sets the modulation speed.
    QString timeText(float value) const override;

protected:
    std::unique_ptr<HxPresetBufferBase> createPresetBuffer() const override;
};
