#pragma once

#include "midilib/HxMidiData.h"

#include <QString>

#include <ostream>

// Hex text of a record, two upper-case digits a byte, no separators.
inline QString hexOf(const HxMidiData& md)
{
    return md.toHexString();
}

// A record from compact hex text; test data is always valid hex.
inline HxMidiData fromHex(const char* hex)
{
    return HxMidiData(QByteArray::fromHex(hex));
}

// Lets GoogleTest print texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
