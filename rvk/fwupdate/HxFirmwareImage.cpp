/*
 * Turns the bytes of a .syx file into a checked list of firmware packets, or into an error text.
 * load() guards the file access and hands the bytes to parse(), which has split() cut them into
 * messages, compares the first with the boot entry for the given identity and lets checkPackets()
 * test the rest. Refusals go through fail(), so after a load the object holds either a checked set
 * of packets or none.
 */
#include "rvk/fwupdate/HxFirmwareImage.h"

#include "midilib/HxMidiIdentity.h"
#include "rvk/fwupdate/HxBootControl.h"
#include "rvk/fwupdate/HxSysexReader.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Byte 7 of a packet: its place in the image.
constexpr int kKind = 7;
constexpr quint8 kOpening = 0x00;
constexpr quint8 kData = 0x01;
constexpr quint8 kClosing = 0x02;

// Looks between the first and last byte, the F0 and F7 of a SysEx message: MIDI data bytes have 7
// bits, so 0x80 and up is refused there.
bool holdsOnlyDataBytes(const HxMidiData& message)
{
    for (int i = 1; i < message.size() - 1; ++i) {
        if (message.at(i) & 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

bool HxFirmwareImage::fail(const QString& text)
{
    // Drops an image loaded earlier as well, so that isEmpty() is true after a failed load. The
    // false is for callers to pass on.
    m_entry.clear();
    m_packets.clear();
    m_errorText = text;
    return false;
}

bool HxFirmwareImage::load(const QString& path, const HxMidiIdentity& identity)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (path.startsWith(QLatin1Char(':'))) {
            return fail(
                QStringLiteral(
                    "Kavri includes no built-in firmware image (%1 is not part of this program).\n"
                    "Choose a firmware image file from the maker or use the online update.")
                    .arg(path));
        }
        return fail(path + QStringLiteral(" dose not exists\n"));
    }
    if (info.size() > maxFileSize) {
        return fail(QStringLiteral("%1 is too large to be a firmware image (%2 bytes)")
                        .arg(path)
                        .arg(info.size()));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("Unable to open the file: ") + path);
    }
    // Bounded, so a file that grows after the size check cannot fill the memory.
    const QByteArray data = file.read(maxFileSize + 1);
    // read() returns what it got on an error too, so only error() shows a broken read.
    if (file.error() != QFileDevice::NoError) {
        return fail(QStringLiteral("Unable to read the file: ") + path);
    }
    return parse(data, path, identity);
}

bool HxFirmwareImage::split(const QByteArray& data, const QString& source,
                            HxMidiDataList_t& messages)
{
    const HxSysexReadResult read = HxSysexReader::read(
        data, {HxMidiData("F0 00 01 55 42 11 F7"), HxMidiData("F0 00 01 55 42 01 F7")});
    if (read.cutShort > 0) {
        return fail(
            QStringLiteral("%1 is damaged: a message is cut short by the next one").arg(source));
    }
    if (read.openAtEnd) {
        return fail(QStringLiteral("%1 is incomplete: it ends inside a message").arg(source));
    }
    messages = read.messages;
    return true;
}

bool HxFirmwareImage::checkPackets(const HxMidiDataList_t& packets)
{
    if (packets.isEmpty()) {
        return fail(QStringLiteral("The image holds no firmware packets"));
    }
    for (int i = 0; i < packets.size(); ++i) {
        const HxMidiData& packet = packets.at(i);
        if (!HxBootControl::isFirmwarePacket(packet) || !holdsOnlyDataBytes(packet)) {
            return fail(QStringLiteral("Packet %1 of the image is not a firmware packet: %2")
                            .arg(i + 1)
                            .arg(packet.toHexString(' ', 12)));
        }
        // Four packets must carry 0x00, 0x01, 0x01, 0x02 in byte 7. Cut after the third, the list
        // ends with 0x01 where 0x02 is expected and is reported as incomplete.
        const quint8 expected = i == 0 ? kOpening : (i == packets.size() - 1 ? kClosing : kData);
        if (packet.at(kKind) != expected) {
            if (i == packets.size() - 1) {
                return fail(QStringLiteral(
                    "The image is incomplete: it does not end with its closing packet"));
            }
            return fail(QStringLiteral("Packet %1 of the image is out of place").arg(i + 1));
        }
    }
    return true;
}

bool HxFirmwareImage::parse(const QByteArray& data, const QString& source,
                            const HxMidiIdentity& identity)
{
    m_errorText.clear();
    HxMidiDataList_t messages;
    if (!split(data, source, messages)) {
        return false;
    }
    // first() below needs a list that is not empty.
    if (messages.isEmpty()) {
        return fail(source + QStringLiteral(" did not contain any MIDI data\n"));
    }
    const HxMidiData entry = HxBootControl::bootEntryMessage(identity);
    if (identity.isEmpty() || messages.first() != entry) {
        return fail(QStringLiteral("File does not contain firmware for current device"));
    }
    // With the entry gone, packet numbers in errors count from the first firmware packet.
    messages.removeFirst();
    if (!checkPackets(messages)) {
        return false;
    }
    // Stored only after the last check has passed.
    m_entry = entry;
    m_packets = messages;
    return true;
}
