#pragma once

#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

/// A device model's edit buffer: the 640-byte body of a preset message and
/// the last whole message it was loaded from or rebuilt as, which supplies the
/// header when the message is rebuilt. Indexes passed in may come from a preset
/// or the pedal, so every operation checks them.
class HxPresetBufferBase
{
public:
    explicit HxPresetBufferBase(const HxDeviceConnection& connection);
    virtual ~HxPresetBufferBase();

    HxPresetBufferBase(const HxPresetBufferBase&) = delete;
    HxPresetBufferBase& operator=(const HxPresetBufferBase&) = delete;

    /// Validates a preset of this pedal and copies its body in. A refused
    /// message leaves no stored message; one of another pedal changes nothing.
    virtual bool loadPreset(const HxMidiData& message) = 0;
    virtual int effectType() const = 0;
    virtual void setEffectType(int value) = 0;
    /// Writes up to 24 bytes at preset offset 45 onward.
    virtual void setExpAssignmentBlock(const QByteArray& bytes) = 0;
    virtual void setExpAssignment(int index, int value) = 0;
    /// 255 for an index outside 0..15.
    virtual quint8 expAssignment(int index) const = 0;
    /// 255 for an index outside 0..15.
    virtual quint8 effectParam(int index) const = 0;
    virtual void setEffectParam(int index, int value) = 0;
    /// 255 for an index outside 0..15.
    virtual quint8 getPresetKnobValue(int index) const = 0;
    /// A value outside 0..127 is stored as 0.
    virtual void setPresetKnobValue(int index, int value) = 0;
    /// Below 1.0 when the preset holds no usable float time.
    virtual float timeValue() const = 0;
    /// A time that is not a number, infinite or outside 0..maxTimeValue is
    /// refused: false, and nothing changed.
    virtual bool setTimeValue(float time) = 0;
    /// Controls 0..15 are knobs, 32..39 the effect type, 40 on the effect parameters.
    virtual void setControlValue(int control, int value) = 0;
    /// The 650-byte message of the body; empty until a preset was loaded.
    virtual HxMidiData presetSysex() = 0;
    virtual int assignablePotCount() const = 0;
    /// 255 for a pot the pedal does not have.
    virtual quint8 potParam(int pot) const = 0;
    virtual void setPotParam(int pot, int value) = 0;
    /// The pedal classes give their own; this one only reports that it is missing.
    virtual void reset();

    const HxDeviceConnection& connection() const { return m_connection; }
    const HxMidiData& storedMessage() const { return m_stored; }
    void clearStoredMessage() { m_stored.clear(); }

    /// The longest time, in milliseconds, any time field of a preset holds.
    static constexpr float maxTimeValue = 2097151.0f;

    /// Whether a message is a whole preset: F7 at the end, the given size and a
    /// valid checksum. Fills errorText, when given, with the reason it is not.
    static bool validatePreset(const HxMidiData& message, int size, int checksumStart,
                               int checksumLength, int checksumPosition,
                               QString* errorText = nullptr);

protected:
    const HxPresetDescription& description() const { return m_connection.presetDescription(); }

    HxDeviceConnection m_connection;
    HxMidiData m_stored;
};
