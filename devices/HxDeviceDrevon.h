#pragma once

#include "devices/HxFam12Pedal.h"

/// The device model of the Drevon (family 0x12, product 1).
class HxDeviceDrevon final
    : public HxFam12Pedal<HxDeviceDrevon, PRESET, delay_data_full, DrevonDevConfigTag>
{
    Q_OBJECT

public:
    using HxFam12Pedal::HxFam12Pedal;

    void handleDeviceSysex(const QByteArray& bytes) override;
    void MIDI_note(int status, int note, int velocity) override;
    void MIDI_program_change(int n) override;
};
