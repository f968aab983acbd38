#include "devices/HxDeviceDrevon.h"

#include "devices/HxPedalRecord.h"
#include "midilib/HxLogCategories.h"

HxDeviceDrevon::HxDeviceDrevon(const HxDeviceConnection& connection)
    : HxDeviceFamily12(connection, DrevonDevConfigTag::record().model)
{
    setBuffers(createPresetBuffer(), std::make_unique<EffectBuffer>());
}

HxDeviceDrevon::~HxDeviceDrevon() = default;

std::shared_ptr<HxDeviceBase> HxDeviceDrevon::create(const HxDeviceConnection& connection)
{
    return std::make_shared<HxDeviceDrevon>(connection);
}

std::unique_ptr<HxPresetBufferBase> HxDeviceDrevon::createPresetBuffer() const
{
    return std::make_unique<PresetBuffer>(connection());
}

void HxDeviceDrevon::powerOnReset()
{
    qCDebug(hxlib_verbose) << "Drevon PowerOnReset";
}

void HxDeviceDrevon::handleDeviceSysex(const QByteArray&) {}

void HxDeviceDrevon::MIDI_note(int, int, int) {}

void HxDeviceDrevon::MIDI_program_change(int) {}
