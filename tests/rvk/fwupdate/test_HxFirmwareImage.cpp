/*
 * Feeds image files to the loader and checks what it keeps and what it says when it refuses. Each
 * test builds bytes in memory, writes them to a temporary folder and loads them for the identity
 * of a simulated product, because an image is accepted for a matching pedal only. A good image
 * gives an entry message followed by its packets; a failed load leaves an error text and an empty
 * image.
 */
#include "midilib/HxMidiIdentity.h"
#include "rvk/fwupdate/HxFirmwareImage.h"
#include "tests/rvk/fwupdate/FirmwareTestImages.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Goes through the simulator's own identity reply, so the loader compares the image with an
// identity parsed from MIDI bytes and not with a bare product number.
HxMidiIdentity identityOf(int product)
{
    HxPedalSimConfig config;
    config.product = product;
    return HxMidiIdentity(HxPedalSim(config).identityReply());
}

class FirmwareImage : public ::testing::Test
{
protected:
    QString write(const QByteArray& bytes)
    {
        // The counter goes up before it is used, so the first file is image1.syx and several loads
        // in one test never share a file.
        const QString path = dir.filePath(QStringLiteral("image%1.syx").arg(++files));
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    QTemporaryDir dir;
    int files = 0;
};

TEST_F(FirmwareImage, ReadsThePacketsAndLeavesOutPollsExitsAndTextBetweenMessages)
{
    TestImage image;
    image.product = 1;
    QByteArray bytes = image.bytes();
    // The boot entry message is 8 bytes long, so offset 8 is the gap before the first packet.
    // Insert here before prepending: the 12 characters of the header would shift that gap to
    // offset 20.
    bytes.insert(8, "\r\nnotes between messages\r\n");
    bytes.prepend("header text ");
    bytes.append("\n");

    HxFirmwareImage firmware;
    ASSERT_TRUE(firmware.load(write(bytes), identityOf(1))) << qPrintable(firmware.errorText());
    EXPECT_EQ(firmware.entryMessage(), TestImage::entry(1));
    EXPECT_EQ(firmware.packets(), image.packets());
    EXPECT_EQ(firmware.packets().at(1).at(8), 0x00) << "the file's bytes are kept as they are";
}

TEST_F(FirmwareImage, FullSizeImagesHoldThePedalsPacketCounts)
{
    const int expected[] = {1013, 1254, 1198};
    for (int product = 1; product <= 3; ++product) {
        SCOPED_TRACE(product);
        const TestImage image = TestImage::fullSize(product);
        HxFirmwareImage firmware;
        ASSERT_TRUE(firmware.load(write(image.bytes()), identityOf(product)))
            << qPrintable(firmware.errorText());
        EXPECT_EQ(firmware.packets().size(), expected[product - 1]);
        EXPECT_EQ(firmware.packets().at(1).size(), 319);
        // The last packet closes the image, so the short packet that ends the data is the one
        // before it.
        EXPECT_EQ(firmware.packets().at(firmware.packets().size() - 2).size(),
                  image.lastDataLength);
    }
}

// Every way an image can be wrong is found before anything is sent.
TEST_F(FirmwareImage, ABadImageIsRefusedWhole)
{
    const TestImage good;
    const QByteArray bytes = good.bytes();
    const HxMidiDataList_t packets = good.packets();
    // Builds a file from the entry message and the good packets with one of them swapped. An empty
    // replacement drops the packet.
    auto withPacket = [&](int index, const QByteArray& replacement) {
        QByteArray b = TestImage::entry(1).bytes();
        for (int i = 0; i < packets.size(); ++i) {
            b += i == index ? replacement : packets.at(i).bytes();
        }
        return b;
    };
    auto withoutPacket = [&](int index) { return withPacket(index, QByteArray()); };
    QByteArray highByte = packets.at(2).bytes();
    // 0x85 has its top bit set, which MIDI keeps for status bytes, so it cannot stand among the
    // data of a system exclusive message.
    highByte[40] = '\x85';
    QByteArray presetFirst = QByteArray::fromHex("F00001551201620000") + QByteArray(4, '\x01');
    presetFirst += '\xF7';

    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* error;
    };
    // The packet F0000155420C01F7 is 8 bytes long, at indexes 0 to 7, so a check that reads byte 8
    // has to look at the length first.
    const Case cases[] = {
        {"for another product", TestImage{2}.bytes(),
         "File does not contain firmware for current device"},
        {"first message only holds the header", presetFirst + bytes.mid(8),
         "File does not contain firmware for current device"},
        {"no MIDI data", QByteArray("just text\n"), "did not contain any MIDI data"},
        {"only the boot entry and polls",
         TestImage::entry(1).bytes() + QByteArray::fromHex("F00001554211F7"),
         "holds no firmware packets"},
        {"cut off inside a packet", bytes.left(bytes.size() / 2), "ends inside a message"},
        {"cut off after a whole packet", withoutPacket(packets.size() - 1),
         "does not end with its closing packet"},
        {"opening packet missing", withoutPacket(0), "out of place"},
        {"a packet cut short by the next", withPacket(2, packets.at(2).bytes().left(100)),
         "cut short by the next one"},
        {"a packet too short for byte 8", withPacket(2, QByteArray::fromHex("F0000155420C01F7")),
         "is not a firmware packet"},
        {"a preset among the packets",
         withPacket(2, QByteArray::fromHex("F00001551201620000010203F7")),
         "is not a firmware packet"},
        {"a status byte inside a packet", withPacket(2, highByte), "is not a firmware packet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HxFirmwareImage firmware;
        EXPECT_FALSE(firmware.load(write(c.bytes), identityOf(1)));
        EXPECT_TRUE(firmware.errorText().contains(QLatin1String(c.error)))
            << qPrintable(firmware.errorText());
        EXPECT_TRUE(firmware.isEmpty());
    }
}

TEST_F(FirmwareImage, MissingFilesAndTheBuiltInPathSayWhy)
{
    HxFirmwareImage firmware;
    const QString missing = dir.filePath(QStringLiteral("missing.syx"));
    EXPECT_FALSE(firmware.load(missing, identityOf(1)));
    EXPECT_EQ(firmware.errorText(), missing + " dose not exists\n");

    EXPECT_FALSE(firmware.load(QStringLiteral(":/fw/res/fwbin/OSTREL 1v44.syx"), identityOf(3)));
    EXPECT_TRUE(firmware.errorText().startsWith("Kavri includes no built-in firmware image"));

    // One byte over the limit. The zeros hold no MIDI data either, so getting this error shows
    // that the size is checked first.
    const QString huge = write(QByteArray(HxFirmwareImage::maxFileSize + 1, '\0'));
    EXPECT_FALSE(firmware.load(huge, identityOf(1)));
    EXPECT_TRUE(firmware.errorText().contains("too large"));
}

TEST_F(FirmwareImage, AFailedLoadForgetsTheImageBefore)
{
    HxFirmwareImage firmware;
    ASSERT_TRUE(firmware.load(write(TestImage().bytes()), identityOf(1)));
    EXPECT_FALSE(firmware.load(write(TestImage().bytes().left(100)), identityOf(1)));
    EXPECT_TRUE(firmware.isEmpty());
    EXPECT_TRUE(firmware.entryMessage().isEmpty());
}

} // namespace
