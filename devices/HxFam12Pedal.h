#pragma once

#include "devices/HxDeviceFamily12.h"
#include "devices/HxEffectDataBuffer.h"
#include "devices/HxPedalRecord.h"
#include "devices/HxPresetBuffer.h"
#include "midilib/HxLogCategories.h"

#include <memory>

/// What the three pedal classes have alike, made from the pedal's tags: its
/// record, its two buffers and the factory's create function. The pedal class
/// adds only the hooks in which it differs.
template <typename Pedal, typename PresetTag, typename EffectRecord, typename ConfigTag>
class HxFam12Pedal : public HxDeviceFamily12
{
public:
    using PresetBuffer = HxPresetBuffer<PresetTag, ConfigTag>;
    using EffectBuffer = HxEffectDataBuffer<EffectRecord, ConfigTag>;

    explicit HxFam12Pedal(const HxDeviceConnection& connection)
        : HxDeviceFamily12(connection, ConfigTag::record().model)
    {
        setBuffers(createPresetBuffer(), std::make_unique<EffectBuffer>());
    }

    static std::unique_ptr<HxDeviceBase> create(const HxDeviceConnection& connection)
    {
        return std::make_unique<Pedal>(connection);
    }

    void powerOnReset() override
    {
        qCDebug(hxlib_verbose) << ConfigTag::record().product.productName << "PowerOnReset";
    }

protected:
    std::unique_ptr<HxPresetBufferBase> createPresetBuffer() const override
    {
        return std::make_unique<PresetBuffer>(connection());
    }
};
