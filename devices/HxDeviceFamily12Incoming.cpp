/*
 * Reads MIDI from the pedal and turns it into ring events, signals or direct changes to the model
 * and panel. midiIn() drops a repeat of the previous message, lets deviceMidiIn() sort the rest,
 * and then runs the event ring, so the knob, switch and encoder changes queued on the way take
 * effect before it returns. Short messages are matched on the channel in m_channel, longer ones by
 * their pattern. Numbers from the pedal are checked against the preset, pot and parameter counts
 * before they select anything.
 */
#include "devices/HxDeviceFamily12.h"

// Pedal messages: what the pedal sends becomes events and panel changes.

#include "devices/HxFam12Codes.h"
#include "devices/HxFam12GlobalParams.h"
#include "devices/HxIFrontPanel.h"
#include "midilib/HxLogCategories.h"

using namespace hxfam12;

void HxDeviceFamily12::midiIn(HxMidiData md)
{
    // Two equal messages in a row act once; the same message counts again after a different one
    // has come between them.
    if (md.bytes() == m_lastMidiIn.bytes()) {
        return;
    }
    deviceMidiIn(md.bytes());
    processEvents();
    m_lastMidiIn = md;
}

void HxDeviceFamily12::deviceMidiIn(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return;
    }
    const HxMidiData md(bytes);
    const int ch = m_channel & 0x0F;
    const int status = md.at(0);
    // Up to three bytes can only be a channel message here. On channel 2 a program change starts
    // with C2 and a controller with B2; other channels are ignored.
    if (md.size() <= 3) {
        if (md.size() == 2 && status == (0xC0 | ch)) {
            programChangeIn(md.at(1) & 0x7F);
        } else if (md.size() == 3 && status == (0xB0 | ch)) {
            const int cc = md.at(1) & 0x7F;
            if (cc == allNotesOffCc) {
                if (!hasFeature(5)) {
                    requestEditBuffer();
                }
            } else {
                handleControlChange(cc, md.at(2));
            }
        } else if (md.size() == 3 && (status == (0x90 | ch) || status == (0x80 | ch))) {
            MIDI_note(status & 0xF0, md.at(1), md.at(2));
        }
        return;
    }

    const HxPresetDescription& desc = connection().presetDescription();
    HxIFrontPanel* panel = frontPanel();
    // The patterns are tried in this order and the first match wins; what none of them claims goes
    // to handleDeviceSysex().
    if (md.matches("F0 00 01 55 14 0201")) {
        // Heel or toe byte of one parameter, forwarded by the device worker.
        if (md.size() < 11) {
            qCWarning(hxlib_errors) << "Expression assignment report too short, ignored";
            return;
        }
        const int param = md.get14(7, -1);
        constexpr int assignmentCount = 16;
        if (param < 0 || param >= assignmentCount) {
            qCWarning(hxlib_errors) << "Expression assignment of parameter" << param << "refused";
            return;
        }
        if (panel && m_preset) {
            panel->setExpAssignmentValue(param, md.at(9), md.at(10) != 0);
            // The panel merges the single byte into its assignment data, and the preset then takes
            // over the whole block.
            m_preset->setExpAssignmentBlock(panel->expAssignmentData().bytes());
            emit editBufferChanged(true);
        }
    } else if (md.matches("F0 00 01 55 12 .. 6C F7")) {
        requestGlobals();
    } else if (md.matches("F0 00 01 55 12 .. 6B .. 00")) {
        if (HxFam12GlobalParams* globals = globalParams()) {
            globals->setGlobalsDump(md);
        }
    } else if (md.matches("F0 00 01 55 14 0202")) {
        // Edit-buffer changes reach the editor, not the model.
    } else if (md.matches("F0 00 01 55 12 .. 61 .. F7")) {
        if (panel && md.size() > 7) {
            // All lights go out first, so the preset light is lit again only when byte 7 is 0.
            panel->setLedsOff();
            setPresetLed(md.at(7) == 0);
        }
    } else if (md.matches(desc.displayModePattern, true) && md.size() > 7) {
        displayModeNotice(md.at(7));
    } else if (md.matches("F0 00 01 55 12 .. 36 .. .. F7")) {
        savedToLocation(md);
    } else if (md.matches(desc.timeMessagePattern, true)) {
        handleTimeMessage(bytes);
    } else {
        handleDeviceSysex(bytes);
    }
}

