#pragma once

#include "midilib/HxMidiData.h"

#include <QByteArray>

/// The system-exclusive messages of a .syx file's bytes, and how whole they were.
struct HxSysexReadResult
{
    HxMidiDataList_t messages;
    /// Messages ended by the next F0 instead of their F7 (given an F7 and kept).
    int cutShort = 0;
    /// The bytes ended inside a message, which was dropped.
    bool openAtEnd = false;
};

/// Splits the bytes of a firmware or preset file into messages. Bytes
/// outside a message are ignored; an F0 inside a message closes it with an
/// F7 and starts the next one. A message closed by its F7 is left out when
/// it contains any message of skip, one closed by an F0 only when it equals one.
class HxSysexReader
{
public:
    static HxSysexReadResult read(const QByteArray& data, const HxMidiDataList_t& skip = {});
};
