/*
 * Keeps one record per effect type with its parameter descriptions, current values and pot
 * defaults, all seeded from the pedal's static tables. Access by type goes through record, which
 * turns a bad type into null, and the callers turn that into -1, 0, false or no action. Presets
 * flow in through loadFromPreset, which takes the values, and updateKnobs, which works out what
 * the assignable pots control and keeps it in m_alt for altParamInfo. Both may also correct the
 * preset they are given.
 */
#include "devices/HxEffectDataBuffer.h"

#include "devices/HxEffectTables.h"
#include "devices/HxPedalRecord.h"
#include "devices/HxPresetBufferBase.h"
#include "midilib/HxLogCategories.h"

namespace {

constexpr int potSlots = 2;

bool isPot(int pot)
{
    return pot >= 0 && pot < potSlots;
}

bool isNameEntry(const ParamDesc* d)
{
    return d && d->displayName().contains(QLatin1String("NAME"));
}

} // namespace

template <typename D, typename C> HxEffectDataBuffer<D, C>::HxEffectDataBuffer()
{
    const HxPedalEffectTable& table = C::record().effects;
    // The count is later used as a range from index 0, so the filled tail entries must stand
    // before the null ones.
    for (const ParamDesc* d : table.tail) {
        if (d) {
            ++m_tailCount;
        }
    }
    for (int type = 0; type < HxEffectTypeCount; ++type) {
        const HxEffectTypeRow& row = table.types[type];
        D& r = m_records[type];
        int n = 0;
        // Entries without value texts are left out and the rest move up, so a parameter's index is
        // its place among the used entries and not its place in the table row. The record keeps
        // pointers into the table, which must therefore outlive this buffer.
        for (const ParamDesc& d : row.params) {
            if (d.valueTexts && n < HxMaxEffectParams) {
                r.params[n++] = &d;
            }
        }
        // The shared tail follows directly after the type's own parameters: with 5 of those and 3
        // tail entries, the tail takes indexes 5 to 7 and lastParamIndex becomes 7. Entries beyond
        // HxMaxEffectParams are dropped.
        for (int i = 0; i < m_tailCount && n < HxMaxEffectParams; ++i) {
            r.params[n++] = table.tail[i];
        }
        r.lastParamIndex = n - 1;
        // Filling the rest with the blank parameter means that a look one place past the last
        // parameter still finds a description.
        for (; n < HxMaxEffectParams; ++n) {
            r.params[n] = &hxBlankParam;
        }
        r.values = row.initialValues;
        for (int i = 0; i < D::potDefaultCount; ++i) {
            r.potDefaults[i] = table.potDefaults[i];
        }
        for (int i = 0; i < D::floatCount; ++i) {
            r.floats[i] = row.floats[i];
        }
    }
}

template <typename D, typename C> HxEffectDataBuffer<D, C>::~HxEffectDataBuffer() = default;

template <typename D, typename C> D* HxEffectDataBuffer<D, C>::pedalRecord(int type)
{
    // Dropping const is legitimate here because the method itself is not const, so the record
    // belongs to a modifiable object.
    return const_cast<D*>(record(type));
}

template <typename D, typename C> const D* HxEffectDataBuffer<D, C>::record(int type) const
{
    if (type < 0 || type >= HxEffectTypeCount) {
        qCWarning(hxlib_errors) << "Effect type out of range:" << type;
        return nullptr;
    }
    return &m_records[type];
}

template <typename D, typename C> quint8 HxEffectDataBuffer<D, C>::potController(int pot) const
{
    if (!isPot(pot)) {
        qCWarning(hxlib_errors) << "No assignable pot" << pot;
        // 255 means no such pot; callers have to test for it before using the result as a
        // controller number.
        return 255;
    }
    return C::record().effects.potControllers[pot];
}

template <typename D, typename C> quint8 HxEffectDataBuffer<D, C>::potKnobIndex(int pot) const
{
    if (!isPot(pot)) {
        qCWarning(hxlib_errors) << "No assignable pot" << pot;
        return 255;
    }
    return C::record().effects.potKnobIndexes[pot];
}

template <typename D, typename C> quint8 HxEffectDataBuffer<D, C>::altParamController(int pot) const
{
    return altParamInfo(pot).paramController;
}

