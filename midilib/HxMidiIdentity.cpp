/*
 * Recognises a MIDI identity reply and breaks it into manufacturer id, channel, family, member and
 * version, then turns those into names and a one-line description. Parsing fills the fields once,
 * and the accessors work from them without going back to the message. Manufacturer names come from
 * a table shared by the whole process, while product names are fixed in the code.
 */
#include "midilib/HxMidiIdentity.h"

// A later row with the same id replaces an earlier one.
HxManufacturerNames_t loadManufacturerNames(const std::vector<HxManufacturerRow>& table)
{
    HxManufacturerNames_t names;
    names.reserve(static_cast<int>(table.size()));
    for (const HxManufacturerRow& row : table) {
        names.insert(row.id, QByteArray(row.name));
    }
    return names;
}

const HxManufacturerNames_t& midiManufacturerNames()
{
    // Built on the first call and then reused, so the returned reference stays valid between
    // calls.
    static const HxManufacturerNames_t names = loadManufacturerNames(midiManufacturerRows());
    return names;
}

namespace {

quint8 lowByte(const HxMidiData& code)
{
    return code.isEmpty() ? 0 : code.at(0);
}

// Combines two bytes low byte first: 02 01 gives 2 + 1 * 256 = 258. A missing second byte counts
// as 0, and empty data gives 0.
quint16 code16(const HxMidiData& code)
{
    if (code.isEmpty()) {
        return 0;
    }
    const int high = code.size() > 1 ? code.at(1) : 0;
    return static_cast<quint16>(code.at(0) + high * 256);
}

int digitValue(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

} // namespace

HxMidiIdentity::HxMidiIdentity(const HxMidiData& message)
{
    parse(message);
}

void HxMidiIdentity::clear()
{
    *this = HxMidiIdentity();
}

// Fields are not reset here: a rejected message leaves earlier values in place, so call clear()
// before reusing an object.
void HxMidiIdentity::parse(const HxMidiData& message)
{
    if (!message.matches("F0 7E XX 06 02") || message.size() <= 12) {
        return;
    }

    // A leading 00 marks a three-byte id, which pushes every later field back by two bytes.
    const int shift = message.at(5) == 0x00 ? 2 : 0;
    m_idLength = shift ? 3 : 1;

    // The last version byte sits at 13 + shift, so this is the shortest size that keeps every read
    // below in range. A shorter match sets only the id length and the reply.
    if (message.size() >= 14 + shift) {
        m_manufacturerId = HxMidiData(message.mid(5, m_idLength));
        m_channel = message.at(2);
        m_family = HxMidiData(message.mid(6 + shift, 2));
        m_member = HxMidiData(message.mid(8 + shift, 2));
        QByteArray header(1, '\xF0');
        header += m_manufacturerId.bytes();
        header += message.mid(6 + shift, 1);
        header += message.mid(8 + shift, 1);
        m_header = HxMidiData(header);
        m_headerF7 = HxMidiData(header + '\xF7');

        QString text;
        for (int i = 0; i < 4; ++i) {
            if (i) {
                text += QLatin1Char('.');
            }
            text += QLatin1Char(static_cast<char>(message.at(10 + shift + i)));
        }
        m_versionText = text;
        m_versionNumber = digitValue(text.at(0)) * 1000 + digitValue(text.at(2)) * 100 +
                          digitValue(text.at(4)) * 10 + digitValue(text.at(6));
    }
    m_reply = message;
}

quint8 HxMidiIdentity::familyId() const
{
    return lowByte(m_family);
}

quint16 HxMidiIdentity::familyCode() const
{
    return code16(m_family);
}

quint8 HxMidiIdentity::memberId() const
{
    return lowByte(m_member);
}

quint16 HxMidiIdentity::memberCode() const
{
    return code16(m_member);
}

HxMidiData HxMidiIdentity::headerMessage() const
{
    HxMidiData md;
    md.format("F0 mstr vv vv", m_manufacturerId.toHexString(' '), familyId(), memberId());
    return md;
}

QString HxMidiIdentity::manufacturerName() const
{
    if (m_manufacturerId.isEmpty()) {
        return QStringLiteral("unknown");
    }
    const quint32 id = static_cast<quint32>(m_manufacturerId.getValue(0, m_idLength));
    // 00 00 YY keys as YY, which is a one-byte id's key: never name it from that row.
    const bool threeByteAmongOneByte = m_idLength == 3 && id < 0x100;
    const auto& names = midiManufacturerNames();
    const auto it = threeByteAmongOneByte ? names.constEnd() : names.constFind(id);
    if (it == names.constEnd()) {
        return QStringLiteral("unknown ") + QString::number(id, 16).toUpper();
    }
    return QString::fromLatin1(it.value());
}

QString HxMidiIdentity::productName() const
{
    // The family test uses the low byte alone, whereas the member is compared as a full 16-bit
    // code.
    if (familyId() != 0x12 || manufacturerName() != QLatin1String("Velmari")) {
        return QStringLiteral("Unknown");
    }
    switch (memberCode()) {
    case 1:
        return QStringLiteral("Drevon");
    case 2:
        return QStringLiteral("Kelvane");
    case 3:
        return QStringLiteral("Ostrel");
    default:
        return QStringLiteral("Unknown");
    }
}

QString HxMidiIdentity::toString() const
{
    // Handled first because family 02 00 fails the 0x12 test in productName() and would be shown
    // as "Unknown".
    if (m_manufacturerId.toHexString() == QLatin1String("000155") &&
        m_family.toHexString() == QLatin1String("0200") &&
        m_member.toHexString() == QLatin1String("0200")) {
        return QStringLiteral("Velmari BC, v") + m_versionText;
    }

    const QLatin1Char blank(' ');
    // The channel is stored from 0 and shown from 1.
    return QStringLiteral("Identity: ") + m_manufacturerId.toHexString() + QStringLiteral(" (") +
           manufacturerName() + QStringLiteral(") ") + productName() + blank +
           m_family.toHexString() + blank + m_member.toHexString() + blank + m_versionText + blank +
           QStringLiteral("Midi Channel: ") + QString::number(m_channel + 1);
}
