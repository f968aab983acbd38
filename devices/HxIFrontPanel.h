#pragma once

#include "devices/HxCtrlValue.h"
#include "devices/HxDevItemPointer.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>

/// What a device model needs of its pedal's graphical front panel. The front
/// panel lives in a higher layer and implements this; the model never owns it.
class HxIFrontPanel : public QObject
{
    Q_OBJECT

public:
    /// (effect type, parameter slot) of a deep-edit control.
    using Slot = QPair<int, int>;

    explicit HxIFrontPanel(QObject* parent = nullptr);
    ~HxIFrontPanel() override;

    /// family << 16 | product of the pedal the panel shows.
    virtual HxFidPid_t fidPid() const = 0;
    virtual bool isExpanded() const = 0;

    /// The assignable pot (0 or 1) that takes the parameter when an assign
    /// button is armed and the parameter is assignable; -1 otherwise. potIndex
    /// is the pot the parameter sits on now (-1 for none).
    virtual int takeKnobAssignment(int type, int param, int potIndex) = 0;
    /// Whether a heel or toe assignment took the knob's value.
    virtual bool applyKnobToExpAssignment(int knob, int value) = 0;
    virtual void resetKnobAssigner(bool keep) = 0;
    virtual void finishAssignments() = 0;
    virtual HxMidiData expAssignmentData() const = 0;
    virtual void setExpAssignmentValue(int param, int value, bool toe) = 0;
    virtual void loadExpAssignment(const HxMidiData& preset) = 0;

    /// Sets a control from a 7-bit value; false when no control has the name.
    virtual bool setCtrlValueByName(const QString& name, quint32 value) = 0;
    virtual void setEffectType(int type, bool fromGui) = 0;
    /// Whether a deep-edit control stands for the parameter.
    virtual bool hasControl(Slot slot) const = 0;
    /// Sets a deep-edit control to value, one of the parameter's valueCount
    /// values, and moves the P1/P2 markers. The control reports the change
    /// like a user's; the model ignores it while it pushes.
    virtual void setControlValue(Slot slot, int value, int valueCount, bool p1, bool p2) = 0;
    virtual void setPanelDisplay(Slot slot, const QString& text) = 0;
    virtual void setDisp(const QString& text) = 0;
    virtual void setLed(int lamp, int colour, double level) = 0;
    virtual void setLedsOff() = 0;
    virtual void updateHeelToeButtons(int previousMode, int newMode) = 0;
    virtual void toggelExpandedGUI() = 0;
    virtual int deviceTypeToGuiType(int type) const = 0;
    virtual bool isSlotSkipped(int panel, int slot) const = 0;

signals:
    void newControlValue(HxCtrlValue& value);
    void midiDataListDropped(HxMidiDataList_t list, HxDevItem* item);
    void expAssignmentComplete(HxMidiData expUpdate);
};