// Combines the stored bank with the program number and splits the result by the model's own bank
// size. Bank 1 and program 10 give preset 138; with 4 presets per bank that is bank 34, position
// 2.
void HxDeviceFamily12::programChangeIn(int program)
{
    const HxPresetDescription& desc = connection().presetDescription();
    const int n = 128 * m_bank + program;
    qCDebug(hxlib_dbg) << "PROGRAM CHANGE to preset" << n;
    // The bank comes from the pedal as well: a number past the preset table
    // would select a row that does not exist.
    if (m_bank == 255 || n >= desc.presetCount || desc.presetsPerBank <= 0) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Program change refused: preset %1 outside the %2 presets of %3")
                   .arg(n)
                   .arg(desc.presetCount)
                   .arg(desc.productName);
        return;
    }
    emit programChange(n / desc.presetsPerBank, n % desc.presetsPerBank, n);
}

// Takes over the pedal's display mode. Modes 0 and 1 also switch between time and name; other
// modes leave that choice as it was.
void HxDeviceFamily12::displayModeNotice(int mode)
{
    // The old mode is needed twice below, and showDefaultDisplay() reads the new one from the
    // member.
    const int previous = m_pedalDisplayMode;
    m_pedalDisplayMode = mode;
    if (mode == 1) {
        m_nameDisplay = true;
        emit setNameDisplayMode(true);
    } else if (mode == 0) {
        m_nameDisplay = false;
        emit setNameDisplayMode(false);
    }
    if (showDefaultDisplay()) {
        qCDebug(hxlib_verbose) << "Display mode" << mode;
        if (HxIFrontPanel* panel = frontPanel()) {
            panel->updateHeelToeButtons(previous, mode);
        }
    }
    // Going from setting heel or toe to mode 3 ends that step, and the user interface is told so.
    if ((previous == heelSetMode || previous == toeSetMode) && mode == 3) {
        emit uiMsg(2, 0);
    }
}

// The pedal reports only where it saved, not what, so the preset is taken from the edit buffer
// held here.
void HxDeviceFamily12::savedToLocation(const HxMidiData& md)
{
    const HxPresetDescription& desc = connection().presetDescription();
    const int n = md.get14(7, -1);
    if (n < 0) {
        return;
    }
    if (n >= desc.presetCount) {
        qCWarning(hxlib_errors) << "Saved-to notice for preset" << n << "refused";
        return;
    }
    const HxMidiData edit = m_preset ? m_preset->presetSysex() : HxMidiData();
    if (edit.isEmpty()) {
        qCDebug(hxlib_dbg) << "Saved-to notice without an edit buffer ignored";
        return;
    }
    const int m = edit.get14(static_cast<int>(desc.numberOffset), -1);
    // Saved in its own place, the preset merely stops being marked as changed. Otherwise a copy
    // with the new number goes to the preset table.
    if (n == m) {
        emit editBufferChanged(false);
        return;
    }
    emit savePresetInTable(QStringLiteral("Saved %1 to new location %2")
                               .arg(desc.locationName(m), desc.locationName(n)),
                           desc.withPresetNumber(edit, n));
}

// Sends a controller either to the model's table or to the effect parameters, after mapAltCc() has
// had a chance to rewrite it.
void HxDeviceFamily12::handleControlChange(int cc, int value)
{
    value &= 0x7F;
    if (cc == editBufferCc) {
        requestEditBuffer();
    }
    // A parameter that sits on a pot is handled as a movement of that pot: cc and value are
    // changed in place to the pot's. Without a match both stay as received.
    mapAltCc(cc, value);
    if (!isAltParamCc(cc)) {
        handleCc(cc, value);
    } else if (!handleAltCc(typeIndex(), cc, value)) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Alt param controller not handled: %1 %2 %3")
                   .arg(m_effectType)
                   .arg(cc)
                   .arg(value);
    }
}

// Looks for the parameter of this type that listens to cc, stores the value and shows it. False
// means none matched or the value was above the parameter's max.
bool HxDeviceFamily12::handleAltCc(int type, int cc, int value)
{
    if (!m_effects || !m_preset) {
        return false;
    }
    for (int i = 0; i <= m_effects->lastParamIndex(type); ++i) {
        const ParamDesc* desc = m_effects->paramDesc(type, i);
        if (!desc) {
            qCWarning(hxlib_errors) << "Effect param null for " << type << " and param " << i;
            continue;
        }
        if (static_cast<int>(desc->controller) == cc && value >= 0 &&
            static_cast<unsigned>(value) <= desc->max) {
            // The panel may report its old position again after this, and that must not be taken
            // for a repeat. m_currentParam is set before updateDisplay(), which draws that
            // parameter.
            forgetLastChange();
            m_currentParam = i;
            setParamValue(type, i, value);
            refreshParamControl(type, i, true);
            m_displayMode = valueMode;
            updateDisplay();
            return true;
        }
    }
    qCWarning(hxlib_errors).noquote() << QStringLiteral("Alt CC#%1 was not found ").arg(cc);
    return false;
}

