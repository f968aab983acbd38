#pragma once

#include "midilib/HxMidiData.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

/// One message this program sends to a pedal, as it looks when an interface
/// that echoes its input hands it back.
struct RequestPattern
{
    enum LengthRule
    {
        LengthEqual = 1,
        LengthAtLeast = 2,
        LengthAtMost = 3
    };

    QRegularExpression expression;
    LengthRule rule = LengthEqual;
    int length = 0;

    bool lengthFits(int size) const;
};

/// The program's own requests, so that their echoes on an input (MIDI thru)
/// are dropped instead of being taken for the pedal's answers. Built once,
/// never changed; any thread may read it.
class HxOwnRequestTable
{
public:
    HxOwnRequestTable();

    /// The length rule is tested before an expression runs. An expression
    /// matches anywhere in the hex text, but only from the start of a byte:
    /// a hit that begins in the middle of a byte is a coincidence of data
    /// nibbles, never one of our messages.
    bool isOwnRequestEcho(const HxMidiData& md) const;

    const QList<RequestPattern>& entries() const { return m_entries; }

private:
    QList<RequestPattern> m_entries;
};
