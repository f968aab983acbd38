#pragma once

#include "rvk/fwupdate/HxDeviceDetails.h"

#include <QObject>
#include <QString>

class HxBootControl;
class HxFirmwareImage;

/// Writes one checked firmware image to a pedal through its boot code:
/// enters the boot code, checks the product, sends every packet with up to
/// three tries (throttled from the first failure on) and leaves the boot
/// code again. Once the first packet has gone out the installation runs to
/// its end or to a packet that failed for good, and after a failed packet
/// (or answers that cannot be matched to their packets) the pedal is left in its boot code: told to
/// leave it with part of an image it would start broken firmware, while in its boot code the update
/// can simply be run again.
class HxFirmwareInstaller : public QObject
{
    Q_OBJECT
public:
    HxFirmwareInstaller(HxBootControl* bootControl, const HxDeviceDetails& details,
                        QObject* parent = nullptr);

    /// Time limit for each packet's acknowledgement; the pedal's is 2000 ms.
    void setPacketTimeout(int ms) { m_packetTimeoutMs = ms; }
    static constexpr int triesPerPacket = 3;

    bool install(const HxFirmwareImage& image);
    /// Why the last install failed, in words for the user.
    QString errorText() const { return m_errorText; }
    /// Whether the last install stopped with the pedal waiting in its boot
    /// code: part of the image written, or the boot code refused to start.
    bool leftInBootCode() const { return m_leftInBootCode; }
    int writeErrors() const { return m_writeErrors; }

signals:
    /// A new step, with the number of packets to come (0 when none).
    void stepStarted(const QString& message, int packets);
    void packetWritten();
    /// 1 after a failed try, 2 when that happened in blind mode.
    void ioHealthChanged(int health);

private:
    bool enterBootCode();
    bool writePackets(const HxFirmwareImage& image);
    bool writePacket(const HxMidiData& packet);
    bool resetDevice();

    HxBootControl* m_bootControl;
    const HxDeviceDetails m_details;
    int m_packetTimeoutMs = 2000;
    QString m_errorText;
    bool m_leftInBootCode = false;
    int m_writeErrors = 0;
};
