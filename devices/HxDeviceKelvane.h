#pragma once

#include "devices/HxFam12Pedal.h"

/// The device model of the Kelvane (family 0x12, product 2).
class HxDeviceKelvane final
    : public HxFam12Pedal<HxDeviceKelvane, KelPRESET, kel_delay_data_full, KelvaneDevConfigTag>
{
    Q_OBJECT

public:
    using HxFam12Pedal::HxFam12Pedal;

    void handleCc(int cc, int value) override;
    void handleDeviceSysex(const QByteArray& bytes) override;
    void MIDI_note(int status, int note, int velocity) override;
    void MIDI_program_change(int n) override;
    /// The time as a rate: the pedal's time knob sets the modulation speed.
    QString timeText(float value) const override;
};
