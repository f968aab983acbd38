/*
 * Keeps the editable body of one pedal's preset and turns it back into a whole message. loadPreset
 * checks an incoming message and copies its body in; the setters then change single bytes of that
 * body, while m_stored stays as it was loaded. presetSysex joins the stored header, the edited
 * body and a fresh checksum, and stores the result as the new m_stored. The preset tag supplies
 * the place and form of the exact time, the config tag the number of assignable pots.
 */
#include "devices/HxPresetBuffer.h"

#include "devices/HxEffectTables.h"
#include "devices/HxPedalRecord.h"

#include "midilib/HxLogCategories.h"

#include <cmath>
#include <cstring>

namespace {

// Body offsets; the body starts at byte 9 of the preset message.
constexpr int messageBodyStart = 9;
// 9 header bytes, 640 body bytes and the closing F7 make 650. The checksum sits at 648, which is
// the last body byte (648 - 9 = 639), and covers the 639 body bytes before it.
constexpr int presetSize = 650;
constexpr int checksumLength = 639;
constexpr int checksumPosition = 648;
constexpr int knobsAt = 1;
constexpr int paramsAt = 17;
constexpr int fieldLength = 16;
constexpr int roundedTimeAt = 34;
constexpr int expBlockAt = 36;
constexpr int expBlockLength = 24;
constexpr int expAssignmentsAt = 37;
constexpr int potParamsAt = 62;
constexpr int max14Bit = 0x3FFF;

// Shared by knobs, effect parameters and EXP assignments, which are 16 bytes each; an index past
// 15 would reach into the neighbouring field.
bool inField(int index)
{
    return index >= 0 && index < fieldLength;
}

// Copies the bytes instead of casting the pointer, because reading an integer through a float
// pointer is undefined behaviour.
float floatFromBits(quint32 bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

template <typename P, typename C>
HxPresetBuffer<P, C>::HxPresetBuffer(const HxDeviceConnection& connection)
    : HxPresetBufferBase(connection)
{}

template <typename P, typename C> HxPresetBuffer<P, C>::~HxPresetBuffer() = default;

// Compares the body as it stands now, edits included. The size test comes first so that memcmp
// cannot read past the end of a short message.
template <typename P, typename C>
bool HxPresetBuffer<P, C>::bodyEquals(const HxMidiData& message) const
{
    return message.size() >= messageBodyStart + bodySize &&
           std::memcmp(message.constData() + messageBodyStart, m_body.data(), bodySize) == 0;
}

template <typename P, typename C> bool HxPresetBuffer<P, C>::loadPreset(const HxMidiData& message)
{
    // Loading the same message again costs nothing while the body is unedited. If it has been
    // edited since, the load goes on and the edits are overwritten.
    if (!m_stored.isEmpty() && message == m_stored) {
        if (bodyEquals(message)) {
            return true;
        }
        qCWarning(hxlib_errors) << "Preset compare fail, reloading";
    }
    const HxMidiData& id = description().deviceIdBytes;
    // Only the five bytes after F0 are searched, so the same id bytes further inside a message do
    // not count. This refusal comes before any change, which keeps the loaded preset when another
    // pedal's message arrives.
    if (id.isEmpty() || !HxMidiData(message.mid(1, 5)).contains(id)) {
        qCDebug(hxlib_dbg).noquote() << "Preset not for" << description().productName << "refused";
        return false;
    }
    if (!validatePreset(message, presetSize, messageBodyStart, checksumLength, checksumPosition)) {
        m_stored.clear();
        return false;
    }
    // Checked before copying, so a refused preset leaves the buffer as it was.
    for (int i = knobsAt; i < paramsAt + fieldLength; ++i) {
        // Covers body bytes 1 to 32, the knobs and the effect parameters. Data bytes of a
        // system-exclusive message must stay below 0x80.
        if (message.at(messageBodyStart + i) & 0x80) {
            qCDebug(hxlib_dbg) << "Preset contains data out-of-range";
            m_stored.clear();
            return false;
        }
    }
    std::memcpy(m_body.data(), message.constData() + messageBodyStart, bodySize);
    m_stored = message;
    return true;
}

template <typename P, typename C> int HxPresetBuffer<P, C>::effectType() const
{
    return m_body[0];
}

template <typename P, typename C> void HxPresetBuffer<P, C>::setEffectType(int value)
{
    m_body[0] = static_cast<quint8>(value);
}

template <typename P, typename C>
void HxPresetBuffer<P, C>::setExpAssignmentBlock(const QByteArray& bytes)
{
    // The block fills body bytes 36 to 59, so it includes the assignments at 37 to 52 that
    // setExpAssignment writes singly. Fewer than 24 bytes leave the rest of the block as it was;
    // bytes beyond 24 are dropped.
    std::memcpy(m_body.data() + expBlockAt, bytes.constData(),
                static_cast<size_t>(qMin(bytes.size(), expBlockLength)));
}

template <typename P, typename C> void HxPresetBuffer<P, C>::setExpAssignment(int index, int value)
{
    if (!inField(index)) {
        qCWarning(hxlib_errors) << "EXP assignment index out of range, ignored:" << index;
        return;
    }
    m_body[expAssignmentsAt + index] = static_cast<quint8>(value);
}

template <typename P, typename C> quint8 HxPresetBuffer<P, C>::expAssignment(int index) const
{
    if (!inField(index)) {
        qCWarning(hxlib_errors) << "EXP assignment index out of range:" << index;
        return 255;
    }
    return m_body[expAssignmentsAt + index];
}

template <typename P, typename C> quint8 HxPresetBuffer<P, C>::effectParam(int index) const
{
    if (!inField(index)) {
        qCWarning(hxlib_errors) << "Effect parameter index out of range:" << index;
        return 255;
    }
    return m_body[paramsAt + index];
}

template <typename P, typename C> void HxPresetBuffer<P, C>::setEffectParam(int index, int value)
{
    if (!inField(index)) {
        qCWarning(hxlib_errors) << "Effect parameter index out of range, ignored:" << index;
        return;
    }
    m_body[paramsAt + index] = static_cast<quint8>(value);
}

template <typename P, typename C> quint8 HxPresetBuffer<P, C>::getPresetKnobValue(int index) const
{
    if (!inField(index)) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("ERROR - getPresetKnobValue index out of range: %1").arg(index);
        return 255;
    }
    return m_body[knobsAt + index];
}

template <typename P, typename C>
void HxPresetBuffer<P, C>::setPresetKnobValue(int index, int value)
{
    if (!inField(index)) {
        qCWarning(hxlib_errors) << "Knob index out of range, ignored:" << index;
        return;
    }
    if (value < 0 || value > 0x7F) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("PotValue Out Of Range: %1 %2").arg(index).arg(value);
        value = 0;
    }
    m_body[knobsAt + index] = static_cast<quint8>(value);
}

