#pragma once

#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

/// A pedal's electronic serial number (ESN) on the wire: eight bytes, the
/// value in seven 7-bit groups (most significant first) and their 7-bit sum.
namespace HxEsn {

/// All bits set: no serial number, or one with a bad sum.
constexpr quint64 invalid = HxInvalidEsn;
/// Seven 7-bit groups.
constexpr quint64 maxValue = (quint64(1) << 49) - 1;

/// Whether the serial field of a reply (long form "F0 00 01 55 12 pp 21 ...",
/// short form without the 21, or a bare field) has a correct sum.
bool isEsnReplyValid(const QByteArray& reply);
/// The value of a bare 8-byte field, a 16-byte long or a 15-byte short reply;
/// invalid for an empty or too short message and, unless ignoreSum, for a bad sum.
quint64 decodeEsn(const HxMidiData& reply, bool ignoreSum);
/// The 8-byte field with an empty header, else header (hex text, "F0" added
/// when missing), field and F7. Empty, with a log line, for a value above maxValue.
HxMidiData encodeEsn(quint64 value, const QString& header);
/// A new random 48-bit serial number from the system's random source.
quint64 generateEsn();
/// The serial-number write of a new random serial number; header is the hex
/// text of the pedal's message header followed by 20.
HxMidiData makeSetEsnMessage(const QString& header);

} // namespace HxEsn
