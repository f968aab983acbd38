/*
 * Declares the controller that stands between a pedal window's items and the device model. The
 * HxIFrontPanel overrides take the model's calls, the public slots take the controls' notices, and
 * both work on the same helper members and the same type, tab and expansion state. The small index
 * functions translate between encoder frames, overlay frames, panel slots and parameter numbers
 * without changing anything. setup() has to follow construction, because the constructor binds no
 * items.
 */
#pragma once

#include "devices/HxIFrontPanel.h"
#include "devices/HxPresetDescription.h"
#include "panel/HxDeepEditTables.h"
#include "panel/HxDevGUIInfo.h"
#include "panel/HxDispItem.h"
#include "panel/HxEffectPanelMap.h"
#include "panel/HxExpAssignmentMgr.h"
#include "panel/HxFootswitchLamps.h"
#include "panel/HxFrontPanelItems.h"
#include "panel/HxKnobAssigner.h"
#include "panel/HxPanelDisplay.h"
#include "panel/HxPanelSlots.h"
#include "panel/HxParamMarkerSet.h"
#include "panel/HxShadeItem.h"

#include <QGraphicsLayoutItem>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <initializer_list>

class HxDevItem;
class HxDispItem;
class HxEncoderItem;
class HxLedItem;
class HxParamMarker;
class HxStripItem;
class QKeyEvent;

// The controller behind one pedal's front panel: binds the panel's scene
// items, turns every user change into one HxCtrlValue for the device model
// and shows what the model reports back. Knows nothing of the protocol; what
// differs between the pedals is the descriptor and the four hooks below.
// Its items belong to the scene and are held here through guarded pointers:
// the slot arithmetic, the front controls, the deep-edit tables, the
// parameter markers and the character display are each a class of their own.
class HxMultiDev : public HxIFrontPanel, public QGraphicsLayoutItem
{
    Q_OBJECT

public:
    HxMultiDev(const HxDevGUIInfo& descriptor, HxDevItem* window, HxEffectPanelMap panels,
               QObject* parent = nullptr);
    ~HxMultiDev() override;

    // Per-pedal hooks.
    virtual int effectTypeCount() const { return m_descriptor.typeCount; }
    // The base class returns the slot unchanged; an override can move slots within a panel.
    virtual int remapSlot(int panel, int slot) const;
    virtual QString slotLabel(int panel, int slot, const char* text) const;
    bool isSlotSkipped(int panel, int slot) const override;

    // Call it once the window holds its items, since it binds the children it finds at that
    // moment.
    void setup();

    const HxDevGUIInfo& descriptor() const { return m_descriptor; }
    // Null if no window was given or once the scene has deleted it.
    HxDevItem* window() const { return m_window; }
    HxFidPid_t fidPid() const override { return m_descriptor.fidPid; }
    bool isExpanded() const override { return m_expanded; }
    bool isCommonTab() const { return m_commonTab; }
    int currentType() const { return m_currentType; }
    // -1 when there is no panel for the chosen number. A collapsed front panel still reports the
    // panel that opens with it.
    int getVisiblePanelId() const;
    QString description() const { return m_description; }

    const HxPanelSlots& slotArithmetic() const { return m_slots; }
    bool isCommonPanel(int type) const { return m_slots.isCommonPanel(type); }
    bool skipThisSlot(int slot) const { return m_slots.isSkipped(slot); }
    int makeSkipAdjustForCommonSlotsIdx(int slot) const { return m_slots.skippedBefore(slot); }
    int cmnSlotToParamNumber(int panelSlot) const { return m_slots.paramOfCommonSlot(panelSlot); }
    int commonSlotOf(int type, int param) const;
    // Takes a parameter number, not a common slot: with 5 own controls, 7 asks for the skipped
    // slots before common slot 2.
    int makeSkipAdjustAnySlot(int panel, int slot) const
    {
        return m_slots.skippedBefore(commonSlotOf(panel, slot));
    }
    // Encoder frames and overlay frames have separate mappings to types, so an index of one must
    // not be passed to the other.
    int encoderToType(int encoderIndex) const { return m_slots.typeOfEncoderFrame(encoderIndex); }
    int overlayToType(int overlayIndex) const { return m_slots.typeOfOverlayFrame(overlayIndex); }
    int fc(int type, int slot) const;
    bool isAssignable(int type, int param) const;
    // Device and panel number the types alike unless a pedal overrides this.
    int deviceTypeToGuiType(int type) const override { return type; }

