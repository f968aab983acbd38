#include "connection/HxOwnRequestTable.h"

#include <QRegularExpressionMatch>

namespace {

struct Row
{
    const char* pattern;
    RequestPattern::LengthRule rule;
    int length;
};

// Everything here is something this program sends to a pedal.
const Row kRows[] = {
    // a preset written to the pedal (650 bytes)
    {"F0000155....62", RequestPattern::LengthAtLeast, 200},
    // wrapped control change, note on, note off
    {"F0000155....(3[0-2])", RequestPattern::LengthEqual, 10},
    // wrapped program change
    {"F0000155....33", RequestPattern::LengthEqual, 9},
    // serial-number request
    {"F0000155....21F7", RequestPattern::LengthEqual, 8},
    // segment checksum request
    {"F0000155....34........F7", RequestPattern::LengthEqual, 12},
    // the editor's opcode-26 message
    {"F0000155....26F7", RequestPattern::LengthEqual, 8},
    // the editor's six-character display text
    {"F0000155....24............F7", RequestPattern::LengthEqual, 14},
    // universal identity request
    {"F07E..0601F7", RequestPattern::LengthEqual, 6},
    // preset read request
    {"F000015512..67", RequestPattern::LengthAtMost, 10},
    // the device model's parameter message
    {"F000015512..6E", RequestPattern::LengthAtMost, 10},
    // global-settings request
    {"F000015512..6B7F00F7", RequestPattern::LengthEqual, 10},
    // one global setting
    {"F000015512..6A........F7", RequestPattern::LengthEqual, 12},
    // serial-number write
    {"F000015512..20", RequestPattern::LengthEqual, 16},
};

} // namespace

bool RequestPattern::lengthFits(int size) const
{
    switch (rule) {
    case LengthEqual:
        return size == length;
    case LengthAtLeast:
        return size >= length;
    case LengthAtMost:
        return size <= length;
    }
    return false;
}

HxOwnRequestTable::HxOwnRequestTable()
{
    for (const Row& row : kRows) {
        RequestPattern entry;
        entry.expression = QRegularExpression(QString::fromLatin1(row.pattern),
                                              QRegularExpression::CaseInsensitiveOption);
        entry.expression.optimize();
        entry.rule = row.rule;
        entry.length = row.length;
        m_entries.append(entry);
    }
}

bool HxOwnRequestTable::isOwnRequestEcho(const HxMidiData& md) const
{
    QString hex;
    for (const RequestPattern& entry : m_entries) {
        if (!entry.lengthFits(md.size())) {
            continue;
        }
        if (hex.isEmpty()) {
            hex = md.toHexString();
        }
        // A hit inside a byte may hide one that starts a nibble later.
        for (int from = 0;;) {
            const QRegularExpressionMatch m = entry.expression.match(hex, from);
            if (!m.hasMatch()) {
                break;
            }
            if (m.capturedStart() % 2 == 0) {
                return true;
            }
            from = m.capturedStart() + 1;
        }
    }
    return false;
}