template <typename D, typename C> quint8 HxEffectDataBuffer<D, C>::altParamMax(int pot) const
{
    return altParamInfo(pot).maxValue;
}

template <typename D, typename C> int HxEffectDataBuffer<D, C>::knobCount() const
{
    return C::record().effects.knobCount;
}

template <typename D, typename C> int HxEffectDataBuffer<D, C>::lastParamIndex(int type) const
{
    const D* r = record(type);
    // With -1 a loop running up to and including the last index does nothing for an unknown type.
    return r ? r->lastParamIndex : -1;
}

template <typename D, typename C>
const ParamDesc* HxEffectDataBuffer<D, C>::paramDesc(int type, int index) const
{
    const D* r = record(type);
    if (!r) {
        return nullptr;
    }
    if (index > r->lastParamIndex) {
        qCWarning(hxlib_errors) << "paramIdx is too large:" << index << ">" << r->lastParamIndex;
        return nullptr;
    }
    if (index < 0) {
        qCWarning(hxlib_errors) << "paramIdx is negative:" << index;
        return nullptr;
    }
    const ParamDesc* d = r->params[index];
    // A description whose display name contains "NAME" is replaced by its neighbour: asking for
    // index 3 then returns entry 4. Only one step is taken, so two such entries in a row would
    // return the second.
    if (!isNameEntry(d)) {
        return d;
    }
    // The name-display entry stands for the one after it, which the last place lacks.
    if (index + 1 >= HxMaxEffectParams) {
        qCWarning(hxlib_errors) << "Name entry in the last place of effect type" << type;
        return nullptr;
    }
    return r->params[index + 1];
}

template <typename D, typename C>
int HxEffectDataBuffer<D, C>::valueCount(int type, int index) const
{
    const ParamDesc* d = paramDesc(type, index);
    return d ? static_cast<int>(d->valueCount()) : 0;
}

template <typename D, typename C> int HxEffectDataBuffer<D, C>::value(int type, int index) const
{
    const D* r = record(type);
    if (!r) {
        return -1;
    }
    // Checked against the array size and not lastParamIndex, so places behind the last parameter
    // can be read too.
    if (index < 0 || index >= HxMaxEffectParams) {
        qCWarning(hxlib_errors) << "No parameter" << index << "in effect type" << type;
        return -1;
    }
    return r->values[index];
}

template <typename D, typename C>
HxAltParamInfo HxEffectDataBuffer<D, C>::altParamInfo(int pot) const
{
    // isPot protects the array, while the second test hides a slot this pedal doesn't use. In both
    // cases the caller gets a default info.
    if (!isPot(pot) || pot >= assignablePotCount()) {
        return HxAltParamInfo();
    }
    return m_alt[pot];
}

template <typename D, typename C>
void HxEffectDataBuffer<D, C>::loadFromPreset(HxPresetBufferBase& preset)
{
    const int type = preset.effectType();
    D* r = pedalRecord(type);
    if (!r) {
        qCWarning(hxlib_errors) << "Preset parameters not loaded: no effect type" << type;
        return;
    }
    for (int i = 0; i <= r->lastParamIndex; ++i) {
        int v = preset.effectParam(i);
        const ParamDesc* d = r->params[i];
        // The conversion to unsigned makes a negative value huge, so one comparison catches both
        // ends: with a maximum of 24, both 30 and -1 become 24. The corrected value is also
        // written back, which keeps preset and record equal.
        if (d && static_cast<unsigned>(v) > d->max) {
            qCDebug(hxlib_verbose) << "pm error_trap( 9 )";
            v = static_cast<int>(d->max);
            preset.setEffectParam(i, v);
        }
        r->values[i] = v;
    }
}

template <typename D, typename C>
void HxEffectDataBuffer<D, C>::setValue(int type, int index, int value)
{
    D* r = pedalRecord(type);
    if (!r) {
        return;
    }
    if (index < 0 || index >= HxMaxEffectParams) {
        qCWarning(hxlib_errors) << "No parameter" << index << "in effect type" << type << "to set";
        return;
    }
    r->values[index] = value;
}