void HxDeviceFamily12::handleCc(int cc, int value)
{
    handleCcFromTable(cc, value);
}

// Knobs, switches and the encoder become events marked as coming from the pedal, which midiIn()
// then processes. A controller without a row is ignored.
void HxDeviceFamily12::handleCcFromTable(int cc, int value)
{
    const HxCcRow* row = m_table.ccRow(cc);
    if (!row) {
        return;
    }
    switch (row->action) {
    case HxCcRow::Bank:
        // The bank only takes effect with the next program change; a value above bankMax keeps the
        // old bank.
        if (value <= m_table.bankMax) {
            m_bank = static_cast<quint8>(value);
        }
        break;
    case HxCcRow::Knob:
        pushEvent(HxEventRing::make(row->target, value, true));
        break;
    case HxCcRow::Encoder:
        pushEvent(HxEventRing::make(
            encoderKind, m_table.clampsEncoder ? std::min(value, HxEffectTypeCount - 1) : value,
            true));
        break;
    case HxCcRow::Switch:
        // Positions 64 to 127 count as on, 0 to 63 as off.
        pushEvent(HxEventRing::make(row->target, value >= 64 ? 1 : 0, true));
        break;
    }
}

// Stores a time sent by the pedal in the preset and shows it. Models without feature 2, and times
// that match the last one shown, are ignored.
void HxDeviceFamily12::handleTimeMessage(const QByteArray& bytes)
{
    if (!hasFeature(2) || !m_preset) {
        return;
    }
    const HxMidiData md(bytes);
    float value = 0.0f;
    if (hasFeature(3)) {
        value = connection().presetDescription().timeValue(md);
    } else {
        if (md.size() < 12) {
            return;
        }
        // Five bytes of 7 bits each, highest first: 00 00 00 03 74 gives 3 * 128 + 116 = 500.
        quint32 whole = 0;
        for (int i = 7; i < 12; ++i) {
            whole = (whole << 7) | (md.at(i) & 0x7Fu);
        }
        value = static_cast<float>(whole);
    }
    if (!timeDiffers(value, m_lastTime)) {
        return;
    }
    // Copied before the change so that the log can list the bytes that differ.
    const HxMidiData before = m_preset->presetSysex();
    // A refused time changed nothing, so there is nothing to report or show.
    if (!m_preset->setTimeValue(value)) {
        return;
    }
    m_lastTime = value;
    const HxMidiData after = m_preset->presetSysex();
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("PRESET DIFF: ") +
                                        before.compare(after).join(QLatin1Char(' '));
    emit editBufferChanged(true);
    // force is needed because m_lastTime already holds this value, and showTime() would otherwise
    // skip it as a repeat.
    showTime(value, true);
}

// The pedal has put another parameter on a pot, so the preset and the table's knob data follow.
// Nothing is sent back.
void HxDeviceFamily12::remapParamPot(const QByteArray& bytes)
{
    const HxMidiData md(bytes);
    if (!md.matches("F0 00 01 55 12 .. 6D .. .. F7") || md.size() < 10 || !m_preset || !m_effects) {
        return;
    }
    // The parameter comes before the pot here, while the 6E message built in sendAltParam()
    // carries the pot first.
    const int param = md.at(7);
    const int pot = md.at(8);
    if (pot >= m_preset->assignablePotCount() || !isEffectTypeValid() ||
        param > m_effects->lastParamIndex(typeIndex())) {
        qCWarning(hxlib_errors) << "Pot remap refused: parameter" << param << "pot" << pot;
        return;
    }
    const int old = m_preset->potParam(pot);
    m_preset->setPotParam(pot, param);
    m_effects->updateKnobs(*m_preset, false);
    qCDebug(hxlib_dbg).noquote()
        << QStringLiteral("Remapping param pot: %1 %2").arg(pot).arg(param);
    // If the display was on the pot's old parameter, it moves along to the new one.
    if (old == m_currentParam) {
        m_currentParam = param;
    }
}

// Sets which parameter a pot starts with for the current type, in the table only and not in the
// preset.
void HxDeviceFamily12::setPotAssignment(int pot, int param)
{
    const int type = typeIndex();
    // Past the type's own parameters a pot falls back to the first one.
    const int value =
        param > m_effects->lastParamIndex(type) - m_effects->fixedTailCount() ? 0 : param;
    if (!m_effects->setPotDefault(type, pot, value)) {
        qCWarning(hxlib_errors) << "No pot" << pot << "to assign";
    }
}
