/*
 * Walks the bytes once, collecting from each F0 up to its F7 and leaving out messages the caller
 * wants skipped.
 */
#include "rvk/fwupdate/HxSysexReader.h"

namespace {

constexpr quint8 kSysexStart = 0xF0;
constexpr quint8 kSysexEnd = 0xF7;

// With an empty skip list this is false for every message, so nothing is left out.
bool containsAny(const HxMidiData& message, const HxMidiDataList_t& skip)
{
    for (const HxMidiData& s : skip) {
        if (message.contains(s)) {
            return true;
        }
    }
    return false;
}

} // namespace

HxSysexReadResult HxSysexReader::read(const QByteArray& data, const HxMidiDataList_t& skip)
{
    HxSysexReadResult result;
    QByteArray current;
    bool inside = false;
    for (const char c : data) {
        const quint8 b = static_cast<quint8>(c);
        if (!inside) {
            if (b == kSysexStart) {
                current = QByteArray(1, c);
                inside = true;
            }
            continue;
        }
        if (b == kSysexStart) {
            // F0 01 F0 02 F7 yields F0 01 F7 and F0 02 F7 with cutShort 1. The count also rises
            // when the message itself is skipped. The inside flag stays set, since this F0 already
            // opens the next message.
            const HxMidiData message(current + '\xF7');
            ++result.cutShort;
            if (!skip.contains(message)) {
                result.messages.append(message);
            }
            current = QByteArray(1, c);
            continue;
        }
        current.append(c);
        if (b == kSysexEnd) {
            const HxMidiData message(current);
            if (!containsAny(message, skip)) {
                result.messages.append(message);
            }
            inside = false;
        }
    }
    result.openAtEnd = inside;
    return result;
}
