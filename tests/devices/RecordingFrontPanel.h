/*
 * Takes the place of the graphical panel between a test and a device model. Calls from the model
 * that change something are mostly kept as text lines, and its questions are answered from public
 * fields that the test fills in beforehand. In the other direction the test calls helpers that
 * emit the panel's signals, which is how a user's action reaches the model. The line lists can be
 * emptied between two steps without losing the state gathered so far.
 */
#pragma once

#include "devices/HxIFrontPanel.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// A front panel that records what the device model asks of it, one line per
// call, and answers as a test sets it up.
class RecordingFrontPanel : public HxIFrontPanel
{
public:
    explicit RecordingFrontPanel(HxFidPid_t key) : m_key(key) {}

    HxFidPid_t fidPid() const override { return m_key; }
    bool isExpanded() const override { return expanded; }

    int takeKnobAssignment(int type, int slot, int value) override
    {
        calls << QStringLiteral("takeKnobAssignment %1 %2 %3").arg(type).arg(slot).arg(value);
        // An armed pot answers one call and then falls back to -1, so a test has to arm it again
        // for each assignment.
        const int pot = armedPot;
        armedPot = -1;
        return pot;
    }
    bool applyKnobToExpAssignment(int knob, int value) override
    {
        // Outside the assignment mode the knob is declined and leaves no line.
        if (!expAssignmentMode) {
            return false;
        }
        calls << QStringLiteral("applyKnobToExpAssignment %1 %2").arg(knob).arg(value);
        return true;
    }
    // Counted instead of written to calls, so that comparisons of the whole call list are not
    // disturbed by it.
    void resetKnobAssigner(bool keep) override { keep ? ++assignerKeeps : ++assignerResets; }
    void finishAssignments() override { calls << QStringLiteral("finishAssignments"); }
    HxMidiData expAssignmentData() const override { return expData; }
    void setExpAssignmentValue(int param, int value, bool toe) override
    {
        calls << QStringLiteral("setExpAssignmentValue %1 %2 %3").arg(param).arg(value).arg(toe);
    }
    void loadExpAssignment(const HxMidiData& preset) override
    {
        calls << QStringLiteral("loadExpAssignment %1").arg(preset.size());
    }

    bool setCtrlValueByName(const QString& name, quint32 value) override
    {
        calls << QStringLiteral("control %1=%2").arg(name).arg(value);
        // The value is stored and recorded even when the name is listed as missing; only the
        // return value tells the model that there is no such control.
        controls[name] = value;
        return !missingControls.contains(name);
    }
    void setEffectType(int type, bool fromGui) override
    {
        calls << QStringLiteral("setEffectType %1 %2").arg(type).arg(fromGui);
        effectType = type;
    }
    bool hasControl(Slot slot) const override { return !missingDeepEdit.contains(slot); }
    void setControlValue(Slot slot, int value, int valueCount, bool p1, bool p2) override
    {
        // The flags print as 0 or 1, so value 3 of 18 at slot 0, 0 without flags reads
        // "setControlValue 0 0 3/18 0 0".
        calls << QStringLiteral("setControlValue %1 %2 %3/%4 %5 %6")
                     .arg(slot.first)
                     .arg(slot.second)
                     .arg(value)
                     .arg(valueCount)
                     .arg(p1)
                     .arg(p2);
        // Stored before the echo, because a directly connected receiver runs inside the emit and
        // may call back into this panel.
        deepEdit[slot] = value;
        if (echoDeepEdit) {
            // Some panels report a control the model moved as if the user had.
            HxCtrlValue echo;
            // A slot is a pair of panel and index, whereas the control name has the index first:
            // slot {0, 5} is echoed as "alt_5_0".
            echo.setFromParam(QStringLiteral("alt"), slot.second, value, 0, quint32(valueCount),
                              slot.first);
            emit newControlValue(echo);
        }
    }
    void setPanelDisplay(Slot slot, const QString& text) override
    {
        calls << QStringLiteral("panelDisplay %1 %2 %3").arg(slot.first).arg(slot.second).arg(text);
    }
    void setDisp(const QString& text) override
    {
        calls << QStringLiteral("disp %1").arg(text);
        display << text;
    }
    void setLed(int lamp, int colour, double level) override
    {
        calls << QStringLiteral("led %1 %2 %3").arg(lamp).arg(colour).arg(level);
    }
    void setLedsOff() override { calls << QStringLiteral("ledsOff"); }
    void updateHeelToeButtons(int previousMode, int newMode) override
    {
        calls << QStringLiteral("heelToe %1 %2").arg(previousMode).arg(newMode);
    }
    void toggelExpandedGUI() override
    {
        calls << QStringLiteral("toggleExpanded");
        // Flips the state that isExpanded reports, so a second call folds the panel again.
        expanded = !expanded;
    }
    int deviceTypeToGuiType(int type) const override { return type; }
    bool isSlotSkipped(int panel, int slot) const override
    {
        return skippedSlots.contains({panel, slot});
    }

    /// Sends a change as the graphical panel does when the user moves a control.
    void change(HxCtrlValue value) { emit newControlValue(value); }
    void turn(const QString& name, double fraction, quint32 min, quint32 max)
    {
        HxCtrlValue value;
        value.setFromName(name, fraction, min, max);
        // Product 1 keeps the pot index of -1 that setFromName leaves. On the others pot_4 and
        // pot_6 are assignable pots 0 and 1: turning pot_6 by 0.5 in 0..127 gives raw value 63
        // with potIndex 1 and isP2 set.
        if (m_key != makeFidPid(0x12, 1)) {
            value.potIndex = name == QLatin1String("pot_4")   ? 0
                             : name == QLatin1String("pot_6") ? 1
                                                              : -1;
            value.isP1 = value.potIndex == 0;
            value.isP2 = value.potIndex == 1;
        }
        change(value);
    }
    void dropData(const HxMidiDataList_t& list) { emit midiDataListDropped(list, nullptr); }
    void completeExpAssignment(const HxMidiData& data) { emit expAssignmentComplete(data); }

    void clear()
    {
        calls.clear();
        display.clear();
    }
    // Matches a complete line, not a part of one.
    bool called(const QString& line) const { return calls.contains(line); }

    QStringList calls;
    QStringList display;
    QMap<QString, quint32> controls;
    QMap<Slot, int> deepEdit;
    QSet<Slot> missingDeepEdit;
    int effectType = -1;
    int assignerResets = 0;
    int assignerKeeps = 0;

    // Answers.
    int armedPot = -1;
    bool expAssignmentMode = false;
    bool expanded = false;
    bool echoDeepEdit = false;
    HxMidiData expData;
    QSet<Slot> skippedSlots;
    QSet<QString> missingControls;

private:
    HxFidPid_t m_key;
};
