/*
 * Drives a pedal through a firmware update in a fixed order: check the image against the pedal,
 * enter and verify the boot code, write the packets, reset. install() stops at the first step that
 * fails, with the reason in m_errorText. writePackets() walks the image and writePacket() retries
 * each packet; both rely on HxBootControl for the traffic and for judging the answers. Signals
 * report the progress on the way.
 */
#include "rvk/fwupdate/HxFirmwareInstaller.h"

#include "midilib/HxLogCategories.h"
#include "rvk/fwupdate/HxBootControl.h"
#include "rvk/fwupdate/HxFirmwareImage.h"

#include <QDateTime>

namespace {

// Converted through QLatin1String, so these texts must stay within Latin-1.
const char* const kWrongDeviceText =
    "UPDATE ERROR\n\nThe firmware updater is having trouble talking to selected device.\n\n"
    "PLEASE TRY THIS\n\nDurring firmware updates, only connect one device to the MIDI port.\n\n"
    "SOME DETAILS\n\nIf there are multiple devices in a MIDI daisy-chained configuration, the "
    "firmware updater may have trouble addressing the correct device.";

const char* const kTransferFailedText =
    "<h2>Firmware Updated Failed</h2>The system had trouble transferring data.";

const char* const kUnmatchedText =
    "<h2>Firmware Updated Failed</h2>The device's answers could not be matched to the firmware "
    "packets sent, so it is not known whether it took the whole image.";

} // namespace

HxFirmwareInstaller::HxFirmwareInstaller(HxBootControl* bootControl, const HxDeviceDetails& details,
                                         QObject* parent)
    : QObject(parent), m_bootControl(bootControl), m_details(details)
{}

bool HxFirmwareInstaller::install(const HxFirmwareImage& image)
{
    // Results of an earlier run are cleared first; the packet timeout stays.
    m_errorText.clear();
    m_leftInBootCode = false;
    m_writeErrors = 0;
    if (image.isEmpty()) {
        m_errorText = image.errorText().isEmpty() ? QStringLiteral("No firmware image was read")
                                                  : image.errorText();
        return false;
    }
    // The image was checked for a pedal; make sure it was this one.
    if (image.entryMessage() != HxBootControl::bootEntryMessage(m_details.identity)) {
        m_errorText = QStringLiteral("File does not contain firmware for current device");
        return false;
    }
    // Nothing has been sent to the pedal up to here, so the refusals above leave it untouched.
    if (!enterBootCode()) {
        return false;
    }
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    if (!writePackets(image)) {
        return false;
    }
    qCDebug(hxlib_dbg).noquote()
        << QStringLiteral("Update completed with %1 write errors").arg(m_writeErrors);
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("Reseting Device after %1 seconds")
                                        .arg((QDateTime::currentMSecsSinceEpoch() - start) /
                                             1000.0);
    // Reached only after writePackets() has found the answers to all packets settled.
    if (!resetDevice()) {
        m_errorText = QStringLiteral("Failed to exit boot code after firmware update\n");
        return false;
    }
    return true;
}

bool HxFirmwareInstaller::enterBootCode()
{
    emit stepStarted(QStringLiteral("Enabling Update Mode"), 0);
    if (!m_bootControl->enableBootCode()) {
        m_errorText = QStringLiteral("Failed to enable Boot-code\n");
        // Its boot code answered, refusing: the pedal waits there, not in its firmware.
        m_leftInBootCode = m_bootControl->enableRefusedByBootCode();
        return false;
    }
    // Checked before the first packet, since another product's boot code would otherwise be sent
    // this image.
    if (!m_bootControl->verifyBootDevice(m_details.identity.memberCode())) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Device in BootMode does not match expected device %1")
                   .arg(m_details.identity.memberId());
        m_errorText = QLatin1String(kWrongDeviceText);
        // Sent into its boot code by us, the pedal still holds its own firmware and
        // may go back to it; one found there may hold part of an earlier image.
        if (m_bootControl->enteredBootCode()) {
            m_bootControl->exitBootCode(nullptr);
        }
        return false;
    }
    return true;
}

bool HxFirmwareInstaller::writePackets(const HxFirmwareImage& image)
{
    const HxMidiDataList_t& packets = image.packets();
    const int count = packets.size();
    emit stepStarted(
        QStringLiteral("Loading New %1 %2").arg(m_details.name, QStringLiteral("Firmware")), count);
    qCDebug(hxlib_dbg) << "Starting the update process";
    // Twenty log lines over the whole image, however short it is.
    const int step = qMax(1, count / 20);
    for (int sent = 0; sent < count; ++sent) {
        if (!writePacket(packets.at(sent))) {
            qCDebug(hxlib_dbg)
                << "Aborting Firmware Update - failures due to writeFirmwareUpdateMsg()";
            qCDebug(hxlib_dbg).noquote() << "BootCtrl Last Error = " + m_bootControl->lastError();
            // Holds for the first packet too: no exit is sent from here, so the pedal stays in its
            // boot code.
            m_leftInBootCode = true;
            m_errorText = QLatin1String(
                m_bootControl->repliesUnattributable() ? kUnmatchedText : kTransferFailedText);
            return false;
        }
        // Sent once per accepted packet, not per try, so a full run emits it as often as the
        // number given in stepStarted().
        emit packetWritten();
        // Integer division sets the step: 410 packets give 20 and as many lines, 30 packets give 1
        // and 30 lines. The floor of 1 keeps % from dividing by zero. Packet 20 of 410 logs 2000 /
        // 410, which is 4%.
        if ((sent + 1) % step == 0) {
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("%1% complete").arg((sent + 1) * 100 / count);
        }
    }
    // Told to restart, the pedal would run whatever it took; so only when
    // every packet's own answer was an acceptance.
    if (!m_bootControl->packetRepliesSettled()) {
        qCDebug(hxlib_dbg) << "Aborting Firmware Update - packet answers do not match the packets";
        m_leftInBootCode = true;
        m_errorText = QLatin1String(kUnmatchedText);
        return false;
    }
    return true;
}

bool HxFirmwareInstaller::writePacket(const HxMidiData& packet)
{
    for (int attempt = 1; attempt <= triesPerPacket; ++attempt) {
        // Each try starts from the packet as the image holds it, whatever the call did to the last
        // copy.
        HxMidiData copy = packet;
        if (m_bootControl->writeFirmwareUpdateMsg(copy, m_packetTimeoutMs)) {
            return true;
        }
        // Counts failed tries, not packets: one accepted on the third try adds 2.
        ++m_writeErrors;
        // Not tried again: once answers cannot be matched, an acceptance would no longer show
        // which packet it is for.
        if (m_bootControl->repliesUnattributable()) {
            return false;
        }
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Firmware Write Failure") + (attempt < triesPerPacket
                                                               ? QStringLiteral(" Trying again")
                                                               : QStringLiteral("Giving Up"));
        m_bootControl->throttleOutput();
        // Follows the third failure as well, just before the packet is given up.
        emit ioHealthChanged(m_bootControl->isBlindMode() ? 2 : 1);
    }
    return false;
}

bool HxFirmwareInstaller::resetDevice()
{
    emit stepStarted(QStringLiteral("Device Reset In Progress..."), 0);
    return m_bootControl->exitBootCode(nullptr);
}
