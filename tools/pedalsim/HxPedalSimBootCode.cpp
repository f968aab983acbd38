/*
 * Plays the boot loader of a pedal: an entry message switches it on, it then answers queries and
 * firmware packets, and an exit message switches it off. handle() decides by m_bootMode whether a
 * message is consumed here and gives boot mode traffic to answerBootMode(), which sends packets on
 * to answerPacket(). Accepted packets set m_imageClosed, which the exit reads to decide whether
 * the installed version changes. Faults taken from command line options alter or suppress the
 * replies along that path. The answering helpers take no lock and rely on handle() holding m_lock.
 */
#include "tools/pedalsim/HxPedalSimBootCode.h"

#include <QCommandLineParser>
#include <QMutexLocker>

namespace {

constexpr quint8 kBootFamily = 0x42;
constexpr quint8 kQuery = 0x08;
constexpr quint8 kExit = 0x01;
constexpr quint8 kDeviceCheck = 0x0D;
constexpr quint8 kPacket = 0x0C;
constexpr quint8 kEnable = 0x11;
// Sent under 12 and the product number, not under kBootFamily, so isBootCodeMessage() does not
// match an entry and handle() compares it whole.
constexpr quint8 kEntry = 0x1B;
// Indexes count F0 as 0: the prefix fills 0 to 4, so the opcode is at 5.
constexpr int kOpcode = 5;
// A packet's kind (00 opening, 01 data, 02 closing) and the byte the sender sets to 03.
constexpr int kKind = 7;
constexpr int kMarker = 8;

const QByteArray& bootPrefix()
{
    // The length 4 is needed because the second byte is 00, which would end a plain C string after
    // F0.
    static const QByteArray prefix = QByteArray("\xF0\x00\x01\x55", 4) + char(kBootFamily);
    return prefix;
}

// Wraps the values in prefix and F7, one byte each: {0C, 00} becomes F0 00 01 55 42 0C 00 F7. A
// bare opcode gives seven bytes, the length answerBootMode() tests for.
QByteArray bootMessage(std::initializer_list<int> rest)
{
    QByteArray b = bootPrefix();
    for (int v : rest) {
        b.append(static_cast<char>(v));
    }
    b.append('\xF7');
    return b;
}

bool isWellFormedPacket(const QByteArray& b)
{
    // Ten bytes are the least that hold a marker at index 8 and F7 after it. The size test must
    // come first, since the later ones index into the array.
    if (b.size() < 10 || static_cast<quint8>(b.at(b.size() - 1)) != 0xF7 ||
        static_cast<quint8>(b.at(kMarker)) != 0x03) {
        return false;
    }
    // Between F0 and F7 MIDI allows only data bytes, so a set top bit makes the packet malformed.
    for (int i = 1; i < b.size() - 1; ++i) {
        if (static_cast<quint8>(b.at(i)) & 0x80) {
            return false;
        }
    }
    return true;
}

// An absent option counts as success and leaves *pick as the caller set it; *why is written only
// on failure.
bool parsePickOption(const QCommandLineParser& parser, const char* name, HxPedalFaultPick* pick,
                     QString* why)
{
    if (!parser.isSet(QLatin1String(name)) ||
        HxPedalFaultPick::parse(parser.value(QLatin1String(name)), pick)) {
        return true;
    }
    *why = QStringLiteral("--%1 wants N, N-M, N-, *N or all").arg(QLatin1String(name));
    return false;
}

// Both limits are inclusive, and *value changes only when the text is a number within them, so a
// default survives an absent or bad option.
bool parseIntOption(const QCommandLineParser& parser, const char* name, int min, int max,
                    int* value, QString* why)
{
    if (!parser.isSet(QLatin1String(name))) {
        return true;
    }
    bool ok = false;
    const int v = parser.value(QLatin1String(name)).toInt(&ok);
    if (!ok || v < min || v > max) {
        *why = QStringLiteral("--%1 wants a number from %2 to %3")
                   .arg(QLatin1String(name))
                   .arg(min)
                   .arg(max);
        return false;
    }
    *value = v;
    return true;
}

} // namespace

void HxPedalSimBootFaults::addOptions(QCommandLineParser& parser)
{
    parser.addOptions({
        {"boot-never-enter", "Ignore the boot entry: never run the boot code."},
        {"boot-enable-status", "Enable reply status: 0 running, 1 rejected, 2 failed, -1 none (0).",
         "status"},
        {"boot-silent-query", "Leave the boot query unanswered in boot mode."},
        {"boot-member", "Member code the device check reports (the product's).", "code"},
        {"boot-fail-packets", "Fail these firmware packets (retries count).", "pick"},
        {"boot-fail-status", "Status of a failed packet: 1 bad packet, 2 write failed (1).",
         "status"},
        {"boot-drop-packets", "Leave these firmware packets unanswered.", "pick"},
        {"boot-short-replies", "Answer packets in the short form 42 ss F7."},
        {"boot-version-after", "Firmware version after a whole image (unchanged).", "version"},
    });
}

