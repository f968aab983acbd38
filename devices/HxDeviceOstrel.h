#pragma once

#include "devices/HxFam12Pedal.h"

/// The device model of the Ostrel (family 0x12, product 3).
class HxDeviceOstrel final
    : public HxFam12Pedal<HxDeviceOstrel, OstrelPRESET, ostrel_delay_data_full, OstrelDevConfigTag>
{
    Q_OBJECT

public:
    using HxFam12Pedal::HxFam12Pedal;

    void applyPotAssignments(HxPresetBufferBase& preset, EffectTypeRecord* record) override;
    void handleDeviceSysex(const QByteArray& bytes) override;
    void MIDI_note(int status, int note, int velocity) override;
    void MIDI_program_change(int n) override;
    /// The pedal keeps a 21-bit whole time where the others keep a float.
    float timeValue() override;
    /// Seconds from one second on, with a "+" for the long times of a type.
    QString timeText(float value) const override;
};
