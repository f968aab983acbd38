/*
 * Keeps one pedal's global-settings dump and answers from it. setGlobalsDump() fills the cache and
 * records its data length, and edits are bounded by that length, so before a dump is accepted they
 * are all refused. An edit changes the cached byte first and is sent to the pedal only if the
 * cache took it.
 */
#include "devices/HxFam12GlobalParams.h"

#include "devices/HxPedalRecord.h"
#include "midilib/HxLogCategories.h"

namespace {

constexpr int dataStart = 9;
// Data, then the checksum and F7.
constexpr int trailerSize = 2;
// At this size the data part is 22 - 9 - 2 = 11 bytes long.
constexpr int minimumValidSize = 22;
constexpr quint8 dumpOpcode = 0x6B;
constexpr quint8 setOpcode = 0x6A;
constexpr int noIndex = 255;

} // namespace

HxFam12GlobalParams::HxFam12GlobalParams(const HxPresetDescription& description, QObject* parent)
    : QObject(parent), m_description(description),
      m_key(makeFidPid(description.familyId, description.productId))
{}

bool HxFam12GlobalParams::setGlobalsDump(const HxMidiData& msg)
{
    if (msg.bytes() == m_dump.bytes()) {
        return true;
    }
    m_dump = msg;
    if (!isDumpValid()) {
        m_length = 0;
        m_byte8 = 0;
        return false;
    }
    const int n = m_dump.at(7);
    // The length byte comes from the pedal: it must describe this very message
    // before the checksum is read or, later, rewritten at 9 + n.
    if (dataStart + n + trailerSize != m_dump.size()) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Global settings dump refused: length byte %1 does not fit %2 bytes")
                   .arg(n)
                   .arg(m_dump.size());
        clearDump();
        return false;
    }
    // The length check above has fixed size() - 2 as 9 + n, the byte right behind the data.
    if (m_dump.checksum(dataStart, n) != m_dump.at(m_dump.size() - 2)) {
        qCWarning(hxlib_errors) << "Global settings dump refused: checksum mismatch";
        clearDump();
        return false;
    }
    m_length = static_cast<quint8>(n);
    m_byte8 = m_dump.at(8);
    // m_length must be set before this call, because timeMode() checks its index against it.
    // m_timeMode starts at -1, so the first accepted dump emits the signal.
    const int mode = timeMode();
    if (mode != m_timeMode) {
        m_timeMode = mode;
        emit timeModeChanged(m_key, mode);
    }
    return true;
}

void HxFam12GlobalParams::clearDump()
{
    m_dump.clear();
    m_length = 0;
    m_byte8 = 0;
}

bool HxFam12GlobalParams::isDumpValid() const
{
    return m_dump.size() >= minimumValidSize && m_dump.at(4) == m_description.familyId &&
           m_dump.at(5) == m_description.productId && m_dump.at(6) == dumpOpcode;
}

int HxFam12GlobalParams::timeModeIndex() const
{
    const HxPedalRecord* pedal = findPedalRecord(m_description.productId);
    return pedal ? pedal->editor.globalTimeModeIndex : -1;
}

int HxFam12GlobalParams::timeMode() const
{
    const int index = timeModeIndex();
    // Without a setting index the mode comes from byte 8, in front of the data.
    if (index < 0) {
        return m_dump.size() > 8 ? m_dump.at(8) : 0;
    }
    // Only a data byte: a short dump's checksum or F7 is no setting.
    if (index >= m_length || dataStart + index >= m_dump.size()) {
        return 0;
    }
    return m_dump.at(dataStart + index);
}

bool HxFam12GlobalParams::setCachedGlobal(int index, int value)
{
    if (!isDumpValid() || index < 0 || index >= m_length || value < 0 || (value & 0x80)) {
        return false;
    }
    m_dump[dataStart + index] = static_cast<quint8>(value);
    // The checksum follows the data directly and is recomputed so that the cached dump still
    // agrees with its contents after the edit.
    m_dump[dataStart + m_length] = m_dump.checksum(dataStart, m_length);
    return true;
}

bool HxFam12GlobalParams::setGlobal(int value, int index)
{
    if (index == noIndex || !setCachedGlobal(index, value)) {
        return false;
    }
    HxMidiData msg;
    // Laid out like a dump: length 1 at byte 7, the index at byte 8, the value as the single data
    // byte at 9 and again in the checksum's place at 10.
    msg.format(QStringLiteral("F0 00 01 55 vv vv vv 01 vv vv vv F7"), m_description.familyId,
               m_description.productId, setOpcode, index, value, value);
    emit sendMsg(msg);
    return true;
}

void HxFam12GlobalParams::setTimeMode(int mode, bool notify)
{
    // A product without the setting passes 255, which setGlobal() refuses, so nothing is sent and
    // no signal follows.
    const int index = timeModeIndex();
    if (setGlobal(mode, index < 0 ? noIndex : index) && notify) {
        emit timeModeChanged(m_key, mode);
    }
}
