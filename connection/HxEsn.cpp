/*
 * Converts serial numbers between a 64-bit value and the eight-byte field used on the wire, and
 * creates new random ones. Reading first finds where the field starts in the message, then
 * rebuilds the value from its groups and compares the sum. Writing does the reverse and can wrap
 * the field in a header and the closing F7.
 */
#include "connection/HxEsn.h"

#include "midilib/HxLogCategories.h"

#include <QDebug>
#include <QRandomGenerator>

namespace HxEsn {

namespace {

constexpr int groupCount = 7;
constexpr int fieldSize = 8;

// Start of the serial field in a reply, or -1 when the reply is too short for it.
int fieldStart(const HxMidiData& reply)
{
    if (reply.size() == fieldSize) {
        return 0;
    }
    // A 16-byte reply has one more byte before the field. The short form needs at least 6 + 8 = 14
    // bytes.
    const int start = reply.size() == 16 ? 7 : 6;
    return reply.size() >= start + fieldSize ? start : -1;
}

quint8 groupSum(const QByteArray& bytes, int start)
{
    unsigned sum = 0;
    for (int i = start; i < start + groupCount; ++i) {
        sum += static_cast<quint8>(bytes.at(i));
    }
    return static_cast<quint8>(sum & 0x7F);
}

} // namespace

bool isEsnReplyValid(const QByteArray& reply)
{
    if (reply.isEmpty()) {
        return false;
    }
    // The long form is recognised by its pattern here, not by its length alone as in fieldStart().
    int start = 0;
    if (HxMidiData(reply).matches("F0 00 01 55 .. .. 21 .. .. .. .. .. .. .. .. F7")) {
        start = 7;
    } else if (static_cast<quint8>(reply.at(0)) == 0xF0) {
        start = 6;
    }
    if (reply.size() < start + fieldSize) {
        return false;
    }
    return groupSum(reply, start) == static_cast<quint8>(reply.at(start + groupCount));
}

quint64 decodeEsn(const HxMidiData& reply, bool ignoreSum)
{
    const int start = fieldStart(reply);
    if (reply.isEmpty() || start < 0) {
        return invalid;
    }
    quint64 value = 0;
    for (int i = start; i < start + groupCount; ++i) {
        // Groups 0 0 0 0 0 1 2 give 1 * 128 + 2 = 130, with a sum of 3.
        value = value * 128 + reply.at(i);
    }
    if (!ignoreSum && groupSum(reply.bytes(), start) != reply.at(start + groupCount)) {
        return invalid;
    }
    return value;
}

HxMidiData encodeEsn(quint64 value, const QString& header)
{
    if (value > maxValue) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("ESN %1 does not fit in seven 7-bit groups").arg(value, 0, 16);
        return HxMidiData();
    }
    QByteArray field(fieldSize, '\0');
    unsigned sum = 0;
    // Filled from the last group backwards, because the lowest seven bits are split off first.
    for (int i = groupCount - 1; i >= 0; --i) {
        field[i] = static_cast<char>(value & 0x7F);
        sum += value & 0x7F;
        value >>= 7;
    }
    field[groupCount] = static_cast<char>(sum & 0x7F);
    if (header.isEmpty()) {
        return HxMidiData(field);
    }

    QString text = header;
    text.remove(QLatin1Char(' '));
    if (!text.startsWith(QLatin1String("F0"), Qt::CaseInsensitive)) {
        text.prepend(QLatin1String("F0"));
    }
    return HxMidiData::concatMidiData(HxMidiData(text), field + QByteArray(1, '\xF7'));
}

quint64 generateEsn()
{
    // 48 bits stay below maxValue, so encodeEsn() accepts every number made here.
    return QRandomGenerator::system()->generate64() & ((quint64(1) << 48) - 1);
}

HxMidiData makeSetEsnMessage(const QString& header)
{
    return encodeEsn(generateEsn(), header);
}

} // namespace HxEsn
