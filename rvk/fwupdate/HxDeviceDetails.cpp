#include "rvk/fwupdate/HxDeviceDetails.h"

#include "devices/HxFam12Layout.h"

#include <array>

namespace {

struct ProductRow
{
    const char* word;
    quint16 presetCount;
    quint16 presetsPerRow;
    const char* imagePath;
};

// Searched in this order; the last row has no word and takes every other name.
constexpr std::array<ProductRow, 4> kProducts{{
    {"Drevon", 200, 2, ":/images/res/drevon_100.png"},
    {"Kelvane", 200, 2, ":/images/res/kelvane_100.png"},
    {"Ostrel", 300, 3, ":/res/ostrel_large.png"},
    {nullptr, 50, 2, ":/images/res/bootcode_100.png"},
}};

const ProductRow& rowFor(const QString& deviceName)
{
    for (const ProductRow& row : kProducts) {
        if (!row.word || deviceName.contains(QLatin1String(row.word))) {
            return row;
        }
    }
    return kProducts.back();
}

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
    identity.parse(identityReply);

    const ProductRow& row = rowFor(deviceName);
    name = row.word ? QLatin1String(row.word) : QStringLiteral("Pellion");
    presetCount = row.presetCount;
    presetsPerRow = row.presetsPerRow;
    imagePath = QLatin1String(row.imagePath);

    const HxMidiData header = identity.headerMessage();
    const QString hex = header.toHexString();
    readReplyPattern = QRegularExpression(hex + QStringLiteral("(67....47|47)F7"));
    readRequestPattern = QRegularExpression(hex + QStringLiteral("67"));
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
