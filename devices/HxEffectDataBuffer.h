/*
 * Declares the one effect buffer implementation that the pedals share, with the record type and
 * the configuration tag as parameters. Code elsewhere can work through the HxIEffectDataBuffer
 * interface, while pedalRecord gives typed access to a pedal's extra fields. The bodies are
 * compiled once per pedal in the source file.
 */
#pragma once

#include "devices/HxDevConfigTags.h"
#include "devices/HxIEffectDataBuffer.h"

#include <QMap>

#include <array>

/// The effect data buffer of one pedal, built from the pedal's effect tables.
template <typename Data, typename Config>
class HxEffectDataBuffer final : public HxIEffectDataBuffer
{
public:
    HxEffectDataBuffer();
    ~HxEffectDataBuffer() override;

    quint8 potController(int pot) const override;
    quint8 potKnobIndex(int pot) const override;
    quint8 altParamController(int pot) const override;
    quint8 altParamMax(int pot) const override;
    int knobCount() const override;
    int lastParamIndex(int type) const override;
    const ParamDesc* paramDesc(int type, int index) const override;
    int valueCount(int type, int index) const override;
    int value(int type, int index) const override;
    HxAltParamInfo altParamInfo(int pot) const override;
    // Takes the preset as modifiable because values above a parameter's maximum are lowered in it
    // as well.
    void loadFromPreset(HxPresetBufferBase& preset) override;
    void setValue(int type, int index, int value) override;
    bool setPotDefault(int type, int pot, int param) override;
    EffectTypeRecord* effectRecord(int type) override;
    // Returns the number of pots handled, even when the preset's effect type is unknown and the
    // pots were only cleared.
    int updateKnobs(HxPresetBufferBase& preset, bool useDefaults) override;
    int indexOfName(const QString& name) const override;
    void setNameIndex(const QString& name, int index) override;
    void paramCallback(int type, int index) const override;
    int fixedTailCount() const override;
    int sharedTailOffset() const override;
    int assignablePotCount() const override;
    QStringList dumpText(int type, bool withoutTexts) const override;
    QJsonObject dumpJson(int type, bool flag) const override;

    /// The pedal's own record of a type, with its pot defaults and times; null
    /// for a type outside 0..11.
    Data* pedalRecord(int type);

private:
    const Data* record(int type) const;

    std::array<Data, HxEffectTypeCount> m_records;
    // Filled only by updateKnobs, so it goes stale when the preset's type or pot assignments
    // change without a new call.
    std::array<HxAltParamInfo, 2> m_alt;
    QMap<QString, int> m_nameIndex;
    // Needs its initial 0, as the constructor counts it up.
    int m_tailCount = 0;
};

extern template class HxEffectDataBuffer<delay_data_full, DrevonDevConfigTag>;
extern template class HxEffectDataBuffer<kel_delay_data_full, KelvaneDevConfigTag>;
extern template class HxEffectDataBuffer<ostrel_delay_data_full, OstrelDevConfigTag>;