// Changes the default in this buffer's record only; the pedal's table stays as it is.
template <typename D, typename C>
bool HxEffectDataBuffer<D, C>::setPotDefault(int type, int pot, int param)
{
    D* r = pedalRecord(type);
    if (!r || pot < 0 || pot >= D::potDefaultCount) {
        return false;
    }
    r->potDefaults[static_cast<std::size_t>(pot)] = param;
    return true;
}

// Gives the record by its base type; a caller that needs the pedal's own fields must cast to
// exactly this buffer's Data type.
template <typename D, typename C> EffectTypeRecord* HxEffectDataBuffer<D, C>::effectRecord(int type)
{
    return pedalRecord(type);
}

template <typename D, typename C>
int HxEffectDataBuffer<D, C>::updateKnobs(HxPresetBufferBase& preset, bool useDefaults)
{
    // Clamped to the two slots of m_alt, whatever count the preset reports.
    const int pots = qBound(0, preset.assignablePotCount(), potSlots);
    if (pots == 0) {
        return 0;
    }
    const int type = preset.effectType();
    if (!record(type)) {
        // Nothing of another type may stay on the pots, and the preset keeps its bytes.
        m_alt.fill(HxAltParamInfo());
        return pots;
    }
    for (int pot = 0; pot < pots; ++pot) {
        const quint8 controller = potController(pot);
        // With defaults, pot 0 takes parameter 0 and pot 1 parameter 1; otherwise the preset's own
        // assignment decides.
        const int param = useDefaults ? pot : preset.potParam(pot);
        m_alt[pot] = makeAltParamInfo(type, param, controller);
        if (m_alt[pot].paramIndex != -1) {
            continue;
        }
        // An assignment that can't be resolved falls back to the parameter with the pot's own
        // number, and the preset is changed to match. If pot 1 points to an unusable parameter,
        // the preset then holds 1 for it.
        preset.setPotParam(pot, pot);
        m_alt[pot] = makeAltParamInfo(type, pot, controller);
        if (m_alt[pot].paramIndex == -1) {
            qCWarning(hxlib_errors) << "Error, unable to update parameter knobs, type=" << type;
            qCWarning(hxlib_errors).noquote() << dumpText(type, true).join(QLatin1Char('\n'));
        }
    }
    return pots;
}

template <typename D, typename C>
int HxEffectDataBuffer<D, C>::indexOfName(const QString& name) const
{
    // An unknown name also gives 0, so the result alone can't tell it from a name stored with
    // index 0.
    return m_nameIndex.value(name, 0);
}

template <typename D, typename C>
void HxEffectDataBuffer<D, C>::setNameIndex(const QString& name, int index)
{
    m_nameIndex[name] = index;
}

template <typename D, typename C>
void HxEffectDataBuffer<D, C>::paramCallback(int type, int index) const
{
    // Going through paramDesc means that a name entry runs the callback of the entry after it.
    const ParamDesc* d = paramDesc(type, index);
    if (d && d->callback) {
        d->callback();
    }
}

template <typename D, typename C> int HxEffectDataBuffer<D, C>::fixedTailCount() const
{
    return C::record().effects.fixedTailCount;
}

template <typename D, typename C> int HxEffectDataBuffer<D, C>::sharedTailOffset() const
{
    return m_tailCount;
}

template <typename D, typename C> int HxEffectDataBuffer<D, C>::assignablePotCount() const
{
    return C::record().effects.assignablePotCount;
}

template <typename D, typename C>
QStringList HxEffectDataBuffer<D, C>::dumpText(int type, bool withoutTexts) const
{
    return textDump(C::productId, type, withoutTexts);
}

template <typename D, typename C>
QJsonObject HxEffectDataBuffer<D, C>::dumpJson(int type, bool flag) const
{
    Q_UNUSED(flag)
    return jsonDump(C::productId, type);
}

// The template bodies are visible only in this source file, so each pedal needs its instantiation
// here and the matching extern declaration in the header.
template class HxEffectDataBuffer<delay_data_full, DrevonDevConfigTag>;
template class HxEffectDataBuffer<kel_delay_data_full, KelvaneDevConfigTag>;
template class HxEffectDataBuffer<ostrel_delay_data_full, OstrelDevConfigTag>;
