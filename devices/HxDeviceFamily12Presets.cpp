/*
 * Loads presets into the edit buffer and mirrors them on the front panel. Dropped data is sorted
 * first: firmware leaves as a signal, while a preset passes through loadPreset to applyPreset,
 * which tries it on a spare buffer, fills m_preset, maps the pots through m_effects and ends in
 * pushParamsToPanel. Expression data is either a preview that touches only the panel or assignment
 * bytes written into m_preset.
 */
#include "devices/HxDeviceFamily12.h"

// Presets and the edit buffer: loading a preset onto the panel, dropped data.

#include "devices/HxFam12Codes.h"
#include "devices/HxIFrontPanel.h"
#include "midilib/HxLogCategories.h"

using namespace hxfam12;

// The by-value parameter matters: applyPreset clears the message stored in m_preset before it
// loads the new bytes, so a reference into that message could lose its content halfway.
bool HxDeviceFamily12::loadPreset(HxMidiData preset)
{
    return applyPreset(preset);
}

bool HxDeviceFamily12::applyPreset(const HxMidiData& preset)
{
    if (preset.isEmpty() || !m_preset || !m_effects) {
        return false;
    }
    // Tried on a spare buffer first: a refused preset must leave the edit buffer
    // whole, or a caller could store an empty or half-written one.
    const std::unique_ptr<HxPresetBufferBase> trial = createPresetBuffer();
    if (!trial || !trial->loadPreset(preset)) {
        qCWarning(hxlib_errors) << "Preset refused, edit buffer kept";
        return false;
    }
    // Effect records exist only for types 0 to HxEffectTypeCount - 1, so a type equal to the count
    // is already refused, while the edit buffer is still untouched.
    if (trial->effectType() >= HxEffectTypeCount) {
        qCWarning(hxlib_errors) << "Preset refused, no effect type" << trial->effectType()
                                << "- edit buffer kept";
        return false;
    }
    HxIFrontPanel* panel = frontPanel();
    if (panel) {
        panel->finishAssignments();
    }
    // Carries the outgoing preset's parameters into the effect record of its type. This has to
    // come before m_preset is loaded again, since loadFromPreset reads both type and values from
    // it.
    if (!m_preset->storedMessage().isEmpty()) {
        m_effects->loadFromPreset(*m_preset);
        m_preset->clearStoredMessage();
    }
    if (!m_preset->loadPreset(preset)) {
        return false;
    }
    forgetLastChange();
    m_effectType = static_cast<quint32>(m_preset->effectType());
    for (int i = 0; i < m_effects->knobCount(); ++i) {
        setPanelControl(i, m_preset->getPresetKnobValue(i));
    }
    // False makes the pots follow the assignments in the preset. Must run before
    // pushParamsToPanel, which asks altParamInfo what sits on each pot.
    m_effects->updateKnobs(*m_preset, false);
    m_currentParam = noParam;
    if (panel) {
        setPanelControl(encoderKind, panel->deviceTypeToGuiType(typeIndex()));
    }
    presetGuiUpdated();

    const HxPresetDescription& desc = connection().presetDescription();
    const int number = m_preset->storedMessage().get14(static_cast<int>(desc.numberOffset), -1);
    // The remainder is the place within a bank: with 3 presets per bank, number 7 gives LED 1.
    // Testing the bank size first prevents a division by zero.
    m_presetLed = number >= 0 && desc.presetsPerBank > 0 ? number % desc.presetsPerBank : -1;
    if (panel) {
        panel->setLedsOff();
        panel->setLed(m_presetLed, 8, 0.5);
    }
    showNameOrTime(false);
    pushParamsToPanel();
    emit uiMsg(2, 0);
    return true;
}

void HxDeviceFamily12::pushParamsToPanel()
{
    HxIFrontPanel* panel = frontPanel();
    if (!panel || !m_preset || !m_effects) {
        return;
    }
    forgetLastChange();
    // A return added between here and the reset below would leave the flag set after the update.
    m_suppressFeedback = true;
    const int type = typeIndex();
    const int pot0 = m_effects->altParamInfo(0).paramIndex;
    const int pot1 = m_effects->altParamInfo(1).paramIndex;
    // The bound is inclusive, and lastParamIndex gives -1 for a type without a record, so the loop
    // then makes no pass.
    for (int i = 0; isEffectTypeValid() && i <= m_effects->lastParamIndex(type); ++i) {
        if (panel->isSlotSkipped(type, i)) {
            continue;
        }
        showParamControl(type, i, i == pot0, i == pot1);
    }
    m_suppressFeedback = false;
    panel->loadExpAssignment(m_preset->presetSysex());
}

void HxDeviceFamily12::onMidiDataDropped(const HxMidiDataList_t& list)
{
    const int product = productId();
    if (!frontPanel() || product < 1 || product > 3) {
        return;
    }
    const QString productKey = QStringLiteral("120%1").arg(product);
    for (const HxMidiData& md : list) {
        const QString hex = md.toHexString();
        if (!hex.contains(QLatin1String("000155")) || !hex.contains(productKey)) {
            continue;
        }
        // Both messages must occur in the same block for it to count as firmware; it is then
        // handed on and never tried as a preset.
        if (hex.contains(QLatin1String("F00001554211F7")) &&
            hex.contains(QLatin1String("F00001554201F7"))) {
            emit firmwareDrop(md);
            continue;
        }
        // The size test comes first, so byte 6 is sure to exist when it is read.
        if (md.size() == 650 && (md.at(6) == 0x62 || md.at(6) == 0x65)) {
            if (m_preset && md == m_preset->storedMessage()) {
                break;
            }
            if (loadPreset(md)) {
                emit editBufferChanged(true);
            }
        }
    }
}

void HxDeviceFamily12::onExpAssignmentData(const HxMidiData& data)
{
    if (!m_preset || !m_effects) {
        return;
    }
    // Empty data ends a preview: the knobs return to the values held in the preset, which the
    // preview left alone.
    if (data.isEmpty()) {
        for (int i = 0; i < m_effects->knobCount(); ++i) {
            setPanelControl(i, m_preset->getPresetKnobValue(i));
        }
        return;
    }
    if (data.matches("F0 00 01 55 14")) {
        // One byte from byte 6 on for each knob overlay of the panel, in knob
        // order: every knob but the expression knob and those the panel lacks.
        QVector<int> knobs;
        for (int i = 0; i < m_effects->knobCount(); ++i) {
            if (i != expressionKnob && !isHiddenControl(i)) {
                knobs << i;
            }
        }
        // With five knobs in the list the message needs at least 11 bytes, as positions 6 to 10
        // are read below.
        if (data.size() < 6 + knobs.size()) {
            qCDebug(hxlib_dbg) << "Expression preview too short:" << data.size();
            return;
        }
        int pos = 6;
        for (int knob : knobs) {
            setPanelControl(knob, data.at(pos++));
        }
        return;
    }
    // The preset holds sixteen assignment bytes.
    constexpr int assignmentCount = 16;
    if (data.size() > assignmentCount) {
        qCWarning(hxlib_errors) << "Expression assignment data of" << data.size() << "bytes, only"
                                << assignmentCount << "taken";
    }
    // Shorter data sets only the leading assignments; the remaining ones keep their bytes.
    for (int i = 0; i < std::min(data.size(), assignmentCount); ++i) {
        m_preset->setExpAssignment(i, data.at(i));
    }
    emit editBufferChanged(true);
}
