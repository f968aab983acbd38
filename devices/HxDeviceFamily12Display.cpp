/*
 * Decides what the emulated display shows and lets software timers move it on. updateDisplay()
 * draws whatever m_displayMode names, so callers set that mode, and m_currentParam for a
 * parameter, before they call it. One m_displayTimer clocks the timers kept in m_timers;
 * displayTick() pushes the events they yield into the ring, and displayMessageEvent() acts on them
 * when they come out. A moved pot thus shows its parameter's name, then the value, then the
 * default display. m_lastTime holds the last time shown, or -1 once other text has replaced it.
 */
#include "devices/HxDeviceFamily12.h"

// The emulated display and its software timers.

#include "devices/HxDisplayText.h"
#include "devices/HxFam12Codes.h"
#include "devices/HxIFrontPanel.h"
#include "midilib/HxLogCategories.h"

using namespace hxfam12;

void HxDeviceFamily12::setPresetLed(bool on)
{
    HxIFrontPanel* panel = frontPanel();
    if (panel && m_presetLed != -1) {
        panel->setLed(m_presetLed, 8, on ? 0.5 : 0.0);
    }
}

void HxDeviceFamily12::showPresetName()
{
    m_lastTime = -1.0f;
    HxIFrontPanel* panel = frontPanel();
    if (!panel || !m_preset) {
        return;
    }
    panel->setDisp(connection().presetDescription().presetName(m_preset->presetSysex()));
}

// A repeated time is skipped unless force is set. The time is remembered here only when it is
// really drawn, so a call made while there is no panel does not suppress a later one.
void HxDeviceFamily12::showTime(float value, bool force)
{
    HxIFrontPanel* panel = frontPanel();
    if (!panel || panel->fidPid() == 0) {
        return;
    }
    if (!force && !timeDiffers(value, m_lastTime)) {
        return;
    }
    m_lastTime = value;
    panel->setDisp(m_timeAsTempo ? bpmText(value) : timeText(value));
}

QString HxDeviceFamily12::timeText(float value) const
{
    return millisecondsText(value);
}

// True means the pedal's display mode is one handled here; displayModeNotice() updates the heel
// and toe buttons only then.
bool HxDeviceFamily12::showDefaultDisplay()
{
    switch (m_pedalDisplayMode) {
    case 0:
    case 1:
        showNameOrTime(false);
        return true;
    case 2:
    case 3:
    case 4:
        if (HxIFrontPanel* panel = frontPanel()) {
            // The call toggles, so on a panel that is already expanded it would close it.
            if (!panel->isExpanded()) {
                panel->toggelExpandedGUI();
            }
        }
        return true;
    default:
        return false;
    }
}

void HxDeviceFamily12::updateDisplay()
{
    stopDisplayTimer(HxDisplayTimers::Scroll);
    HxIFrontPanel* panel = frontPanel();
    const int type = typeIndex();
    const ParamDesc* desc = nullptr;
    // These three modes read a parameter. Without a valid type, a table and a description the
    // display stays as it is; past this block desc is non-null for them.
    if (m_displayMode == valueMode || m_displayMode == paramNameMode ||
        m_displayMode == paramValueMode) {
        if (!isEffectTypeValid() || !m_effects) {
            return;
        }
        desc = m_effects->paramDesc(type, m_currentParam);
        if (!desc) {
            return;
        }
    }
    switch (m_displayMode) {
    case timeMode:
        showTime(timeValue(), false);
        break;
    case nameMode:
    case initialDisplayMode:
        showPresetName();
        break;
    case valueMode:
        if (panel) {
            panel->setDisp(desc->valueText(m_effects->value(type, m_currentParam)));
        }
        m_lastTime = -1.0f;
        qCDebug(hxlib_verbose) << "PARAM_VALUE_DISP";
        break;
    case paramNameMode:
        if (panel) {
            panel->setDisp(desc->displayName());
        }
        m_lastTime = -1.0f;
        break;
    case paramValueMode: {
        // Each redraw of the value starts this timer again; the valueShownKind event stops it and
        // brings back the default mode.
        startDisplayTimer(HxDisplayTimers::PotParamValDisp);
        const int value = m_effects->value(type, m_currentParam);
        // max is the largest valid value: with max 5, 5 is drawn, while 6 is logged with a dump
        // and leaves the old text up.
        if (value < 0 || static_cast<unsigned>(value) > desc->max) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("value for currentParam OutOfRange currentParam:%1 val:%2 "
                                  "effectType:%3 Dump:\n")
                           .arg(m_currentParam)
                           .arg(value)
                           .arg(type) +
                       m_effects->dumpText(type, false).join(QLatin1Char('\n'));
            break;
        }
        if (panel) {
            panel->setDisp(desc->valueText(value));
        }
        m_lastTime = -1.0f;
        break;
    }
    default:
        break;
    }
}

void HxDeviceFamily12::startDisplayTimer(int index)
{
    qCDebug(hxlib_verbose).noquote()
        << QStringLiteral("Display Timer %1 Starting").arg(HxDisplayTimers::name(index));
    if (!m_timers.start(index)) {
        qCWarning(hxlib_errors) << "No display timer" << index;
        return;
    }
    // One clock serves all software timers, so it is started only when idle.
    if (!m_displayTimer.isActive()) {
        qCDebug(hxlib_dbg) << "Display Timer Start";
        m_displayTimer.start();
    }
}

void HxDeviceFamily12::stopDisplayTimer(int index)
{
    m_timers.stop(index);
}

void HxDeviceFamily12::displayTick()
{
    const QVector<quint32> events = m_timers.tick();
    if (!m_timers.anyRunning()) {
        m_displayTimer.stop();
        return;
    }
    // Each event is handled before the next one is pushed, unless no effect type is known yet;
    // then they wait in the ring.
    for (quint32 event : events) {
        pushEvent(event);
        processEvents();
    }
}

void HxDeviceFamily12::displayMessageEvent(int kind)
{
    switch (kind) {
    case relayKind:
        qCDebug(hxlib_dbg) << "RELAY_MSG";
        break;
    case scrollKind:
        qCDebug(hxlib_dbg) << "F12NAME_SCROLL_MSG";
        stopDisplayTimer(HxDisplayTimers::Scroll);
        qCDebug(hxlib_verbose) << "NAME_SCROLL_MSG";
        break;
    // Second step after a pot has moved: in paramValueMode updateDisplay() draws the value and
    // starts the timer for the third.
    case nameShownKind:
        stopDisplayTimer(HxDisplayTimers::PotParamDisp);
        m_displayMode = paramValueMode;
        updateDisplay();
        break;
    case valueShownKind:
        stopDisplayTimer(HxDisplayTimers::PotParamValDisp);
        stopDisplayTimer(HxDisplayTimers::PotParamDisp);
        m_displayMode = m_defaultDisplayMode;
        updateDisplay();
        break;
    case presetFinishKind:
        qCDebug(hxlib_dbg) << "PRESET_FINISH_MSG";
        stopDisplayTimer(HxDisplayTimers::PresetFinish);
        break;
    case tapKind:
        qCDebug(hxlib_dbg) << "TAP_MSG";
        break;
    default:
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("UNKNOWN %1")
                   .arg(static_cast<quint32>(kind) << 24, 8, 16, QLatin1Char('0'));
        break;
    }
}
