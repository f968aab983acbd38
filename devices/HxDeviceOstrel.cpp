/*
 * Supplies what the Ostrel does differently: pot defaults come from its own effect records, and
 * the time is a whole number read from the edit buffer. Notes and program changes are only logged.
 */
#include "devices/HxDeviceOstrel.h"

#include "devices/HxDisplayText.h"
#include "midilib/HxLogCategories.h"

void HxDeviceOstrel::applyPotAssignments(HxPresetBufferBase& preset, EffectTypeRecord* record)
{
    // Every record of this model's effect buffer is an Ostrel record.
    const auto* ostrel = static_cast<const ostrel_delay_data_full*>(record);
    // The cast keeps a null pointer null, so testing after it is enough.
    if (!ostrel) {
        return;
    }
    for (int pot = 0; pot < ostrel->potDefaultCount; ++pot) {
        preset.setPotParam(pot, ostrel->potDefaults[pot]);
    }
}

void HxDeviceOstrel::handleDeviceSysex(const QByteArray& bytes)
{
    remapParamPot(bytes);
}

void HxDeviceOstrel::MIDI_note(int status, int note, int velocity)
{
    qCDebug(hxlib_verbose) << "missing feature: MIDI note:" << status << note << velocity;
}

void HxDeviceOstrel::MIDI_program_change(int n)
{
    qCDebug(hxlib_dbg).noquote()
        << QStringLiteral("OSTREL PROG CHANGE: %1 %2").arg(bankNumber()).arg(n);
}

float HxDeviceOstrel::timeValue()
{
    // Bytes 75..77 of the preset message: the whole time, high septet first.
    constexpr int wholeTimeAt = 75;
    const HxMidiData preset = editBuffer();
    // Each byte gives seven bits: 0x00, 0x07, 0x68 make 7 * 128 + 104 = 1000. A message too short
    // to hold all three bytes leaves 0, which is returned as 1 so that the time stays positive.
    unsigned time = 0;
    if (preset.size() > wholeTimeAt + 2) {
        time = (preset.at(wholeTimeAt) & 0x7Fu) << 14 | (preset.at(wholeTimeAt + 1) & 0x7Fu) << 7 |
               (preset.at(wholeTimeAt + 2) & 0x7Fu);
    }
    qCDebug(hxlib_dbg) << "Ostrel integer time:" << time;
    return time == 0 ? 1.0f : static_cast<float>(time);
}

QString HxDeviceOstrel::timeText(float value) const
{
    return ostrelTimeText(value, static_cast<int>(effectType()));
}
