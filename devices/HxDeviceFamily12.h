#pragma once

#include "devices/EffectTypeRecord.h"
#include "devices/HxCtrlValue.h"
#include "devices/HxDeviceBase.h"
#include "devices/HxDisplayTimers.h"
#include "devices/HxEventRing.h"
#include "devices/HxIEffectDataBuffer.h"
#include "devices/HxPedalModelTable.h"
#include "devices/HxPresetBufferBase.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QVector>

#include <cstdint>
#include <memory>

/// The event codes of the controls and the knobs' controllers, as one pedal
/// has them.
struct HxControlMap
{
    QVector<quint32> pots;
    QVector<quint32> switches;
    QVector<quint32> encoders;
    QVector<quint32> altParams;
    QVector<int> knobControllers;
};

/// Everything the three family-0x12 pedals have in common: the edit buffer,
/// the translation of front-panel changes into MIDI and of pedal messages into
/// front-panel changes, and the emulated display.
class HxDeviceFamily12 : public HxDeviceBase
{
    Q_OBJECT

public:
    /// The effect type before any preset was loaded.
    static constexpr quint32 noEffectType = 0xA5A5A5A5;

    HxDeviceFamily12(const HxDeviceConnection& connection, const HxPedalModelTable& table);
    ~HxDeviceFamily12() override;

    // The model's interface.
    void powerOnReset() override;
    void onDeferredSetup() override;
    bool loadPreset(HxMidiData preset) override;
    void setPresetModified(bool modified) override;
    HxMidiData editBuffer() override;
    double fixedRatio() const override;
    QList<const ParamDesc*> effectParams(int type) const override;
    bool hasFeature(int n) const override;
    void setGlobalParam(int index, int value) override;
    void setDisplayMode(int nameMode, int tempo) override;
    int presetNumber() const override;
    void midiIn(HxMidiData md) override;
    void initUi() override;
    void presetGuiUpdated() override;
    int heightForWidth(int w) const override;

    /// Drains the event ring; false, with the rest left queued, while no preset is loaded.
    virtual bool processEvents();
    /// False, and the event dropped with a log line, when the ring is full.
    bool pushEvent(quint32 event);

    // Hooks of the pedal classes.
    virtual void applyPotAssignments(HxPresetBufferBase& preset, EffectTypeRecord* record);
    virtual bool isAltParamCc(int cc) const;
    virtual bool isHiddenControl(int index) const;
    virtual HxControlMap controlMap() const;
    virtual void handleDeviceSysex(const QByteArray& bytes) = 0;
    virtual void handleCc(int cc, int value);
    virtual void MIDI_note(int status, int note, int velocity) = 0;
    virtual void MIDI_program_change(int n) = 0;

    void sendCc(int cc, int value);
    void sendButton(int cc);
    /// 255 for a knob the pedal does not have.
    int knobCc(int index) const;
    static QString controlName(int index);
    int sendAltParam(int type, int param, int pot);
    /// The parameter the pot takes when the current type is chosen again.
    void setPotAssignment(int pot, int param);
    /// The time as the display shows it.
    virtual QString timeText(float value) const;
    /// The edit buffer's time; never below 1.
    virtual float timeValue();
    HxPresetDescription presetDescription() const;
    QString deviceName() const;
    void pushParamsToPanel();

    /// Translates one incoming message; midiIn adds the repeat filter and drains the ring.
    void deviceMidiIn(const QByteArray& bytes);
    void handleControlChange(int cc, int value);
    bool handleAltCc(int type, int cc, int value);
    void handleTimeMessage(const QByteArray& bytes);

