#pragma once

#include "midilib/HxMidiData.h"

#include <QByteArray>
#include <QString>

class HxMidiIdentity;

/// A firmware image for one pedal, read from a .syx file and checked whole
/// before anything of it may reach the pedal: the boot entry of that very
/// product first, then nothing but firmware packets, from the opening packet
/// through the data packets to the closing one. The enable polls and exits
/// an image file carries are left out. Bytes between messages are ignored;
/// a message cut short by another F0 or by the end of the file spoils the
/// whole image.
class HxFirmwareImage
{
public:
    /// Reads the file (or resource) and checks it for the pedal of identity.
    bool load(const QString& path, const HxMidiIdentity& identity);
    /// Checks bytes received from elsewhere; source names them in errors.
    bool parse(const QByteArray& data, const QString& source, const HxMidiIdentity& identity);

    /// The product's boot entry command the image starts with; it is not sent.
    const HxMidiData& entryMessage() const { return m_entry; }
    /// The firmware packets in file order, as the file holds them.
    const HxMidiDataList_t& packets() const { return m_packets; }
    bool isEmpty() const { return m_packets.isEmpty(); }
    /// Why the last load or parse failed, in words for the user.
    QString errorText() const { return m_errorText; }

    /// Larger files are refused unread; the pedals' images are about 400 KB.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

private:
    bool fail(const QString& text);
    bool split(const QByteArray& data, const QString& source, HxMidiDataList_t& messages);
    bool checkPackets(const HxMidiDataList_t& packets);

    HxMidiData m_entry;
    HxMidiDataList_t m_packets;
    QString m_errorText;
};
