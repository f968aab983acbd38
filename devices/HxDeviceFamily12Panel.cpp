/*
 * Turns a control moved on the panel into a ring event or a message to the pedal.
 * onGuiControlChanged() drops repeats and echoes, completes a parameter change with data of the
 * current effect type, and rewrites it as a pot movement if a pot carries that parameter.
 * eventForControl() then packs control and value into one number, which goes through the same ring
 * as the pedal's events. Buttons and lights skip the ring and send their messages directly. The
 * change object is altered along the way, so each step sees what the earlier ones filled in.
 */
#include "devices/HxDeviceFamily12.h"

// Front-panel changes: a control the user moved becomes an event or a message.

#include "devices/HxFam12Codes.h"
#include "devices/HxIFrontPanel.h"
#include "midilib/HxLogCategories.h"

using namespace hxfam12;

void HxDeviceFamily12::sendCc(int cc, int value)
{
    QByteArray bytes(3, '\0');
    bytes[0] = static_cast<char>(0xB0 | (m_channel & 0x0F));
    bytes[1] = static_cast<char>(cc & 0x7F);
    bytes[2] = static_cast<char>(value & 0x7F);
    emitMidi(HxMidiData(bytes));
}

// A press is sent as a full pair, value 00 for down and then 7F for up, so the button does not
// stay held on the pedal.
void HxDeviceFamily12::sendButton(int cc)
{
    const int status = 0xB0 | (connection().midiIdentity().channel() & 0x0F);
    HxMidiData down;
    down.format(QStringLiteral("vv vv 00"), status, cc & 0x7F);
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("BTN DOWN: ") + down.toHexString(' ');
    emitMidi(down);
    HxMidiData up;
    up.format(QStringLiteral("vv vv 7F"), status, cc & 0x7F);
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("BTN UP: ") + up.toHexString(' ');
    emitMidi(up);
}

// Lists the event code of each control. The top byte is the kind and the low byte is left free for
// the value: pots start at 0x00, switches at 0x10, encoders at 0x20 and parameters at 0x28. These
// match the ranges in controlName(), where 0x28 is 40.
HxControlMap HxDeviceFamily12::controlMap() const
{
    HxControlMap map;
    for (quint32 i = 0; i < 8; ++i) {
        map.pots << (i << 24);
        map.encoders << (0x20000000 + (i << 24));
    }
    for (quint32 i = 0; i < 16; ++i) {
        map.switches << (0x10000000 + (i << 24));
        map.altParams << (0x28000000 + (i << 24));
    }
    for (quint8 cc : m_table.knobControllers) {
        map.knobControllers << cc;
    }
    return map;
}

// Gives 255 for a knob without a controller.
int HxDeviceFamily12::knobCc(int index) const
{
    const QVector<int> controllers = controlMap().knobControllers;
    const int i = index & 0xFF;
    if (i >= controllers.size()) {
        qCWarning(hxlib_errors) << "No controller for knob" << index;
        return 255;
    }
    return controllers.at(i);
}

// The index is an event kind, and each group counts from 0 again: 18 is sw_2, 32 is enc_0 and 45
// is alt_5.
QString HxDeviceFamily12::controlName(int index)
{
    if (index < 16) {
        return QStringLiteral("pot_%1").arg(index);
    }
    if (index < 32) {
        return QStringLiteral("sw_%1").arg(index - 16);
    }
    if (index < 40) {
        return QStringLiteral("enc_%1").arg(index - 32);
    }
    return QStringLiteral("alt_%1").arg(index - 40);
}

bool HxDeviceFamily12::isAltParamCc(int cc) const
{
    return cc >= m_table.altCcFirst && cc <= m_table.altCcLast;
}

bool HxDeviceFamily12::isHiddenControl(int index) const
{
    return m_table.isHiddenKnob(index);
}

// Called by applyEffectType() once the new type's values are in the preset; nothing is changed
// here.
void HxDeviceFamily12::applyPotAssignments(HxPresetBufferBase&, EffectTypeRecord*) {}

// Completes a knob assignment if the panel has one waiting for this parameter. It returns the pot
// that took the parameter, or -1 if there was none or it was refused. The preset and the table are
// updated before the pedal is told, so callers can read the new assignment from altParamInfo()
// right away.
int HxDeviceFamily12::sendAltParam(int type, int param, int pot)
{
    HxIFrontPanel* panel = frontPanel();
    if (!panel || !m_preset || !m_effects) {
        return -1;
    }
    const int taken = panel->takeKnobAssignment(type, param, pot);
    // No assignment waiting is the ordinary case and is not logged, unlike a pot number out of
    // range.
    if (taken == -1) {
        return -1;
    }
    if (taken < 0 || taken >= m_effects->assignablePotCount()) {
        qCWarning(hxlib_errors) << "Knob assignment to pot" << taken << "refused";
        return -1;
    }
    m_preset->setPotParam(taken, param);
    m_effects->updateKnobs(*m_preset, false);
    HxMidiData md;
    md.format(QStringLiteral("F0 00 01 55 12 vv 6E vv vv F7"), productId(), taken, param);
    emitMidi(md);
    emit editBufferChanged(true);
    return taken;
}

