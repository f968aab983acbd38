/*
 * Turns an identity reply and a device name into the record an update works from. The name picks a
 * product row or the boot-code row; the parsed identity gives the message header on which the
 * patterns, the request and the preset messages are built. Offsets and lengths come from one fixed
 * layout, the same for either row. Each fill starts from a fresh record, so nothing of an earlier
 * pedal survives, not even the members clear() leaves alone.
 */
#include "rvk/fwupdate/HxDeviceDetails.h"

#include "devices/HxFam12Layout.h"
#include "devices/HxPedalRecord.h"

namespace {

// A pedal running its boot code names no product: it gets the boot code's row.
const char* const kBootCodeName = "Pellion";
constexpr quint16 kBootCodePresetCount = 50;
constexpr quint16 kBootCodePresetsPerRow = 2;
const char* const kBootCodeImage = ":/images/res/bootcode_100.png";

} // namespace

HxDeviceDetails::HxDeviceDetails()
{
    clear();
}

void HxDeviceDetails::clear()
{
    identity.clear();
    presetMessage.clear();
    factoryPresetMessage.clear();
    writeReplyPattern = QRegularExpression();
    nakPattern = QRegularExpression();
    ackPattern = QRegularExpression();
    presetNumberOffset = 0;
    presetSize = 0;
    presetCount = 0;
    checksumStart = 0;
    presetsPerRow = 0;
    checksumLength = 0;
    checksumOffset = 0;
    nameLength = 0;
    nameOffset = 0;
    imagePath.clear();
    blindMode = false;
}

void HxDeviceDetails::fill(const HxMidiData& identityReply, const QString& deviceName)
{
    *this = HxDeviceDetails();
    // Must run before headerMessage() below, which is asked of this identity.
    identity.parse(identityReply);

    if (const HxPedalRecord* pedal = findPedalRecordNamedIn(deviceName)) {
        name = QLatin1String(pedal->product.productName);
        presetCount = quint16(pedal->product.presetCount);
        presetsPerRow = quint16(pedal->product.presetsPerBank);
        imagePath = QLatin1String(pedal->shell.updateImage);
    } else {
        name = QLatin1String(kBootCodeName);
        presetCount = kBootCodePresetCount;
        presetsPerRow = kBootCodePresetsPerRow;
        imagePath = QLatin1String(kBootCodeImage);
    }

    const HxMidiData header = identity.headerMessage();
    const QString hex = header.toHexString();
    // The hex text has no separators, so four dots stand for any two bytes: after the header,
    // either 67, two bytes, 47 and F7 match, or just 47 and F7.
    readReplyPattern = QRegularExpression(hex + QStringLiteral("(67....47|47)F7"));
    readRequestPattern = QRegularExpression(hex + QStringLiteral("67"));
    // Unlike the patterns, this text puts spaces between bytes and keeps p14 as a literal token.
    presetRequest = (header.toHexString(' ') + QStringLiteral(" 67 p14 F7")).toLatin1();
    presetMessage =
        HxMidiData::concatMidiData(header, QByteArray(1, char(HxFam12Layout::dumpOpcode)));
    factoryPresetMessage =
        HxMidiData::concatMidiData(header, QByteArray(1, char(HxFam12Layout::factoryDumpOpcode)));
    writeReplyPattern = QRegularExpression(hex + QStringLiteral("(62....47|47)F7"));
    nakPattern = QRegularExpression(hex + QStringLiteral("....46F7"));
    ackPattern = QRegularExpression(hex + QStringLiteral("....45F7"));

    presetNumberOffset = HxFam12Layout::numberAt;
    presetSize = HxFam12Layout::presetSize;
    checksumStart = HxFam12Layout::bodyAt;
    checksumLength = HxFam12Layout::checksumLength;
    checksumOffset = HxFam12Layout::checksumAt;
    nameLength = HxFam12Layout::nameLength;
    nameOffset = HxFam12Layout::nameAt;
}