    // State the editor window and tests look at.
    quint32 effectType() const { return m_effectType; }
    int displayMode() const { return m_displayMode; }
    int defaultDisplayMode() const { return m_defaultDisplayMode; }
    bool isNameDisplay() const { return m_nameDisplay; }
    bool isTimeAsTempo() const { return m_timeAsTempo; }
    int currentParam() const { return m_currentParam; }
    int bankNumber() const { return m_bank; }
    int presetLedIndex() const { return m_presetLed; }
    int pedalDisplayMode() const { return m_pedalDisplayMode; }
    const HxEventRing& eventRing() const { return m_ring; }
    const HxDisplayTimers& displayTimers() const { return m_timers; }
    bool isDisplayTickActive() const { return m_displayTimer.isActive(); }
    int encoderHoldoffInterval() const { return m_encoderHoldoff.interval(); }
    int fetchHoldoffInterval() const { return m_fetchHoldoff.interval(); }
    /// Shorter hold-offs for tests; initUi sets the pedal's own.
    void setHoldoffIntervals(int encoderMs, int fetchMs);
    HxPresetBufferBase* presetBuffer() const { return m_preset.get(); }
    HxIEffectDataBuffer* effectData() const { return m_effects.get(); }
    const HxPedalModelTable& modelTable() const { return m_table; }

public slots:
    void on_reportDirty(bool isDirty) override;
    void on_GlobalTimeModeChange(uint32_t fidpid, int mode);
    void on_encoderDispatchHoldoff();
    void on_fetchEditbufferAfterEncChangeHoldoff();
    /// One 10 ms step of the display's software timers.
    void displayTick();
    void onGuiControlChanged(HxCtrlValue& change);
    void onMidiDataDropped(const HxMidiDataList_t& list);
    void onExpAssignmentData(const HxMidiData& data);

protected:
    /// The pedal class hands over its buffers once, from its constructor.
    void setBuffers(std::unique_ptr<HxPresetBufferBase> preset,
                    std::unique_ptr<HxIEffectDataBuffer> effects);
    /// A fresh, empty preset buffer of the pedal's kind, to try a preset on.
    virtual std::unique_ptr<HxPresetBufferBase> createPresetBuffer() const = 0;
    void globalParamsAttached() override;

    /// The pedal moved a parameter onto an assignable pot (F0 00 01 55 12 .. 6D pp kk F7).
    void remapParamPot(const QByteArray& bytes);
    void handleCcFromTable(int cc, int value);
    bool mapAltCc(int& cc, int& value) const;

    const HxPedalModelTable& m_table;

private:
    HxFidPid_t panelKey() const;
    int productId() const;
    void emitMidi(const HxMidiData& md);
    void requestEditBuffer();
    void requestGlobals();

    bool applyPreset(const HxMidiData& preset);
    bool altParamUpdateIfNeeded(HxCtrlValue& change);
    void setDeepEditDisplay(const HxCtrlValue& change);
    QString paramValueText(int type, int param, int valueIndex) const;
    bool eventForControl(const HxCtrlValue& change, quint32& event) const;
    bool isRepeatedChange(const HxCtrlValue& change);
    void forgetLastChange() { m_haveLastChange = false; }

    void knobEvent(int index, int value, bool fromPedal);
    void applyAssignablePot(int type, int value, int pot, bool fromPedal);
    /// Sets a parameter in the effect data and the edit buffer, a shared one for every type.
    void setParamValue(int type, int param, int value);
    void propagateSharedParam(int value, int param, int type);
    void encoderEvent(int value, int kind, bool fromPedal);
    int applyEffectType(int value, bool fromPedal);
    void altParamEvent(int param, int value, bool fromPedal);
    void displayMessageEvent(int kind);
    void refreshParamControl(int type, int param, bool suppress);
    void showParamControl(int type, int param, bool p1, bool p2);
    void setPanelControl(int index, int value);
    int potOfParam(int param) const;
    bool isEffectTypeValid() const { return m_effectType < HxEffectTypeCount; }
    int typeIndex() const { return static_cast<int>(m_effectType); }

    void programChangeIn(int program);
    void displayModeNotice(int mode);
    void savedToLocation(const HxMidiData& md);

    void updateDisplay();
    void showPresetName();
    void showTime(float value, bool force);
    bool showDefaultDisplay();
    void showNameOrTime(bool forceTime);
    void startDisplayTimer(int index);
    void stopDisplayTimer(int index);
    void setPresetLed(bool on);

    HxEventRing m_ring;
    quint8 m_channel = 0;
    std::unique_ptr<HxPresetBufferBase> m_preset;
    std::unique_ptr<HxIEffectDataBuffer> m_effects;
    HxCtrlValue m_lastChange;
    bool m_haveLastChange = false;
    QTimer m_displayTimer;
    HxDisplayTimers m_timers;
    quint32 m_effectType = noEffectType;
    int m_displayMode = 1;
    int m_defaultDisplayMode = 1;
    bool m_nameDisplay = true;
    int m_currentParam = 0;
    quint8 m_bank = 255;
    int m_presetLed = -1;
    bool m_suppressFeedback = false;
    float m_lastTime = 0.0f;
    int m_pedalDisplayMode = 255;
    bool m_timeAsTempo = false;
    QTimer m_encoderHoldoff;
    QTimer m_fetchHoldoff;
    qint64 m_heldEvent = -1;
    int m_heldPresetNumber = -1;
    int m_fetchPresetNumber = -1;
    // The pot turned last, so its name is not shown again while it moves on.
    int m_lastPot = 255;
    // The last message taken, so a repeat straight after it is not handled twice.
    HxMidiData m_lastMidiIn;
};
