#include "devices/HxDeviceKelvane.h"

#include "devices/HxDisplayText.h"
#include "devices/HxPedalRecord.h"
#include "midilib/HxLogCategories.h"

HxDeviceKelvane::HxDeviceKelvane(const HxDeviceConnection& connection)
    : HxDeviceFamily12(connection, KelvaneDevConfigTag::record().model)
{
    setBuffers(createPresetBuffer(), std::make_unique<EffectBuffer>());
}

HxDeviceKelvane::~HxDeviceKelvane() = default;

std::shared_ptr<HxDeviceBase> HxDeviceKelvane::create(const HxDeviceConnection& connection)
{
    return std::make_shared<HxDeviceKelvane>(connection);
}

std::unique_ptr<HxPresetBufferBase> HxDeviceKelvane::createPresetBuffer() const
{
    return std::make_unique<PresetBuffer>(connection());
}

void HxDeviceKelvane::powerOnReset()
{
    qCDebug(hxlib_verbose) << "Kelvane PowerOnReset";
}

void HxDeviceKelvane::handleCc(int cc, int value)
{
    mapAltCc(cc, value);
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

QString HxDeviceKelvane::timeText(float value) const
{
    return rateText(value);
}
