/*
 * Takes events from the ring and applies each to the preset, the effect table and the side that
 * did not cause it. processEvents() splits an event into kind, value and origin and picks the
 * handler: knobs, encoder, effect parameters or display timers. A change from the pedal moves the
 * panel's control, and one from the panel goes out as MIDI, so neither side gets its own change
 * back as a new one. Parameter values live both in m_effects, for each type, and in m_preset;
 * setParamValue() keeps the two in step. Encoder changes may wait for a holdoff and are dropped if
 * the preset number has changed by then.
 */
#include "devices/HxDeviceFamily12.h"

// The event ring: knobs, assignable pots, effect types and parameters, from
// the panel or the pedal.

#include "devices/HxFam12Codes.h"
#include "devices/HxIFrontPanel.h"
#include "midilib/HxLogCategories.h"

using namespace hxfam12;

bool HxDeviceFamily12::pushEvent(quint32 event)
{
    return m_ring.push(event);
}

// Empties the ring in order. It returns false while no effect type is known, and the events not
// yet taken stay queued for a later call.
bool HxDeviceFamily12::processEvents()
{
    while (!m_ring.isEmpty()) {
        if (m_effectType == noEffectType) {
            return false;
        }
        const quint32 event = m_ring.take();
        const int kind = HxEventRing::kindOf(event);
        const int value = HxEventRing::valueOf(event);
        const bool fromPedal = HxEventRing::isFromPedal(event);
        if (fromPedal) {
            // The pedal moved something: the panel's next report of the old
            // position is a change again.
            forgetLastChange();
        }
        if (HxIFrontPanel* panel = frontPanel()) {
            panel->resetKnobAssigner(kind >= firstAltKind && kind <= lastAltKind);
        }
        if (kind <= lastKnobKind) {
            knobEvent(kind, value, fromPedal);
        } else if (kind <= lastSwitchKind) {
            // Footswitches change nothing the model keeps.
        } else if (kind <= lastEncoderKind) {
            // Only the latest encoder event is held: a newer one overwrites it before
            // on_encoderDispatchHoldoff() applies it. The preset number is kept with it to detect
            // a preset change in between.
            if (m_table.defersEffectType) {
                m_heldPresetNumber = presetNumber();
                m_heldEvent = event;
                m_encoderHoldoff.start();
                HxIFrontPanel* panel = frontPanel();
                // The type itself changes later, but the panel follows the pedal at once.
                if (fromPedal && panel) {
                    const int v = std::min(value, HxEffectTypeCount - 1);
                    setPanelControl(encoderKind, panel->deviceTypeToGuiType(valueToType(v)));
                }
            } else {
                encoderEvent(value, kind, fromPedal);
            }
        } else if (kind <= lastAltKind) {
            altParamEvent(kind - firstAltKind, value, fromPedal);
        } else {
            displayMessageEvent(kind);
        }
    }
    return true;
}

// Stores the value in the preset and passes it to the other side. Knob 0, the assignable pots and
// the plain knobs part ways after that; the expression knob is not stored at all but makes the
// edit buffer be read again.
void HxDeviceFamily12::knobEvent(int index, int value, bool fromPedal)
{
    if (!m_preset || !m_effects || index < 0 || index >= m_effects->knobCount() ||
        index >= HxPedalModelTable::knobCount) {
        qCWarning(hxlib_errors) << "No knob" << index << "- event dropped";
        return;
    }
    if (index == expressionKnob) {
        requestEditBuffer();
        return;
    }
    if (HxIFrontPanel* panel = frontPanel()) {
        // When the panel uses the movement for an expression assignment, the knob's own value must
        // stay unchanged and nothing is sent.
        if (panel->applyKnobToExpAssignment(index, value)) {
            return;
        }
    }
    m_preset->setPresetKnobValue(index, value);
    // Knob 0 turns the name display off, and it returns before editBufferChanged is emitted.
    if (index == 0) {
        m_nameDisplay = false;
        if (fromPedal) {
            setPanelControl(0, value);
        } else {
            sendCc(knobCc(0), value);
        }
        if (!hasFeature(5)) {
            requestEditBuffer();
        }
        return;
    }
    emit editBufferChanged(true);
    for (int pot = 0; pot < m_effects->assignablePotCount(); ++pot) {
        if (index == m_effects->potKnobIndex(pot)) {
            applyAssignablePot(typeIndex(), value, pot, fromPedal);
            // applyAssignablePot() has already moved the panel's control for a pedal change, so
            // only the message to the pedal is left.
            if (!fromPedal) {
                sendCc(knobCc(index), value);
            }
            return;
        }
    }
    if (fromPedal) {
        setPanelControl(index, value);
    } else {
        sendCc(knobCc(index), value);
    }
}