    // The bound items, for the scene manager and tests; null once gone.
    HxStripItem* knob(int index) const { return m_items.knob(index); }
    HxLedItem* lamp(int index) const { return m_items.lamp(index); }
    HxStripItem* assignButton(int index) const { return m_items.assignButton(index); }
    HxEncoderItem* encoder() const { return m_items.encoder(); }
    HxDispItem* display() const { return m_items.display(); }
    HxStripItem* typeOverlay() const { return m_items.overlay(); }
    HxStripItem* valueButton() const { return m_items.valueButton(); }
    HxStripItem* tabsSwitch() const { return m_items.tabs(); }
    HxStripItem* heelButton() const { return m_deepEdit.heelButton(); }
    HxStripItem* toeButton() const { return m_deepEdit.toeButton(); }
    HxStripItem* deepEditControl(Slot slot) const { return m_deepEdit.control(slot); }
    HxDispItem* deepEditDisplay(Slot slot) const { return m_deepEdit.display(slot); }
    HxParamMarker* shownMarker(int pot) const { return m_markers.shown(pot); }
    HxEffectPanel* effectPanel(int type) const;
    const HxKnobAssigner& knobAssigner() const { return m_knobAssigner; }
    const HxExpAssignmentMgr& expAssignment() const { return m_expAssignment; }
    bool hasReadingShade() const { return m_shade.get() != nullptr; }
    /// The device model is setting a control: what the control notifies
    /// meanwhile is not the user's input.
    bool isApplyingModelValue() const { return m_modelPushes > 0; }

    // Front-panel interface of the device model.
    int takeKnobAssignment(int type, int param, int potIndex) override;
    bool applyKnobToExpAssignment(int index, int value) override;
    // With keep set, the call does nothing and an armed knob stays armed.
    void resetKnobAssigner(bool keep) override;
    void finishAssignments() override;
    HxMidiData expAssignmentData() const override { return m_expAssignment.data(); }
    void setExpAssignmentValue(int index, int value, bool toe) override;
    void loadExpAssignment(const HxMidiData& preset) override;
    // False when no knob or lamp was registered under the name.
    bool setCtrlValueByName(const QString& name, quint32 value) override;
    // fromGui goes into the log and does not change what is shown.
    void setEffectType(int type, bool fromGui) override;
    bool hasControl(Slot slot) const override;
    // The slot pairs the effect type with the parameter number. p1 and p2 tell which pot markers
    // move to the control; with both false the markers stay.
    void setControlValue(Slot slot, int value, int valueCount, bool p1, bool p2) override;
    void setPanelDisplay(Slot slot, const QString& text) override;
    void setDisp(const QString& text) override;
    void setLed(int led, int colour, double value) override;
    void setLedsOff() override;
    void updateHeelToeButtons(int previousMode, int newMode) override;
    void toggelExpandedGUI() override;

    // Takes Latin-1 text and passes it through slotLabel(). The QString overload converts and then
    // calls this one.
    void setPanelDisplay(Slot slot, const char* text);
    // The character display.
    void setDisp(const char* text) { m_display.show(text); }
    void setDisp(int value) { m_display.show(value); }
    void setDisp(float value, int precision) { m_display.show(value, precision); }
    void setDisp(std::initializer_list<uint32_t> glyphs) { m_display.showGlyphs(glyphs); }
    void setDispWithIdx(uint32_t cell, uint32_t glyph) { m_display.setCell(cell, glyph); }
    void setDispProgress(HxProgressDisplayType type, uint32_t cell, double value)
    {
        m_display.setProgress(type, cell, value);
    }
    void clearDisp() { m_display.clear(); }
    void saveDisplay() { m_display.save(); }
    void restoreDisplay() { m_display.restore(); }
    // 0 when the lamp pulses; the lamp index back when there is no such lamp.
    int pulseLed(int led, int colour, uint32_t ms) { return m_lamps.pulse(led, colour, ms); }