bool HxPedalSimBootFaults::fromOptions(const QCommandLineParser& parser,
                                       HxPedalSimBootFaults* faults, QString* why)
{
    faults->neverEnter = parser.isSet(QStringLiteral("boot-never-enter"));
    faults->silentBootQuery = parser.isSet(QStringLiteral("boot-silent-query"));
    faults->shortPacketReplies = parser.isSet(QStringLiteral("boot-short-replies"));
    // The chain stops at the first bad option, so *why describes that one. Options before it have
    // already been stored in *faults by then.
    return parseIntOption(parser, "boot-enable-status", -1, 2, &faults->enableStatus, why) &&
           parseIntOption(parser, "boot-member", 0, 127, &faults->reportedMember, why) &&
           parsePickOption(parser, "boot-fail-packets", &faults->failPacket, why) &&
           parseIntOption(parser, "boot-fail-status", 1, 2, &faults->failStatus, why) &&
           parsePickOption(parser, "boot-drop-packets", &faults->dropPacket, why) &&
           parseIntOption(parser, "boot-version-after", 0, 9999, &faults->versionAfterUpdate, why);
}

HxPedalSimBootCode::HxPedalSimBootCode(int product) : m_product(product) {}

void HxPedalSimBootCode::setFaults(const HxPedalSimBootFaults& faults)
{
    QMutexLocker locker(&m_lock);
    m_faults = faults;
    // Pick numbers start again at 1 with the new faults; boot mode and the recorded traffic stay
    // as they are.
    m_packetCount = 0;
}

HxPedalSimBootFaults HxPedalSimBootCode::faults() const
{
    QMutexLocker locker(&m_lock);
    return m_faults;
}

HxMidiData HxPedalSimBootCode::bootIdentityReply(int deviceId)
{
    // The loader names the maker but no product (family and member 02 00),
    // and its version text starts with "B".
    const char reply[] = {'\xF0', '\x7E', static_cast<char>(deviceId & 0x7F),
                          0x06,   0x02,   0x00,
                          0x01,   0x55,   0x02,
                          0x00,   0x02,   0x00,
                          'B',    '1',    '0',
                          '0',    '\xF7'};
    return HxMidiData(QByteArray(reply, sizeof(reply)));
}

// Byte 2, the device id, is not compared, so a request to any id matches; answerBootMode() echoes
// that id in the reply.
bool HxPedalSimBootCode::isIdentityRequest(const HxMidiData& message)
{
    const QByteArray& b = message.bytes();
    return b.size() == 6 && b.startsWith("\xF0\x7E") && b.endsWith("\x06\x01\xF7");
}

bool HxPedalSimBootCode::isBootCodeMessage(const HxMidiData& message)
{
    // More than five bytes guarantees that the opcode index can be read.
    return message.size() > kOpcode && message.bytes().startsWith(bootPrefix());
}

// Returns true when the message is used up here, even if nothing is answered, and false when it is
// left to the normal firmware. In boot mode that is true for every message.
bool HxPedalSimBootCode::handle(const HxMidiData& message,
                                const std::function<HxMidiData()>& identityReply,
                                QList<HxMidiData>& out)
{
    // Carries the exit out of the locked block. installedVersion() takes m_lock too, so an
    // identityReply that calls it must not run while the lock is held.
    bool exited = false;
    {
        QMutexLocker locker(&m_lock);
        if (!m_bootMode) {
            const QByteArray entry("\xF0\x00\x01\x55\x12", 5);
            if (message.bytes() ==
                entry + static_cast<char>(m_product) + static_cast<char>(kEntry) + '\xF7') {
                // With neverEnter the entry is still consumed, but neither the mode nor the count
                // of entries changes.
                if (!m_faults.neverEnter) {
                    m_bootMode = true;
                    ++m_entries;
                }
                return true;
            }
            // The normal firmware does not speak the boot code.
            return isBootCodeMessage(message);
        }
        answerBootMode(message, &exited, out);
    }
    // Asked outside the lock: the identity reads the version the exit may have set.
    if (exited) {
        out.append(identityReply());
    }
    return true;
}