// Also remembers the change when it is new, so it must be called once per report, before the
// change is altered. After forgetLastChange() the same report is accepted again.
bool HxDeviceFamily12::isRepeatedChange(const HxCtrlValue& change)
{
    if (m_haveLastChange && change == m_lastChange) {
        return true;
    }
    m_lastChange = change;
    m_haveLastChange = true;
    return false;
}

// Handles one report from the panel. A change of a parameter may end as a pot event, and a pot
// change also refreshes the control of the parameter that the pot carries; remembered holds that
// parameter until the event has been processed.
void HxDeviceFamily12::onGuiControlChanged(HxCtrlValue& change)
{
    if (isRepeatedChange(change)) {
        return;
    }
    int remembered = noParam;
    if (altParamUpdateIfNeeded(change)) {
        // While the model pushes, its controls echo what it has shown already.
        if (m_suppressFeedback) {
            return;
        }
        // The text follows the user's movement at once, before the value is stored.
        setDeepEditDisplay(change);
        // Without a preset there is no type to assign from; the change waits in the ring.
        const int pot =
            isEffectTypeValid() ? sendAltParam(typeIndex(), change.index, change.potIndex) : -1;
        if (pot != -1) {
            // The marks were set before the assignment was made, so the pot that has just taken
            // the parameter is added by hand.
            change.potIndex = pot;
            if (pot == 0) {
                change.altParam1 = m_effects->altParamInfo(0);
                change.isP1 = true;
            } else {
                change.altParam2 = m_effects->altParamInfo(1);
                change.isP2 = true;
            }
            remembered = change.index;
        }
        // If both marks are set, the first pot is used. A pot may also have no knob, which shows
        // as 255 below.
        const int potKnob = change.isP1   ? m_effects->potKnobIndex(0)
                            : change.isP2 ? m_effects->potKnobIndex(1)
                                          : -1;
        int cc = change.cc;
        int value = change.rawValue();
        // mapAltCc() comes last because it overwrites cc and value. Once it succeeds the change is
        // a pot movement, and the pot on the panel is turned to match. If it fails, the change
        // stays a parameter change with its own value.
        if (isEffectTypeValid() && potKnob >= 0 && potKnob != 255 && mapAltCc(cc, value)) {
            change.setFromParam(QStringLiteral("pot"), potKnob, value, 0, 127, change.panel);
            change.cc = static_cast<quint8>(cc);
            if (HxIFrontPanel* panel = frontPanel()) {
                panel->setCtrlValueByName(QStringLiteral("pot_%1").arg(potKnob),
                                          static_cast<quint32>(value));
            }
        }
    } else if (change.isAssignablePot()) {
        if (m_preset) {
            remembered = m_preset->potParam(change.potIndex);
        }
    } else if (change.prefix == QLatin1String("enc") && change.subControl == QLatin1String("btn")) {
        sendButton(encoderButtonCc);
        stopDisplayTimer(HxDisplayTimers::PotParamDisp);
        stopDisplayTimer(HxDisplayTimers::PotParamValDisp);
        return;
    } else if (change.prefix == QLatin1String("led")) {
        sendButton(change.index == 0 ? 80 : change.index == 1 ? 82 : 81);
        return;
    }
    quint32 event = 0;
    // Without a matching code nothing is queued, yet the refresh below still runs.
    if (eventForControl(change, event)) {
        pushEvent(event);
        processEvents();
    }
    // Comes after the event, which may have stored a new value; the control then shows what the
    // preset holds.
    if (remembered != noParam && isEffectTypeValid()) {
        refreshParamControl(typeIndex(), remembered, true);
    }
}