// Turns a pot position into a value of the parameter that the pot carries, and shows the parameter
// on the display.
void HxDeviceFamily12::applyAssignablePot(int type, int value, int pot, bool fromPedal)
{
    stopDisplayTimer(HxDisplayTimers::Globals);
    m_nameDisplay = true;
    m_currentParam = m_preset->potParam(pot);
    // The name is shown when a pot starts to move. While the same pot keeps moving, the running
    // name or value display is not begun anew. The test needs the previous m_lastPot, which is why
    // that is updated further down.
    const bool showingThisPot =
        (m_displayMode == paramNameMode || m_displayMode == paramValueMode) && pot == m_lastPot;
    if (!showingThisPot) {
        startDisplayTimer(HxDisplayTimers::PotParamDisp);
        stopDisplayTimer(HxDisplayTimers::PotParamValDisp);
        m_displayMode = paramNameMode;
        updateDisplay();
    }
    if (fromPedal) {
        setPanelControl(m_effects->potKnobIndex(pot), value);
    }
    m_lastPot = pot;
    const ParamDesc* desc = m_effects->paramDesc(type, m_currentParam);
    if (!desc) {
        qCWarning(hxlib_errors) << "Pot" << pot << "carries no parameter of effect type" << type;
        return;
    }
    // Spreads the 128 positions over max + 1 values. With max 5, position 64 gives 6 * 64 = 384,
    // and 384 >> 7 is 3; position 127 gives 762 >> 7, which is 5, so the result cannot exceed max.
    const int scaled = static_cast<int>(((desc->max + 1) * static_cast<unsigned>(value)) >> 7);
    // Many positions share one value. An unchanged value needs no new preset entry or redraw, but
    // is still copied to the other types.
    if (m_effects->value(type, m_currentParam) == scaled) {
        propagateSharedParam(scaled, m_currentParam, type);
    } else {
        setParamValue(type, m_currentParam, scaled);
        if (fromPedal) {
            refreshParamControl(type, m_currentParam, true);
        }
        updateDisplay();
    }
}

void HxDeviceFamily12::setParamValue(int type, int param, int value)
{
    m_effects->setValue(type, param, value);
    m_preset->setEffectParam(param, value);
    // A shared tail parameter holds one value for every type, so the next
    // type change must find the value just set.
    propagateSharedParam(value, param, type);
}

// The shared parameters sit at the end of each type's list, so their index depends on the list's
// length. With a last index of 9, an offset of 2 and two pots, d is 7 and parameters 8 and 9 are
// shared. For a type whose last index is 6, parameter 8 becomes 8 - 7 + 6 - 2 = 5. Parameters
// outside that window are left alone.
void HxDeviceFamily12::propagateSharedParam(int value, int param, int type)
{
    const int d = m_effects->lastParamIndex(type) - m_effects->sharedTailOffset();
    if (!(d < param && param <= d + m_effects->assignablePotCount())) {
        return;
    }
    for (int t = 0; t < HxEffectTypeCount; ++t) {
        m_effects->setValue(
            t, param - d + m_effects->lastParamIndex(t) - m_effects->sharedTailOffset(), value);
    }
}

// Applies a new effect type, tells the pedal if the panel chose it, and arranges for the edit
// buffer to be fetched: at once for a pedal change on models that allow it, or after the holdoff
// on the others.
void HxDeviceFamily12::encoderEvent(int value, int kind, bool fromPedal)
{
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("DATA: %1 id: %2").arg(value).arg(kind);
    m_fetchPresetNumber = presetNumber();
    const int type = applyEffectType(std::min(value, HxEffectTypeCount - 1), fromPedal);
    if (fromPedal) {
        if (m_table.fetchesAtOnceAfterType) {
            emit uiMsg(1, 1);
        }
    } else {
        HxMidiData md;
        md.format(QStringLiteral("vv vv vv"), 0xB0 | (m_channel & 0x0F), effectTypeCc,
                  typeToValue(type));
        emitMidi(md);
    }
    emit editBufferChanged(true);
    if (!m_table.fetchesAtOnceAfterType) {
        m_fetchHoldoff.start();
    }
}

// Makes type the current one and loads its stored values into the preset. m_effectType is set
// first, because the display and the panel update below work on the current type. m_preset and
// m_effects must exist. A pedal value is translated to a type, while a panel value already is one.
int HxDeviceFamily12::applyEffectType(int value, bool fromPedal)
{
    const int type = fromPedal ? valueToType(value) : value;
    m_effectType = static_cast<quint32>(type);
    m_preset->setEffectType(type);
    m_effects->updateKnobs(*m_preset, false);
    for (int i = 0; i <= m_effects->lastParamIndex(type); ++i) {
        // A value of the table is an index of its texts, so at most max.
        const int v = std::clamp(m_effects->value(type, i), 0,
                                 std::max(0, m_effects->valueCount(type, i) - 1));
        m_preset->setEffectParam(i, v);
    }
    applyPotAssignments(*m_preset, m_effects->effectRecord(type));
    m_displayMode = m_defaultDisplayMode;
    updateDisplay();
    if (fromPedal) {
        if (HxIFrontPanel* panel = frontPanel()) {
            setPanelControl(encoderKind, panel->deviceTypeToGuiType(type));
        }
    }
    pushParamsToPanel();
    return type;
}