template <typename P, typename C> float HxPresetBuffer<P, C>::timeValue() const
{
    const quint8* field = m_body.data() + P::floatTimeOffset;
    // Read as a float, 07 08 09 would begin a number near 6e29, far above maxTimeValue, so the
    // marker cannot hide a usable float time. The value returned instead is below 1.0.
    if (field[0] == 7 && field[1] == 8 && field[2] == 9) {
        // The filler of a preset without a float time reads as a tiny value.
        return floatFromBits(m_body[roundedTimeAt + 1] & 0x7F);
    }
    // Four bits from the first byte and seven from each of the next four give the 32 bits of a
    // float. 04 1F 68 00 00 becomes 0x43FA0000, which is 500.0.
    quint32 bits = field[0] & 0x0F;
    for (int i = 1; i < 5; ++i) {
        bits = (bits << 7) | (field[i] & 0x7F);
    }
    const float time = floatFromBits(bits);
    // NaN, infinity and absurd times count as no time at all; the caller then
    // falls back to the 14-bit time.
    if (!std::isfinite(time) || time < 0.0f || time > maxTimeValue) {
        qCDebug(hxlib_dbg) << "Preset float time unusable:" << time;
        return 0.0f;
    }
    return time;
}

// Writes the time twice, exactly at the pedal's own offset and rounded to 14 bits at body bytes 34
// and 35, so that both fields agree on the same time. The range test stands before the first
// write, so a refusal leaves both untouched.
template <typename P, typename C> bool HxPresetBuffer<P, C>::setTimeValue(float time)
{
    if (!std::isfinite(time) || time < 0.0f || time > maxTimeValue) {
        qCWarning(hxlib_errors) << "Time value out of range, ignored:" << time;
        return false;
    }
    quint8* field = m_body.data() + P::floatTimeOffset;
    if (P::integerTime) {
        // maxTimeValue is 2^21 - 1, so the whole number fits these three 7-bit bytes: 500 is
        // stored as 00 03 74.
        const quint32 whole = static_cast<quint32>(time);
        field[0] = (whole >> 14) & 0x7F;
        field[1] = (whole >> 7) & 0x7F;
        field[2] = whole & 0x7F;
    } else {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("RECVD TIME: %1 ms").arg(static_cast<double>(time), 0, 'g', 6);
        quint32 bits = 0;
        std::memcpy(&bits, &time, sizeof bits);
        field[0] = (bits >> 28) & 0x0F;
        for (int i = 1; i < 5; ++i) {
            // The shifts are 21, 14, 7 and 0, the reverse of the loop in timeValue.
            field[i] = (bits >> (28 - 7 * i)) & 0x7F;
        }
    }
    // Longer times than 14 bits hold keep the largest one rather than wrapping.
    const int rounded = qMin(static_cast<int>(time + 0.5f), max14Bit);
    // 500 gives 03 74, since 3 * 128 + 116 = 500; a time of 20000 is held at 16383 and gives 7F
    // 7F.
    m_body[roundedTimeAt] = (rounded >> 7) & 0x7F;
    m_body[roundedTimeAt + 1] = rounded & 0x7F;
    return true;
}

