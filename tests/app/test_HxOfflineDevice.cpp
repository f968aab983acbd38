/*
 * Checks how a device record is built from an invented MIDI identity reply, and how serial texts
 * are numbered for such records. The record comes from a static call, while the counts live in the
 * HxOfflineDevice object, so the second test keeps one object throughout and its expected texts
 * depend on the order of the calls.
 */
#include "app/HxOfflineDevice.h"

#include "midilib/HxMidiIdentity.h"

#include <gtest/gtest.h>

TEST(OfflineDevice, TheInventedReplyMakesARecordWithoutPorts)
{
    for (quint8 pid : {1, 2, 3}) {
        const HxDeviceConnection con = HxOfflineDevice::buildIdentityReply(pid, 0, 0x12, "0999");
        // The product id is padded to two hex digits, so 1 becomes 01, and the text "0999" travels
        // as its ASCII codes 30 39 39 39, which versionNumber() reads back as 999.
        EXPECT_EQ(con.midiIdentity().reply(),
                  HxMidiData(QStringLiteral("F0 7E 00 06 02 00 01 55 12 00 %1 00 30 39 39 39 F7")
                                 .arg(pid, 2, 16, QLatin1Char('0'))))
            << int(pid);
        EXPECT_EQ(con.midiIdentity().versionNumber(), 999);
        EXPECT_EQ(con.outPortIndex(), -1);
        EXPECT_EQ(con.inPortIndex(), -1);
        EXPECT_TRUE(con.inPortName().isEmpty());
        EXPECT_EQ(con.esnString(), QStringLiteral("0"));
        EXPECT_EQ(con.presetDescription().productName, con.deviceName());
        EXPECT_GT(con.presetDescription().presetCount, 0);
    }
    EXPECT_EQ(HxOfflineDevice::buildIdentityReply(1, 0, 0x12, "0999").deviceName(),
              QStringLiteral("Drevon"));
}

TEST(OfflineDevice, EachProductCountsItsOwnSerialTexts)
{
    HxOfflineDevice offline;
    const HxDeviceConnection drevon = HxOfflineDevice::buildIdentityReply(1, 0, 0x12, "0999");
    const HxDeviceConnection kelvane = HxOfflineDevice::buildIdentityReply(2, 0, 0x12, "0999");
    const HxDeviceConnection ostrel = HxOfflineDevice::buildIdentityReply(3, 0, 0x12, "0999");

    EXPECT_EQ(offline.nextSerialText(drevon), QStringLiteral("112201440000"));
    EXPECT_EQ(offline.nextSerialText(drevon), QStringLiteral("112201440001"));
    QString eleventh;
    // The eleventh call gives count 10, written as a lower-case hex digit: 11220244000a. Starting
    // from zero also shows that the two Drevon calls did not move this count.
    for (int i = 0; i < 11; ++i) {
        eleventh = offline.nextSerialText(kelvane);
    }
    EXPECT_EQ(eleventh, QStringLiteral("11220244000a"));
    EXPECT_EQ(offline.nextSerialText(ostrel), QStringLiteral("112203440000"));
    // Another product keeps the record's own text, and counts nothing.
    EXPECT_EQ(offline.nextSerialText(HxOfflineDevice::buildIdentityReply(4, 0, 0x12, "0999")),
              QStringLiteral("0"));
    EXPECT_EQ(offline.nextSerialText(drevon), QStringLiteral("112201440002"));
}
