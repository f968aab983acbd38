/*
 * Routes the Kelvane's incoming controllers and sysex to the shared pedal code and shows its time
 * as a rate; notes and program changes are only logged.
 */
#include "devices/HxDeviceKelvane.h"

#include "devices/HxDisplayText.h"
#include "midilib/HxLogCategories.h"

void HxDeviceKelvane::handleCc(int cc, int value)
{
    mapAltCc(cc, value);
    // An alt-param controller ends in this branch even when handleAltCc refuses it, so it never
    // reaches the table lookup below.
    if (isAltParamCc(cc)) {
        if (!handleAltCc(static_cast<int>(effectType()), cc, value)) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("Alt param controller not handled: %1 %2 %3")
                       .arg(effectType())
                       .arg(cc)
                       .arg(value);
        }
        return;
    }
    handleCcFromTable(cc, value);
}

void HxDeviceKelvane::handleDeviceSysex(const QByteArray& bytes)
{
    remapParamPot(bytes);
}

void HxDeviceKelvane::MIDI_note(int, int, int)
{
    qCDebug(hxlib_dbg) << "ERROR: METHOD NOT IMPLEMENTED: HxDeviceKelvane::MIDI_note";
}

void HxDeviceKelvane::MIDI_program_change(int)
{
    qCDebug(hxlib_dbg) << "ERROR: METHOD NOT IMPLEMENTED: HxDeviceKelvane::MIDI_program_change";
}

// A period of 250 ms reads "4.00Hz".
QString HxDeviceKelvane::timeText(float value) const
{
    return rateText(value);
}
