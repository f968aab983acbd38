/*
 * Fills a details record from a simulated pedal's identity reply and a device name, then compares
 * it with fixed values. The name picks the product row with its preset counts and image, while the
 * header bytes of the identity are built into the MIDI patterns and messages. The later tests
 * start from a filled record to see what clearing and copying leave in it.
 */
#include "rvk/fwupdate/HxDeviceDetails.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <gtest/gtest.h>

namespace {

HxMidiData identityOf(int product)
{
    HxPedalSimConfig config;
    config.product = product;
    return HxPedalSim(config).identityReply();
}

TEST(DeviceDetails, TheDeviceNameChoosesTheProductRow)
{
    struct Case
    {
        const char* deviceName;
        const char* name;
        int presetCount;
        int presetsPerRow;
        const char* imagePath;
    };
    // The identity stays at product 1 throughout, so a different row can only come from the name.
    // The whole name need not match, but case counts: "Kelvane and Drevon" gives the Drevon row
    // although Kelvane stands first, while "ostrel" drops to the Pellion row just as "Unknown"
    // does.
    const Case cases[] = {
        {"Drevon", "Drevon", 200, 2, ":/images/res/drevon_100.png"},
        {"Kelvane", "Kelvane", 200, 2, ":/images/res/kelvane_100.png"},
        {"Ostrel", "Ostrel", 300, 3, ":/res/ostrel_large.png"},
        {"Kelvane and Drevon", "Drevon", 200, 2, ":/images/res/drevon_100.png"},
        {"Unknown", "Pellion", 50, 2, ":/images/res/bootcode_100.png"},
        {"ostrel", "Pellion", 50, 2, ":/images/res/bootcode_100.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceName);
        HxDeviceDetails details;
        details.fill(identityOf(1), QLatin1String(c.deviceName));
        EXPECT_EQ(details.name, QLatin1String(c.name));
        EXPECT_EQ(details.presetCount, c.presetCount);
        EXPECT_EQ(details.presetsPerRow, c.presetsPerRow);
        EXPECT_EQ(details.imagePath, QLatin1String(c.imagePath));
    }
}

TEST(DeviceDetails, TransferSettingsFollowTheIdentityHeader)
{
    HxDeviceDetails details;
    details.fill(identityOf(2), QStringLiteral("Kelvane"));
    EXPECT_EQ(details.identity.memberCode(), 2);
    EXPECT_EQ(details.identity.headerMessage(), HxMidiData("F0 00 01 55 12 02"));
    // The patterns are matched against hex digits without spaces, so a dot is one digit and "...."
    // is two bytes of any value between the command and the closing part.
    EXPECT_EQ(details.nakPattern.pattern(), "F00001551202....46F7");
    EXPECT_EQ(details.ackPattern.pattern(), "F00001551202....45F7");
    EXPECT_EQ(details.writeReplyPattern.pattern(), "F00001551202(62....47|47)F7");
    EXPECT_EQ(details.readReplyPattern.pattern(), "F00001551202(67....47|47)F7");
    EXPECT_EQ(details.readRequestPattern.pattern(), "F0000155120267");
    // Compared as text, not as MIDI bytes, because p14 is a placeholder and no hex byte.
    EXPECT_EQ(details.presetRequest, QByteArray("F0 00 01 55 12 02 67 p14 F7"));
    EXPECT_EQ(details.presetMessage, HxMidiData("F0 00 01 55 12 02 62"));
    EXPECT_EQ(details.factoryPresetMessage, HxMidiData("F0 00 01 55 12 02 65"));
    // Offsets count from the F0 byte: six header bytes and one command byte put the preset number
    // at 7. The summed range ends at 9 + 639 = 648, where the checksum lies, and the name ends
    // there too, 632 + 16 = 648. A size of 650 leaves two bytes from that point.
    const std::vector<int> numbers{details.presetNumberOffset, details.presetSize,
                                   details.checksumStart,      details.checksumLength,
                                   details.checksumOffset,     details.nameLength,
                                   details.nameOffset};
    EXPECT_EQ(numbers, (std::vector<int>{7, 650, 9, 639, 648, 16, 632}));
    EXPECT_FALSE(details.blindMode);
}

TEST(DeviceDetails, ClearKeepsTheNameAndReadSettingsOnly)
{
    HxDeviceDetails details;
    details.fill(identityOf(2), QStringLiteral("Kelvane"));
    // A fresh fill leaves this false, so it has to be set first for the check after clear() to
    // prove anything.
    details.blindMode = true;
    details.clear();
    EXPECT_EQ(details.name, "Kelvane");
    EXPECT_EQ(details.presetRequest, QByteArray("F0 00 01 55 12 02 67 p14 F7"));
    EXPECT_EQ(details.readReplyPattern.pattern(), "F00001551202(67....47|47)F7");
    EXPECT_TRUE(details.identity.isEmpty());
    EXPECT_TRUE(details.imagePath.isEmpty());
    EXPECT_TRUE(details.presetMessage.isEmpty());
    EXPECT_TRUE(details.nakPattern.pattern().isEmpty());
    EXPECT_EQ(details.presetCount + details.presetSize + details.nameOffset, 0);
    EXPECT_FALSE(details.blindMode);
}

TEST(DeviceDetails, ACopyHoldsEveryField)
{
    HxDeviceDetails details;
    details.fill(identityOf(3), QStringLiteral("Ostrel"));
    // Set away from its default, so that a copy which skipped the field would show.
    details.blindMode = true;
    const HxDeviceDetails copy = details;
    EXPECT_EQ(copy.identity.reply(), details.identity.reply());
    EXPECT_EQ(copy.name, "Ostrel");
    EXPECT_EQ(copy.presetCount, 300);
    EXPECT_EQ(copy.ackPattern, details.ackPattern);
    EXPECT_EQ(copy.imagePath, details.imagePath);
    EXPECT_TRUE(copy.blindMode);
}

} // namespace
