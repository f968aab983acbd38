#include "devices/HxWholeTime.h"

namespace {

int wholeTimeOffset(const HxPresetDescription& desc, quint8 opcode)
{
    if (opcode == desc.messageOpcodes[0]) {
        return desc.replyTimeOffset;
    }
    if (opcode == desc.messageOpcodes[1] || opcode == desc.messageOpcodes[2] ||
        opcode == desc.messageOpcodes[3]) {
        return desc.presetTimeOffset;
    }
    return 0;
}

} // namespace

unsigned wholeTime(const HxPresetDescription& desc, const HxMidiData& message)
{
    if (desc.opcodePosition <= 0 || desc.opcodePosition >= message.size()) {
        return 0;
    }
    const int offset = wholeTimeOffset(desc, message.at(desc.opcodePosition));
    if (offset <= 0) {
        return 0;
    }
    if (offset + 1 >= message.size()) {
        return 1;
    }
    const unsigned t = (message.at(offset) & 0x7Fu) << 7 | (message.at(offset + 1) & 0x7Fu);
    // 1.0 stands for no float at all (zero, negative, not a number); a float
    // more than 1 above the 14-bit time, its rounded copy, is the filler of a
    // preset without a float time or garbage. Both leave the 14-bit time, and
    // a float that is converted is never above it, so always in range.
    const float x = desc.timeValue(message);
    const unsigned result =
        x > 1.0f && x - static_cast<float>(t) <= 1.0f ? static_cast<unsigned>(x) : t;
    return result == 0 ? 1 : result;
}
