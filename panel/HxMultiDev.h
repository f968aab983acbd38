#pragma once

#include "devices/HxIFrontPanel.h"
#include "devices/HxPresetDescription.h"
#include "panel/HxDevGUIInfo.h"
#include "panel/HxDispItem.h"
#include "panel/HxEffectPanelMap.h"
#include "panel/HxExpAssignmentMgr.h"
#include "panel/HxKnobAssigner.h"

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
class HxShadeItem;
class HxStripItem;
class QKeyEvent;

// The controller behind one pedal's front panel: binds the panel's scene
// items, turns every user change into one HxCtrlValue for the device model
// and shows what the model reports back. Knows nothing of the protocol; what
// differs between the pedals is the descriptor and the four hooks below.
class HxMultiDev : public HxIFrontPanel, public QGraphicsLayoutItem
{
    Q_OBJECT

public:
    HxMultiDev(const HxDevGUIInfo& descriptor, HxDevItem* window, HxEffectPanelMap panels,
               QObject* parent = nullptr);
    ~HxMultiDev() override;

    // Per-pedal hooks.
    virtual int effectTypeCount() const { return descriptor_.typeCount; }
    virtual int remapSlot(int panel, int slot) const;
    virtual QString slotLabel(int panel, int slot, const char* text) const;
    bool isSlotSkipped(int panel, int slot) const override;

    void setup();

    const HxDevGUIInfo& descriptor() const { return descriptor_; }
    HxDevItem* window() const { return window_; }
    HxFidPid_t fidPid() const override { return descriptor_.fidPid; }
    bool isExpanded() const override { return expanded_; }
    bool isCommonTab() const { return commonTab_; }
    int currentType() const { return currentType_; }
    int getVisiblePanelId() const;
    QString description() const { return description_; }

    bool isCommonPanel(int type) const { return type == descriptor_.typeCount; }
    bool skipThisSlot(int slot) const;
    int makeSkipAdjustForCommonSlotsIdx(int slot) const;
    int cmnSlotToParamNumber(int panelSlot) const;
    int commonSlotOf(int type, int param) const;
    int makeSkipAdjustAnySlot(int panel, int slot) const;
    int encoderToType(int encoderIndex) const;
    int overlayToType(int overlayIndex) const;
    int fc(int type, int slot) const;
    bool isAssignable(int type, int param) const;
    int deviceTypeToGuiType(int type) const override { return type; }

    // The bound items, for the scene manager and tests.
    HxStripItem* knob(int index) const;
    HxLedItem* lamp(int index) const;
    HxStripItem* assignButton(int index) const;
    HxEncoderItem* encoder() const { return encoder_; }
    HxDispItem* display() const { return display_; }
    HxStripItem* typeOverlay() const { return overlay_; }
    HxStripItem* valueButton() const { return valueButton_; }
    HxStripItem* tabsSwitch() const { return tabs_; }
    HxStripItem* heelButton() const { return heelButton_; }
    HxStripItem* toeButton() const { return toeButton_; }
    HxStripItem* deepEditControl(Slot slot) const { return controlMap_.value(slot); }
    HxDispItem* deepEditDisplay(Slot slot) const { return displayMap_.value(slot); }
    HxParamMarker* shownMarker(int pot) const;
    HxEffectPanel* effectPanel(int type) const;
    const HxKnobAssigner& knobAssigner() const { return knobAssigner_; }
    const HxExpAssignmentMgr& expAssignment() const { return expAssignment_; }
    bool hasReadingShade() const { return shade_ != nullptr; }
    /// The device model is setting a control: what the control notifies
    /// meanwhile is not the user's input.
    bool isApplyingModelValue() const { return modelPushes_ > 0; }

    // Front-panel interface of the device model.
    int takeKnobAssignment(int type, int param, int potIndex) override;
    bool applyKnobToExpAssignment(int index, int value) override;
    void resetKnobAssigner(bool keep) override;
    void finishAssignments() override;
    HxMidiData expAssignmentData() const override { return expAssignment_.data(); }
    void setExpAssignmentValue(int index, int value, bool toe) override;
    void loadExpAssignment(const HxMidiData& preset) override;
    bool setCtrlValueByName(const QString& name, quint32 value) override;
    void setEffectType(int type, bool fromGui) override;
    bool hasControl(Slot slot) const override;
    void setControlValue(Slot slot, int value, int valueCount, bool p1, bool p2) override;
    void setPanelDisplay(Slot slot, const QString& text) override;
    void setDisp(const QString& text) override;
    void setLed(int led, int colour, double value) override;
    void setLedsOff() override;
    void updateHeelToeButtons(int previousMode, int newMode) override;
    void toggelExpandedGUI() override;

