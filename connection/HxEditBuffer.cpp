/*
 * Recognises an edit-buffer dump and expresses the difference between two dumps as a list of MIDI
 * messages. The byte comparison yields absolute positions, and each position is turned back into
 * an index within its range before a message is built from the newer dump. Nothing is stored here,
 * so the caller must supply the previous dump itself.
 */
#include "connection/HxEditBuffer.h"

#include <QPair>

#include <cstring>

namespace {

// Ranges of the description's diffRanges that the dump is compared over.
constexpr int assignmentRange = 1;
constexpr int timeRange = 3;

// Dump bytes 16..23 hold the control values; their controllers, the same on
// every pedal of the family.
constexpr int controlOffset = 16;
// Indexed by the byte's distance from controlOffset: dump byte 22 is entry 6, which is controller
// 17.
constexpr quint8 controlControllers[] = {3, 9, 14, 15, 16, 67, 17, 18};
constexpr int controlCount = int(sizeof controlControllers);

// Positions in [offset, offset + length) where both messages have a byte and
// the bytes differ.
QList<int> differences(const HxMidiData& a, const HxMidiData& b, int offset, int length)
{
    QList<int> positions;
    // The shorter message sets the limit. For offset 16, length 8 and sizes 20 and 24, only
    // positions 16 to 19 are compared.
    const int end = qMin(offset + length, qMin(a.size(), b.size()));
    for (int i = qMax(offset, 0); i < end; ++i) {
        if (a.at(i) != b.at(i)) {
            positions.append(i);
        }
    }
    return positions;
}

HxMidiData assignmentChange(int index, quint8 value)
{
    HxMidiData md;
    // Two neighbouring bytes share one number and the last value tells them apart: index 5 gives
    // number 2 and half 1.
    md.format(QStringLiteral("F0 00 01 55 14 02 01 p14 vv vv F7"), index / 2, value, index % 2);
    return md;
}

HxMidiData timeChange(float time)
{
    quint32 bits;
    static_assert(sizeof bits == sizeof time, "float is 32 bits");
    std::memcpy(&bits, &time, sizeof bits);
    HxMidiData md;
    md.format(QStringLiteral("F0 00 01 55 14 02 02 UT f32 F7"), bits, time);
    return md;
}

} // namespace

bool isEditBufferDump(const HxPresetDescription& desc, const HxMidiData& md)
{
    if (desc.presetCount <= 0 || !md.matches(desc.readReplyPattern, false)) {
        return false;
    }
    const int number = md.get14(static_cast<int>(desc.numberOffset), 0) & 0xFFFF;
    return number == desc.presetCount;
}

HxMidiDataList_t editBufferChanges(const HxPresetDescription& desc, const HxMidiData& last,
                                   const HxMidiData& dump, int channel)
{
    HxMidiDataList_t changes;
    if (last.isEmpty()) {
        return changes;
    }

    const QPair<int, int> assignments = desc.diffRanges[assignmentRange];
    for (int pos : differences(last, dump, assignments.first, assignments.second)) {
        changes.append(assignmentChange(pos - assignments.first, dump.at(pos)));
    }

    // The value spans several bytes, so however many of them differ, one message with the whole
    // new value is sent.
    const QPair<int, int> time = desc.diffRanges[timeRange];
    if (!differences(last, dump, time.first, time.second).isEmpty()) {
        changes.append(timeChange(desc.timeValue(dump)));
    }

    for (int pos : differences(last, dump, controlOffset, controlCount)) {
        QByteArray cc(3, '\0');
        // The mask keeps the channel within the status byte's low four bits: channel 2 gives 0xB2.
        cc[0] = static_cast<char>(0xB0 | (channel & 0x0F));
        cc[1] = static_cast<char>(controlControllers[pos - controlOffset]);
        cc[2] = static_cast<char>(dump.at(pos));
        changes.append(HxMidiData(cc));
    }
    return changes;
}