void HxDeviceFamily12::altParamEvent(int param, int value, bool fromPedal)
{
    const int type = typeIndex();
    if (!isEffectTypeValid() || param > m_effects->lastParamIndex(type)) {
        qCWarning(hxlib_errors) << "bad alt for effect type: " << type << param;
        return;
    }
    // A value past the last text is not stored; for a pedal change the control is then set back to
    // the stored value.
    if (value < m_effects->valueCount(type, param)) {
        setParamValue(type, param, value);
        emit editBufferChanged(true);
    }
    if (fromPedal) {
        refreshParamControl(type, param, true);
    } else if (const ParamDesc* desc = m_effects->paramDesc(type, param)) {
        sendCc(static_cast<int>(desc->controller), value);
    } else {
        qCWarning(hxlib_errors) << "bad alt for effect type: " << type << param;
    }
}

int HxDeviceFamily12::potOfParam(int param) const
{
    if (m_effects->altParamInfo(0).paramIndex == param) {
        return 0;
    }
    if (m_effects->altParamInfo(1).paramIndex == param) {
        return 1;
    }
    return -1;
}

// Brings a parameter's control in line with the preset. While m_suppressFeedback is set,
// onGuiControlChanged() ignores the parameter changes that this causes; the old flag is restored
// so that nested calls do not end the suppression early.
void HxDeviceFamily12::refreshParamControl(int type, int param, bool suppress)
{
    HxIFrontPanel* panel = frontPanel();
    if (!panel || !m_preset || !m_effects) {
        return;
    }
    const bool saved = m_suppressFeedback;
    m_suppressFeedback = suppress;
    // Goes first, since it may give the parameter to a pot, and the two pot marks passed below
    // must reflect that.
    sendAltParam(typeIndex(), param, potOfParam(param));
    showParamControl(type, param, m_effects->altParamInfo(0).paramIndex == param,
                     m_effects->altParamInfo(1).paramIndex == param);
    m_suppressFeedback = saved;
}

// The control and its display show the stored value; parameters without a
// control (the expression pedal's) have nothing to show.
void HxDeviceFamily12::showParamControl(int type, int param, bool p1, bool p2)
{
    HxIFrontPanel* panel = frontPanel();
    if (!panel || !panel->hasControl({type, param})) {
        return;
    }
    const int v = m_preset->effectParam(param);
    const ParamDesc* desc = m_effects->paramDesc(m_preset->effectType(), param);
    const int count = desc ? static_cast<int>(desc->valueCount()) : 0;
    panel->setControlValue({type, param}, v, count, p1, p2);
    // A value beyond the parameter's shows as its last, as the control does.
    const QString text = paramValueText(type, param, count > 0 ? std::min(v, count - 1) : v);
    if (!text.isNull()) {
        panel->setPanelDisplay({type, param}, text);
    }
}

// The control is found by the name made from its index. An index that is neither a pot nor the
// first encoder is reported, unless the model lists it as hidden.
void HxDeviceFamily12::setPanelControl(int index, int value)
{
    HxIFrontPanel* panel = frontPanel();
    if (!panel) {
        return;
    }
    const QString name = controlName(index);
    if (name.contains(QLatin1String("pot"))) {
        panel->setCtrlValueByName(name, static_cast<quint32>(value));
    } else if (name == QLatin1String("enc_0")) {
        panel->setEffectType(value, true);
    } else if (!isHiddenControl(index)) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("WARNNING: Control %1 was not found. Possible GUI object name issue")
                   .arg(name);
    }
}

void HxDeviceFamily12::on_encoderDispatchHoldoff()
{
    // -1 means nothing is held. An event from before a preset change must not alter the new
    // preset's type, so it is dropped.
    if (m_heldEvent != -1 && presetNumber() == m_heldPresetNumber) {
        const quint32 event = static_cast<quint32>(m_heldEvent);
        encoderEvent(HxEventRing::valueOf(event), HxEventRing::kindOf(event),
                     HxEventRing::isFromPedal(event));
    }
    m_heldEvent = -1;
}

void HxDeviceFamily12::on_fetchEditbufferAfterEncChangeHoldoff()
{
    // After a preset change the fetch would concern another preset, so it is left out.
    if (presetNumber() == m_fetchPresetNumber) {
        emit uiMsg(1, 1);
    }
}