    void setPanelDisplay(Slot slot, const char* text);
    void setDisp(const char* text);
    void setDisp(int value);
    void setDisp(float value, int precision);
    void setDisp(std::initializer_list<uint32_t> glyphs);
    void setDispWithIdx(uint32_t cell, uint32_t glyph);
    void setDispProgress(HxProgressDisplayType type, uint32_t cell, double value);
    void clearDisp();
    void saveDisplay();
    void restoreDisplay();
    // 0 when the lamp pulses; the lamp index back when there is no such lamp.
    int pulseLed(int led, int colour, uint32_t ms);

    // QGraphicsLayoutItem
    void setGeometry(const QRectF& rect) override;

public slots:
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
    void setPresetDescription(const HxPresetDescription& description);
    void setDescription(const QString& text) { description_ = text; }
    void fadeIn();
    /// The shade takes every input to the panel while a transfer runs; text names it.
    void setReadingShadeHidden(bool hidden,
                               const QString& text = QStringLiteral("READING PRESETS..."));
    void resetExpAssignment() {}

signals:
    void closeMe(HxDevItem*);
    void activateMe(HxDevItem*);
    void newKeyPress(QKeyEvent*);
    void tapDown();
    void panelExpansionChanged(HxDevItem*, bool);
    void requestMaximize(HxDevItem*);
    void itemHasMoved(HxDevItem*, QPointF);
    void statMessage(QString msg);

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

private:
    // One deep-edit panel's controls in parameter order.
    struct PanelTable
    {
        QList<QPair<int, HxStripItem*>> controls;
        QList<QPair<int, HxDispItem*>> displays;
        std::array<QList<HxParamMarker*>, 2> markers;
        int ownControls = 0;
        int ownDisplays = 0;
    };
    struct MarkerRequest
    {
        int type = -1;
        int slot = -1;
        bool both = false;
        bool operator==(const MarkerRequest& o) const
        {
            return type == o.type && slot == o.slot && both == o.both;
        }
    };

    void bindControls();
    void bindFrontItem(QGraphicsItem* item);
    void bindDeepEdit();
    void bindDeepEditItem(HxEffectPanel& panel, QGraphicsItem* item);
    void addCommonEntries();
    void initialControlStates();
    void connectControls();
    void updateEffectDisplay(bool force);
    void setOverlayFrame(int frame, int panel);
    void updateParamMarkers(int type, int slot, bool p1, bool p2);
    void updatePotMarker(int pot, int type, int slot, bool shared, bool otherSet);
    HxParamMarker* markerFor(int pot, int panel, int slot) const;
    void setHeelToe(bool heel, double value);
    void startFocusBlock();
    HxCtrlValue controlValueFromItem(QGraphicsItem* item) const;
    const PanelTable* panelTable(int type) const;
    void knobHandler(int index, quint32 value);
    void lampHandler(int index, quint32 value);
    // Every item bound here lives under the window: once the window is
    // gone, closed or taken with its scene, none of them is reached again.
    void forgetItems();

    HxDevGUIInfo descriptor_;
    QPointer<HxDevItem> window_;
    HxEffectPanelMap panels_;
    std::array<HxStripItem*, 8> knobs_{};
    std::array<HxLedItem*, 3> lamps_{};
    std::array<HxStripItem*, 2> panelStrips_{};
    std::array<HxStripItem*, 2> assignButtons_{};
    HxDispItem* display_ = nullptr;
    HxEncoderItem* encoder_ = nullptr;
    HxStripItem* valueButton_ = nullptr;
    HxStripItem* tapButton_ = nullptr;
    HxStripItem* tabs_ = nullptr;
    HxStripItem* overlay_ = nullptr;
    HxStripItem* heelButton_ = nullptr;
    HxStripItem* toeButton_ = nullptr;
    QMap<QString, std::function<void(quint32)>> handlers_;

    std::array<PanelTable, 13> tables_;
    QMap<Slot, HxStripItem*> controlMap_;
    QMap<Slot, HxDispItem*> displayMap_;

    int currentType_ = 999;
    int displayedType_ = 999;
    int visiblePanel_ = -1;
    bool commonTab_ = false;
    bool expanded_ = false;
    bool encoderPushed_ = false;
    bool forceEffectDisplay_ = true;
    QTimer focusBlockTimer_;
    int modelPushes_ = 0;

    std::array<HxParamMarker*, 2> markers_{};
    std::array<int, 2> markerPanels_{{-1, -1}};
    std::array<MarkerRequest, 2> lastRequests_{};

    HxPresetDescription presetDescription_;
    QString description_;
    HxExpAssignmentMgr expAssignment_;
    HxKnobAssigner knobAssigner_;
    HxShadeItem* shade_ = nullptr; // child of the window item
    bool shadeHidden_ = true;
};
