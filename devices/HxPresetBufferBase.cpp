/*
 * Holds what the pedals' preset buffers share: the connection, kept as the buffer's own copy, and
 * the test that a message is a whole preset. The test needs no buffer, as size and checksum places
 * come in as arguments.
 */
#include "devices/HxPresetBufferBase.h"

#include "midilib/HxLogCategories.h"

HxPresetBufferBase::HxPresetBufferBase(const HxDeviceConnection& connection)
    : m_connection(connection)
{}

HxPresetBufferBase::~HxPresetBufferBase() = default;

void HxPresetBufferBase::reset()
{
    // Does not throw or stop: a caller that reaches this version gets a log line and an unchanged
    // buffer.
    qCDebug(hxlib_dbg) << "ERROR: METHOD NOT IMPLEMENTED: HxPresetBufferBase::reset";
}

bool HxPresetBufferBase::validatePreset(const HxMidiData& message, int size, int checksumStart,
                                        int checksumLength, int checksumPosition,
                                        QString* errorText)
{
    // Cleared first, so after a success the caller does not find the reason of an earlier failure.
    if (errorText) {
        errorText->clear();
    }
    // The empty test must come first, because the last index of an empty message would be -1.
    if (message.isEmpty() || message.at(message.size() - 1) != 0xF7) {
        qCDebug(hxlib_dbg) << "Data transfer IN - incomplete preset received, never saw EOX";
        if (errorText) {
            *errorText = QStringLiteral("data does not contain EOX (F7) token");
        }
        return false;
    }
    // With the end byte and the size settled, the checksum below is taken over a message of the
    // expected length.
    if (message.size() != size) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Data transfer IN - packet size mismatch: expected %1 got %2")
                   .arg(size)
                   .arg(message.size());
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Bad Packet: ") + message.toHexString(' ', 32);
        if (errorText) {
            *errorText = message.size() < size ? QStringLiteral("data is smaller than valid preset")
                                               : QStringLiteral("data is larger than valid preset");
        }
        return false;
    }
    // The position is tested before it is read. With start 9, length 639 and position 648, bytes 9
    // to 647 are summed and compared with byte 648.
    if (checksumPosition < 0 || checksumPosition >= message.size() ||
        message.checksum(checksumStart, checksumLength) != message.at(checksumPosition)) {
        if (errorText) {
            *errorText =
                QStringLiteral("data checksum mismatch: %1").arg(message.toHexString(' ', 32));
        }
        qCWarning(hxlib_errors) << "The preset data received is corrupt, checksum Error.";
        qCWarning(hxlib_errors).noquote() << message.toHexString(' ', 10) +
                                                 QStringLiteral(" ... ") +
                                                 message.toHexString(' ', message.size() - 20, 20);
        return false;
    }
    return true;
}
