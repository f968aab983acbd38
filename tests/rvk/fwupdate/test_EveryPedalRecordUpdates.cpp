// Every pedal record through the firmware update: a pedal added to the
// records gets its update details, its required firmware, its place among
// the boot code's member codes and its test images from its record alone.
#include "devices/HxDeviceConnection.h"
#include "devices/HxPedalRecord.h"
#include "resources/KavriResources.h"
#include "rvk/fwupdate/HxDeviceDetails.h"
#include "rvk/fwupdate/HxDeviceUpdaterMgr.h"
#include "rvk/fwupdate/HxTestFirmware.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

namespace {

const bool builtInImagesRegistered = (initKavriResources(), true);

// The identity reply of the pedal running the given firmware number (three digits).
HxMidiData identityReply(const HxPedalRecord& pedal, int firmware)
{
    HxMidiData reply;
    const QByteArray version = QByteArray::number(firmware).rightJustified(4, '0');
    reply.format(QStringLiteral("F0 7E 00 06 02 00 01 55 12 00 VV 00 CSTR F7"),
                 pedal.product.productId, version.constData());
    return reply;
}

HxDeviceConnection connectionOf(const HxPedalRecord& pedal, int firmware)
{
    HxDeviceConnection connection;
    connection.setIdentityFromReply(identityReply(pedal, firmware));
    return connection;
}

} // namespace

TEST(EveryPedalRecordUpdates, TheNameFindsItsOwnRecord)
{
    // Found by the first name a device name holds: no name may hold an earlier one.
    for (const HxPedalRecord* pedal : pedalRecords()) {
        EXPECT_EQ(findPedalRecordNamedIn(QLatin1String(pedal->product.productName)), pedal)
            << pedal->product.productName;
    }
}

TEST(EveryPedalRecordUpdates, DetailsComeFromTheRecord)
{
    for (const HxPedalRecord* pedal : pedalRecords()) {
        const HxDeviceConnection connection = connectionOf(*pedal, 100);
        HxDeviceDetails details;
        details.fill(connection.midiIdentity().reply(), connection.deviceName());
        EXPECT_EQ(details.name, QLatin1String(pedal->product.productName));
        EXPECT_EQ(details.identity.memberId(), pedal->product.productId);
        EXPECT_EQ(details.presetCount, pedal->product.presetCount);
        EXPECT_EQ(details.presetsPerRow, pedal->product.presetsPerBank);
        EXPECT_EQ(details.imagePath, QLatin1String(pedal->shell.updateImage));
        EXPECT_FALSE(QPixmap(details.imagePath).isNull()) << pedal->shell.updateImage;
    }
}

TEST(EveryPedalRecordUpdates, EachPedalNeedsItsOwnFirmware)
{
    QList<quint16> members;
    for (const HxPedalRecord* pedal : pedalRecords()) {
        const int required = pedal->shell.requiredFirmware;
        // Below the 999 of an unknown product and shown as "v1.84": three digits.
        ASSERT_GE(required, 100) << pedal->product.productName;
        ASSERT_LT(required, 999) << pedal->product.productName;
        const HxDeviceConnection below = connectionOf(*pedal, required - 1);
        const HxDeviceConnection atIt = connectionOf(*pedal, required);
        EXPECT_TRUE(HxDeviceUpdaterMgr::isKnownProduct(atIt));
        EXPECT_EQ(HxDeviceUpdaterMgr::requiredFwVersion(atIt), required);
        EXPECT_TRUE(HxDeviceUpdaterMgr::needsUpdate(below)) << pedal->product.productName;
        EXPECT_FALSE(HxDeviceUpdaterMgr::needsUpdate(atIt)) << pedal->product.productName;
        EXPECT_EQ(
            HxDeviceUpdaterMgr::statusText(below),
            QStringLiteral("Current v%1 (Kavri requires v%2+)").arg(required - 1).arg(required));
        members.append(quint16(pedal->product.productId));
    }
    // A boot code is asked for the pedals in record order.
    EXPECT_EQ(HxDeviceUpdaterMgr::knownMemberCodes(), members);
}

TEST(EveryPedalRecordUpdates, EachPedalFindsOnlyItsOwnTestImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const HxPedalRecord* pedal : pedalRecords()) {
        QFile image(QDir(dir.path())
                        .filePath(QLatin1String(pedal->shell.testFirmwareWord) +
                                  QStringLiteral(" 1v00.syx")));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    }
    for (const HxPedalRecord* pedal : pedalRecords()) {
        const QString name = QLatin1String(pedal->product.productName);
        EXPECT_EQ(HxTestFirmware::productWord(name), QLatin1String(pedal->shell.testFirmwareWord));
        EXPECT_EQ(QFileInfo(HxTestFirmware::find(dir.path(), name)).fileName(),
                  QLatin1String(pedal->shell.testFirmwareWord) + QStringLiteral(" 1v00.syx"))
            << pedal->product.productName;
    }
}
