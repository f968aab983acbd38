/*
 * Ties the pedal's replies to the messages that caused them, using byte positions from the preset
 * description and the shared layout constants. It keeps no state. For a read, the caller first
 * checks that a reply belongs to its request and then has it expanded to a full dump; for a write,
 * it has the expected answer built from the sent preset and compares that with what came in.
 */
#include "cmn/qt/qcmn/presetio/HxXferReplies.h"

#include "devices/HxFam12Layout.h"
#include "midilib/HxLogCategories.h"

namespace {

using namespace HxFam12Layout;

// The reply's data ends where the fixed block begins. Any other count would
// put the filler in the wrong place; one byte more or less even keeps the
// checksum valid.
constexpr int replyHeadLength = bodyAt;

QByteArray fixedBlock()
{
    QByteArray block;
    block.reserve(fixedBlockAscending + fixedBlockFiller);
    for (int i = 0; i < fixedBlockAscending; ++i) {
        block.append(static_cast<char>(fixedBlockFirst + i));
    }
    block.append(fixedBlockFiller, static_cast<char>(0x7F));
    return block;
}

} // namespace

HxMidiData HxXferReplies::expandReadReply(const HxPresetDescription& desc,
                                          const HxMidiData& request, const HxMidiData& reply)
{
    const int op = desc.opcodePosition;
    if (request.size() <= op || request.at(op) != desc.messageOpcodes[0]) {
        return reply;
    }
    if (reply.size() <= replyCountAt) {
        return HxMidiData();
    }
    const int dataBytes = reply.get14(replyCountAt, 0);
    if (dataBytes != replyDataBytes || replyDataAt + dataBytes > reply.size()) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Data transfer IN - bad data byte count %1 in a reply of %2 bytes")
                   .arg(dataBytes)
                   .arg(reply.size());
        return HxMidiData();
    }
    // The head takes the opcode messageOpcodes[2] in place of the reply's own. Whatever follows
    // the data bytes is moved behind the filler, so the closing F7 that verifyPresetData() looks
    // for stays last.
    QByteArray preset = reply.mid(0, replyHeadLength);
    preset[op] = static_cast<char>(desc.messageOpcodes[2]);
    preset += reply.mid(replyDataAt, dataBytes);
    preset += fixedBlock();
    preset += reply.mid(replyDataAt + dataBytes);
    return HxMidiData(preset);
}

HxMidiData HxXferReplies::writeReply(const HxPresetDescription& desc, const HxMidiData& sent,
                                     quint8 code)
{
    // F0, header, the preset number where a dump has its opcode, the code, F7.
    QByteArray reply(1, static_cast<char>(0xF0));
    reply += desc.deviceHeader.bytes();
    // The two number bytes are copied as sent, without decoding.
    reply += sent.mid(desc.numberOffset, 2);
    reply += static_cast<char>(code);
    reply += static_cast<char>(0xF7);
    return HxMidiData(reply);
}

bool HxXferReplies::answersRead(const HxPresetDescription& desc, const HxMidiData& request,
                                const HxMidiData& reply)
{
    const int op = desc.opcodePosition;
    if (reply.size() <= op || request.size() <= op || reply.at(op) != request.at(op) ||
        !reply.contains(desc.deviceHeader)) {
        return false;
    }
    // The number is compared only for messageOpcodes[0]; for other requests opcode and header are
    // enough. If preset 5 was requested, a late reply carrying 4 gives false.
    return request.at(op) != desc.messageOpcodes[0] ||
           reply.get14(desc.numberOffset, -1) == request.get14(desc.numberOffset, -1);
}