// Fills in a parameter change from the current effect type: controller, number of values and
// whether a pot carries it. True only says that the change belongs to a parameter. It is also
// returned when no type is valid, and then nothing is filled in, so callers must check the type
// themselves.
bool HxDeviceFamily12::altParamUpdateIfNeeded(HxCtrlValue& change)
{
    if (!change.isDeepEdit()) {
        return false;
    }
    if (!isEffectTypeValid() || !m_effects) {
        qCWarning(hxlib_errors) << "Error, altParamUpdateIfNeeded - effect type out of range";
        return true;
    }
    const int type = typeIndex();
    change.panel = type;
    change.altParam1 = m_effects->altParamInfo(0);
    change.altParam2 = m_effects->altParamInfo(1);
    const int last = m_effects->lastParamIndex(type);
    // An index left over from a longer list is moved into this type's range: with a last index of
    // 9, 12 becomes 9.
    if (change.index > last || change.index < 0) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("alt param idx (%1) out of range for etype %2")
                   .arg(change.index)
                   .arg(type);
        change.index = change.index < 0 ? 0 : last;
    }
    change.max = m_effects->valueCount(type, change.index);
    if (const ParamDesc* desc = m_effects->paramDesc(type, change.index)) {
        change.cc = static_cast<quint8>(desc->controller);
    }
    change.isP1 = change.index == change.altParam1.paramIndex;
    change.isP2 = change.index == change.altParam2.paramIndex;
    return true;
}

// A null string means that there is no text, and callers test for that. A parameter past the end
// takes the description of the last one.
QString HxDeviceFamily12::paramValueText(int type, int param, int valueIndex) const
{
    if (!m_effects) {
        return QString();
    }
    const int last = m_effects->lastParamIndex(type);
    if (last < 0) {
        return QString();
    }
    const ParamDesc* desc = m_effects->paramDesc(type, std::min(param, last));
    return desc ? desc->valueText(valueIndex) : QString();
}

void HxDeviceFamily12::setDeepEditDisplay(const HxCtrlValue& change)
{
    const QString text = paramValueText(change.panel, change.index, change.rawValue());
    if (text.isNull()) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("setDeepEditDisplay ERROR ") + change.toDebugString() +
                   QStringLiteral(" effect type:") + QString::number(m_effectType);
        return;
    }
    if (HxIFrontPanel* panel = frontPanel()) {
        panel->setPanelDisplay({change.panel, change.index}, text);
    }
}

// If cc belongs to a parameter that sits on a pot, replaces it with the pot's controller and
// scales the value to the pot's range. When false is returned, both are unchanged.
bool HxDeviceFamily12::mapAltCc(int& cc, int& value) const
{
    if (!m_effects) {
        return false;
    }
    for (int i = 0; i < m_effects->assignablePotCount(); ++i) {
        const HxAltParamInfo info = m_effects->altParamInfo(i);
        // A pot without a parameter has controller 255 and no maximum.
        if (info.paramIndex < 0 || info.paramController != cc || info.maxValue == 0) {
            continue;
        }
        cc = m_effects->potController(i);
        // With a maxValue of 5, 3 becomes 3 / 5 * 127 = 76.2, cut to 76. applyAssignablePot()
        // turns that back into 6 * 76 >> 7 = 3. A maxValue of 0 was skipped above, so there is no
        // division by zero.
        value = static_cast<int>(std::trunc(static_cast<double>(value) / info.maxValue * 127.0));
        return true;
    }
    return false;
}

// Builds the ring event for a change. It returns false and leaves event untouched when the prefix
// is unknown or the index has no code.
bool HxDeviceFamily12::eventForControl(const HxCtrlValue& change, quint32& event) const
{
    const HxControlMap map = controlMap();
    const int slot = change.index;
    const int raw = change.rawValue();
    auto code = [&](const QVector<quint32>& codes, int value) {
        if (slot < 0 || slot >= codes.size()) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("No control %1 %2, change dropped").arg(change.prefix).arg(slot);
            return false;
        }
        // The mask keeps a large or negative value from running into the bits of the kind.
        event = codes.at(slot) | (static_cast<quint32>(value) & 0xFF);
        return true;
    };
    const QString& prefix = change.prefix;
    if (prefix == QLatin1String("pot")) {
        return code(map.pots, raw);
    }
    if (prefix == QLatin1String("sw")) {
        return code(map.switches, raw);
    }
    if (prefix == QLatin1String("enc")) {
        // Shifts the position by 7 and wraps it into the range of types. The second step is needed
        // because % keeps a negative sign: with 12 types, 5 gives 0, and -8 gives -1, then 11.
        return code(map.encoders,
                    ((raw + 7) % HxEffectTypeCount + HxEffectTypeCount) % HxEffectTypeCount);
    }
    // Both prefixes share one row of codes, so the index alone tells the parameters apart.
    if (prefix == QLatin1String("alt") || prefix == QLatin1String("cmn")) {
        return code(map.altParams, raw);
    }
    if (prefix == QLatin1String("RELAY")) {
        event = HxEventRing::make(relayKind, raw, false);
        return true;
    }
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("Control change not handled: ") +
                                        change.toDebugString();
    return false;
}