template <typename P, typename C> void HxPresetBuffer<P, C>::setControlValue(int control, int value)
{
    // Controls 16 to 31 and negative ones match no branch and are ignored. Control 45 sets effect
    // parameter 5; from 56 on, setEffectParam refuses the index.
    if (control >= 0 && control < 16) {
        setPresetKnobValue(control, value);
    } else if (control >= 32 && control < 40) {
        setEffectType(value);
    } else if (control >= 40) {
        setEffectParam(control - 40, value);
    }
}

template <typename P, typename C> HxMidiData HxPresetBuffer<P, C>::presetSysex()
{
    // Without a loaded message there is no header to build on, so the empty message goes back.
    if (m_stored.isEmpty()) {
        return m_stored;
    }
    QByteArray bytes = m_stored.mid(0, messageBodyStart);
    bytes.append(reinterpret_cast<const char*>(m_body.data()), bodySize);
    bytes.append('\xF7');
    // The body's last byte still holds the checksum it was loaded with; withChecksum replaces it
    // in the message after all edits are in.
    m_stored = description().withChecksum(HxMidiData(bytes));
    return m_stored;
}

template <typename P, typename C> int HxPresetBuffer<P, C>::assignablePotCount() const
{
    return C::record().effects.assignablePotCount;
}

template <typename P, typename C> quint8 HxPresetBuffer<P, C>::potParam(int pot) const
{
    // The limit is the pedal's own pot count, so a pedal with fewer pots never has the bytes
    // behind its last one read or written as a pot.
    if (pot < 0 || pot >= C::record().effects.assignablePotCount) {
        return 255;
    }
    return m_body[potParamsAt + pot];
}

template <typename P, typename C> void HxPresetBuffer<P, C>::setPotParam(int pot, int value)
{
    if (pot < 0 || pot >= C::record().effects.assignablePotCount) {
        qCDebug(hxlib_dbg) << "No assignable pot" << pot << "on" << description().productName;
        return;
    }
    m_body[potParamsAt + pot] = static_cast<quint8>(value);
}

// The member functions are defined in this source file, so only the combinations instantiated here
// can be linked. Another pedal needs a line here and its extern counterpart in the header.
template class HxPresetBuffer<PRESET, DrevonDevConfigTag>;
template class HxPresetBuffer<KelPRESET, KelvaneDevConfigTag>;
template class HxPresetBuffer<OstrelPRESET, OstrelDevConfigTag>;