    // QGraphicsLayoutItem
    void setGeometry(const QRectF& rect) override;

public slots:
    // Receives the front controls together with the heel and toe buttons and tells them apart by
    // name or by item.
    void changeHandler(double value, QString ctrlName, QGraphicsItem* item, bool diffFromLast);
    void deepEditCtrlChangeHandler(double value, QString ctrlName, QGraphicsItem* item,
                                   bool diffFromLast);
    void handleAssignmentButton(double value, int knobIndex);
    void resetAssBtns(int knobIndex);
    void selectAndFocus();
    void on_keyPress(QKeyEvent* event);
    void on_devItemStatMessage(QString message);
    void clearFocusBlock();
    void showEffectPanel(int type);
    void showParamMarkers();
    void hideParamMarkers();
    // Keeps the description here and hands it to the expression assignment as well.
    void setPresetDescription(const HxPresetDescription& description);
    void setDescription(const QString& text) { m_description = text; }
    void fadeIn();
    /// The shade takes every input to the panel while a transfer runs; text names it.
    void setReadingShadeHidden(bool hidden,
                               const QString& text = QStringLiteral("READING PRESETS..."));
    void resetExpAssignment() {}

signals:
    void closeMe(HxDevItem*);
    // Sent for a notice that brings no new value, provided the user and not the model caused it.
    void activateMe(HxDevItem*);
    void newKeyPress(QKeyEvent*);
    void tapDown();
    // Sent at the end of the toggle, when items, lamps and window shape are already in the new
    // state.
    void panelExpansionChanged(HxDevItem*, bool);
    void requestMaximize(HxDevItem*);
    void itemHasMoved(HxDevItem*, QPointF);
    void statMessage(QString msg);

protected:
    // Based on the window's rectangle in the scene; without a window the minimum and preferred
    // sizes are invalid.
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

private:
    void bindControls();
    void registerHandlers();
    void initialControlStates();
    void connectControls();
    // Works out frame and panel from the tab and the current type, and skips the switch if the
    // overlay is already there, unless forced.
    void updateEffectDisplay(bool force);
    void setOverlayFrame(int frame, int panel);
    void updateParamMarkers(int type, int slot, bool p1, bool p2);
    void setHeelToe(bool heel, double value);
    void startFocusBlock();
    HxCtrlValue controlValueFromItem(QGraphicsItem* item) const;
    void knobHandler(int index, quint32 value);
    void lampHandler(int index, quint32 value);

    // Members are built in the order written here: m_lamps is given m_items and m_deepEdit is
    // given m_slots, so those two must stay ahead of them.
    HxDevGUIInfo m_descriptor;
    HxPanelSlots m_slots;
    QPointer<HxDevItem> m_window;
    // The constructor swaps a null map for an empty one, so it can be dereferenced.
    HxEffectPanelMap m_panels;
    HxFrontPanelItems m_items;
    HxFootswitchLamps m_lamps;
    HxDeepEditTables m_deepEdit;
    HxParamMarkerSet m_markers;
    HxPanelDisplay m_display;
    // Filled by registerHandlers() and keyed by the name in the item's data(2).
    QMap<QString, std::function<void(quint32)>> m_handlers;

    // setup() replaces both starting values by 0. Later the two types are set together, by an
    // encoder turn or by setEffectType().
    int m_currentType = 999;
    int m_displayedType = 999;
    int m_visiblePanel = -1;
    bool m_commonTab = false;
    bool m_expanded = false;
    bool m_encoderPushed = false;
    // Stays true until the value button is first pressed, so that this press refreshes the effect
    // display.
    bool m_forceEffectDisplay = true;
    QTimer m_focusBlockTimer;
    // Number of ModelPush objects alive; above 0 the model is setting a control.
    int m_modelPushes = 0;

    HxPresetDescription m_presetDescription;
    QString m_description;
    HxExpAssignmentMgr m_expAssignment;
    HxKnobAssigner m_knobAssigner;
    HxShadeItem::Guard m_shade; // child of the window item
    // Starts as hidden, so a request to hide a shade that was not shown changes nothing.
    bool m_shadeHidden = true;
};
