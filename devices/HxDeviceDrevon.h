#pragma once

#include "devices/HxDeviceFamily12.h"
#include "devices/HxEffectDataBuffer.h"
#include "devices/HxPresetBuffer.h"

#include <memory>

/// The device model of the Drevon (family 0x12, product 1).
class HxDeviceDrevon final : public HxDeviceFamily12
{
    Q_OBJECT

public:
    using PresetBuffer = HxPresetBuffer<PRESET, DrevonDevConfigTag>;
    using EffectBuffer = HxEffectDataBuffer<delay_data_full, DrevonDevConfigTag>;

    explicit HxDeviceDrevon(const HxDeviceConnection& connection);
    ~HxDeviceDrevon() override;

    static std::shared_ptr<HxDeviceBase> create(const HxDeviceConnection& connection);

    void powerOnReset() override;
    void handleDeviceSysex(const QByteArray& bytes) override;
    void MIDI_note(int status, int note, int velocity) override;
    void MIDI_program_change(int n) override;

protected:
    std::unique_ptr<HxPresetBufferBase> createPresetBuffer() const override;
};
