/*
 * Builds and reads the internal batch messages. The builders fill a format template with the
 * shared header and the operation and status codes; the readers check for that header and then
 * pick bytes at fixed offsets. batchArgValue does not look at the operation, so a caller has to
 * consult batchOp first to know what the number means.
 */
#include "connection/HxBatch.h"

namespace {

// The program's own family byte 0x14 with the batch kind 01; edit-buffer
// change messages share the family under kind 02.
const char* const batchHeader = "00 01 55 14 01";
// The header text is parsed once, on first use, and the bytes are kept for the later checks.
const HxMidiData& batchHeaderBytes()
{
    static const HxMidiData header(batchHeader);
    return header;
}

constexpr int opPosition = 6;
constexpr int valuePosition = 7;
// F0, five header bytes, the operation, five value bytes and F7 make 13 bytes; 12 is just enough
// to cover the value at offsets 7 to 11.
constexpr int valueMessageMinSize = 12;

quint8 code(HxBatchOps op)
{
    return static_cast<quint8>(op);
}

quint8 code(HxBatchStatus status)
{
    return static_cast<quint8>(status);
}

} // namespace

HxMidiData makeBatchMsg(HxBatchOps op)
{
    HxMidiData md;
    md.format(QStringLiteral("F0 mstr vv 00 F7"), batchHeader, code(op));
    return md;
}

HxMidiData makeBatchValueMsg(quint32 value)
{
    HxMidiData md;
    // v32 spreads the value over five bytes: 300 goes out as 00 00 00 02 2C.
    md.format(QStringLiteral("F0 mstr vv v32 F7"), batchHeader, code(HxBatchOps::Value), value);
    return md;
}

HxMidiData makeBatchStatusMsg(HxBatchOps op, HxBatchStatus status)
{
    HxMidiData md;
    md.format(QStringLiteral("F0 mstr vv vv F7"), batchHeader, code(op), code(status));
    return md;
}

HxMidiData makeBatchStatusValueMsg(HxBatchOps op, HxBatchStatus status, quint32 value)
{
    HxMidiData md;
    // The status sits at offset 7, so the value occupies offsets 8 to 12, not the 7 to 11 that
    // batchArgValue reads.
    md.format(QStringLiteral("F0 mstr vv vv v32 F7"), batchHeader, code(op), code(status), value);
    return md;
}

HxMidiData makeBatchStatusValuesMsg(HxBatchOps op, HxBatchStatus status, quint32 value1,
                                    quint32 value2)
{
    HxMidiData md;
    md.format(QStringLiteral("F0 mstr vv vv v32 v32 F7"), batchHeader, code(op), code(status),
              value1, value2);
    return md;
}

HxMidiData makeBatchUnknownMsg()
{
    HxMidiData md;
    md.format(QStringLiteral("F0 mstr vv F7"), batchHeader, code(HxBatchOps::UnhandledCmd));
    return md;
}

HxMidiData makeBatchTextMsg(const QString& text)
{
    HxMidiData md;
    // The format engine refuses an empty string; an empty text is simply no bytes.
    if (text.isEmpty()) {
        md.format(QStringLiteral("F0 mstr vv F7"), batchHeader, code(HxBatchOps::Text));
    } else {
        md.format(QStringLiteral("F0 mstr vv cstr F7"), batchHeader, code(HxBatchOps::Text),
                  text.toUtf8());
    }
    return md;
}

bool isBatchMessage(const HxMidiData& md)
{
    return md.contains(batchHeaderBytes());
}

HxBatchOps batchOp(const HxMidiData& md)
{
    // The size test comes first and keeps the read at offset 6 inside the message.
    if (md.size() <= opPosition || !isBatchMessage(md)) {
        return HxBatchOps::IllegalOp;
    }
    // The cast does not check the code: a byte without an enumerator passes through as it is, so a
    // switch on the result needs a default branch.
    return static_cast<HxBatchOps>(md.at(opPosition));
}

bool hasBatchArgValue(const HxMidiData& md)
{
    return md.size() >= valueMessageMinSize && isBatchMessage(md);
}

int batchArgValue(const HxMidiData& md, int def)
{
    if (!hasBatchArgValue(md)) {
        return def;
    }
    return md.get35(valuePosition, def);
}
