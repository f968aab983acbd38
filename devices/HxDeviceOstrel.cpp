#include "devices/HxDeviceOstrel.h"

#include "midilib/HxLogCategories.h"

HxDeviceOstrel::HxDeviceOstrel(const HxDeviceConnection& connection)
    : HxDeviceFamily12(connection, *findPedalModelTable(makeFidPid(0x12, 3)))
{
    auto effects = std::make_unique<EffectBuffer>();
    m_pedalEffects = effects.get();
    setBuffers(createPresetBuffer(), std::move(effects));
}

HxDeviceOstrel::~HxDeviceOstrel() = default;

std::shared_ptr<HxDeviceBase> HxDeviceOstrel::create(const HxDeviceConnection& connection)
{
    return std::make_shared<HxDeviceOstrel>(connection);
}

std::unique_ptr<HxPresetBufferBase> HxDeviceOstrel::createPresetBuffer() const
{
    return std::make_unique<PresetBuffer>(connection());
}

void HxDeviceOstrel::powerOnReset()
{
    qCDebug(hxlib_verbose) << "Ostrel PowerOnReset";
}

void HxDeviceOstrel::applyPotAssignments(HxPresetBufferBase& preset, EffectTypeRecord* record)
{
    // Every record of this model's effect buffer is an Ostrel record.
    const auto* ostrel = static_cast<const ostrel_delay_data_full*>(record);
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

void HxDeviceOstrel::setPotAssignment(int pot, int param)
{
    auto* record = m_pedalEffects->pedalRecord(static_cast<int>(effectType()));
    if (!record || pot < 0 || pot >= record->potDefaultCount) {
        qCWarning(hxlib_errors) << "No pot" << pot << "to assign";
        return;
    }
    record->potDefaults[pot] = potDefaultFor(param);
}

void HxDeviceOstrel::MIDI_program_change(int n)
{
    qCDebug(hxlib_dbg).noquote()
        << QStringLiteral("OSTREL PROG CHANGE: %1 %2").arg(bankNumber()).arg(n);
}
