#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <vector>

#include "midilib/HxMidiData.h"

/// One row of the manufacturer id list; a three-byte id 00 XX YY is keyed 0xXXYY.
struct HxManufacturerRow
{
    quint32 id;
    const char* name;
};

using HxManufacturerNames_t = QHash<quint32, QByteArray>;

/// The published rows, in the list's order.
const std::vector<HxManufacturerRow>& midiManufacturerRows();
/// A later row with the same id replaces the earlier one.
HxManufacturerNames_t loadManufacturerNames(const std::vector<HxManufacturerRow>& table);
/// Built from midiManufacturerRows() on first use and never changed afterwards,
/// so any thread may read it.
const HxManufacturerNames_t& midiManufacturerNames();

/// A parsed universal identity reply
/// (F0 7E <channel> 06 02 <manufacturer> <family> <member> <version> F7).
class HxMidiIdentity
{
public:
    HxMidiIdentity() = default;
    explicit HxMidiIdentity(const HxMidiData& message);

    void clear();
    /// Leaves the record as it is unless the message is an identity reply of
    /// more than 12 bytes. A reply too short for its version bytes only sets
    /// idLength and reply; the other fields keep what they held.
    void parse(const HxMidiData& message);
    bool isEmpty() const { return m_manufacturerId.isEmpty(); }

    const HxMidiData& manufacturerId() const { return m_manufacturerId; }
    const QString& versionText() const { return m_versionText; }
    int versionNumber() const { return m_versionNumber; }
    int channel() const { return m_channel; }
    const HxMidiData& family() const { return m_family; }
    const HxMidiData& member() const { return m_member; }
    /// F0, the manufacturer id, the family's and the member's first byte.
    const HxMidiData& header() const { return m_header; }
    const HxMidiData& headerF7() const { return m_headerF7; }
    int idLength() const { return m_idLength; }
    const HxMidiData& reply() const { return m_reply; }

    quint8 familyId() const;
    quint16 familyCode() const;
    quint8 memberId() const;
    quint16 memberCode() const;
    /// Rebuilt from the id, familyId() and memberId(); equals header() after a parse.
    HxMidiData headerMessage() const;

    QString manufacturerName() const;
    /// "Drevon", "Kelvane", "Ostrel" or "Unknown".
    QString productName() const;
    QString toString() const;

private:
    HxMidiData m_manufacturerId;
    QString m_versionText;
    int m_versionNumber = 0;
    int m_channel = 0;
    HxMidiData m_family;
    HxMidiData m_member;
    HxMidiData m_header;
    HxMidiData m_headerF7;
    int m_idLength = 1;
    HxMidiData m_reply;
};