void HxPedalSimBootCode::answerBootMode(const HxMidiData& message, bool* exited,
                                        QList<HxMidiData>& out)
{
    // Must precede the prefix test, which an identity request fails and which would drop it
    // without an answer.
    if (isIdentityRequest(message)) {
        out.append(bootIdentityReply(message.at(2)));
        return;
    }
    if (!isBootCodeMessage(message)) {
        return;
    }
    const QByteArray& b = message.bytes();
    const quint8 op = static_cast<quint8>(b.at(kOpcode));
    // Packets of any length go on, since answerPacket() judges their form; the bare commands below
    // must be exactly seven bytes or they end up refused.
    if (op == kPacket) {
        answerPacket(message, out);
    } else if (op == kQuery && b.size() == 7) {
        if (!m_faults.silentBootQuery) {
            out.append(HxMidiData(bootMessage({kQuery, 0x00, m_product})));
        }
    } else if (op == kEnable && b.size() == 7) {
        if (m_faults.enableStatus >= 0) {
            out.append(HxMidiData(bootMessage({kEnable, m_faults.enableStatus})));
        }
    } else if (op == kDeviceCheck &&
               b == bootMessage({kDeviceCheck, 2, 0, 0xF, 0xF, 0xF, 0xF, 8})) {
        // A negative reportedMember selects the real product. The code goes out high byte first,
        // so 3 is sent as 00 03.
        const int member = m_faults.reportedMember >= 0 ? m_faults.reportedMember : m_product;
        out.append(HxMidiData(bootMessage(
            {kDeviceCheck, 2, 0, 0xF, 0xF, 0xF, 0xF, 8, member >> 8, member & 0xFF, 0x00, 0x00})));
    } else if (op == kExit && b.size() == 7) {
        m_bootMode = false;
        // Notes how many packets had been accepted by this exit, as a running total: five packets,
        // an exit, three more and another exit give 5, 8.
        m_exits.append(m_accepted.size());
        if (m_imageClosed && m_faults.versionAfterUpdate >= 0) {
            m_installedVersion = m_faults.versionAfterUpdate;
        }
        // Cleared so that a later exit without a new closing packet does not set the version
        // again.
        m_imageClosed = false;
        *exited = true;
    } else {
        m_refused.append(message);
        out.append(HxMidiData(bootMessage({kPacket, 0x01})));
    }
}

// The short form puts the status where the opcode would be: success is 42 00 F7 instead of 42 0C
// 00 F7.
HxMidiData HxPedalSimBootCode::packetReply(int status) const
{
    if (m_faults.shortPacketReplies) {
        return HxMidiData(bootMessage({status}));
    }
    return HxMidiData(bootMessage({kPacket, status}));
}

void HxPedalSimBootCode::answerPacket(const HxMidiData& message, QList<HxMidiData>& out)
{
    m_packets.append(message);
    // Counts every arrival, retries included: if only packet 3 is picked to fail, its retry is
    // number 4 and passes. Dropping is tested first, so a packet picked for both faults gets no
    // answer.
    const int n = ++m_packetCount;
    if (m_faults.dropPacket.picks(n)) {
        return;
    }
    if (!isWellFormedPacket(message.bytes())) {
        out.append(packetReply(0x01));
        return;
    }
    if (m_faults.failPacket.picks(n)) {
        out.append(packetReply(m_faults.failStatus));
        return;
    }
    // Only packets that get this far can open or close the image; dropped, malformed and failed
    // ones leave m_imageClosed alone.
    m_accepted.append(message);
    const quint8 kind = message.at(kKind);
    if (kind == 0x00) {
        m_imageClosed = false;
    } else if (kind == 0x02) {
        m_imageClosed = true;
    }
    out.append(packetReply(0x00));
}

bool HxPedalSimBootCode::inBootMode() const
{
    QMutexLocker locker(&m_lock);
    return m_bootMode;
}

// Holds every packet that arrived in boot mode, including those dropped or failed.
HxMidiDataList_t HxPedalSimBootCode::packets() const
{
    QMutexLocker locker(&m_lock);
    return m_packets;
}

HxMidiDataList_t HxPedalSimBootCode::acceptedPackets() const
{
    QMutexLocker locker(&m_lock);
    return m_accepted;
}

HxMidiDataList_t HxPedalSimBootCode::refused() const
{
    QMutexLocker locker(&m_lock);
    return m_refused;
}

QList<int> HxPedalSimBootCode::exits() const
{
    QMutexLocker locker(&m_lock);
    return m_exits;
}

int HxPedalSimBootCode::entries() const
{
    QMutexLocker locker(&m_lock);
    return m_entries;
}

int HxPedalSimBootCode::installedVersion() const
{
    QMutexLocker locker(&m_lock);
    return m_installedVersion;
}

// Empties the record only. Boot mode, the installed version, the faults and the packet count
// behind the picks carry on, so clearing in mid-transfer does not renumber packets.
void HxPedalSimBootCode::clearRecord()
{
    QMutexLocker locker(&m_lock);
    m_packets.clear();
    m_accepted.clear();
    m_refused.clear();
    m_exits.clear();
    m_entries = 0;
}
