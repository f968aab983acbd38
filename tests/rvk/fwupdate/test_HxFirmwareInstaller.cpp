/*
 * Installs firmware on a simulated pedal and checks both ends: what the installer reports and what
 * the pedal's boot code recorded. A test starts the pedal for a product, may give it faults, loads
 * an image made for that identity and runs the installer, which brings the pedal into its boot
 * code, checks the device, sends the packets and then the exit. Once packets have been sent, the
 * exit follows only a completely accepted image; after a packet that fails for good the pedal
 * stays in its boot code, ready for a new try.
 */
#include "rvk/fwupdate/HxFirmwareImage.h"
#include "rvk/fwupdate/HxFirmwareInstaller.h"
#include "tests/rvk/fwupdate/BootPedalFixture.h"
#include "tests/rvk/fwupdate/FirmwareTestImages.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the registration while static objects are set up, before any test starts. The value itself
// is not read, hence maybe_unused.
[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

const HxMidiData kExit("F0 00 01 55 42 01 F7");

class FirmwareInstaller : public BootPedalFixture
{
protected:
    // The image's product has to match the pedal started before, as the check uses
    // details.identity. ASSERT macros need a void function, so a failed load is only recorded here
    // and the test goes on with the empty image.
    HxFirmwareImage load(const TestImage& image)
    {
        const QString path = dir.filePath(QStringLiteral("image.syx"));
        EXPECT_TRUE(writeFile(path, image.bytes()));
        HxFirmwareImage firmware;
        EXPECT_TRUE(firmware.load(path, details.identity)) << qPrintable(firmware.errorText());
        return firmware;
    }

    std::unique_ptr<HxFirmwareInstaller> makeInstaller(int packetTimeoutMs = 1000)
    {
        auto installer = std::make_unique<HxFirmwareInstaller>(control.get(), details);
        installer->setPacketTimeout(packetTimeoutMs);
        return installer;
    }

    /// Exits the pedal sent after the last packet it accepted, or with none.
    QList<int> exits() const { return pedal->bootCode().exits(); }

    QTemporaryDir dir;
};

TEST_F(FirmwareInstaller, TheWholeImageArrivesInOrderAndThePedalRestartsWithIt)
{
    startPedal(3);
    HxPedalSimBootFaults faults;
    faults.versionAfterUpdate = 150;
    bootCode().setFaults(faults);
    TestImage image;
    image.product = 3;
    image.fullDataPackets = 40;
    const HxFirmwareImage firmware = load(image);

    auto installer = makeInstaller();
    QSignalSpy written(installer.get(), &HxFirmwareInstaller::packetWritten);
    QSignalSpy steps(installer.get(), &HxFirmwareInstaller::stepStarted);
    ASSERT_TRUE(installer->install(firmware)) << qPrintable(installer->errorText());

    // sentForm is the image as it goes to the pedal, which differs from packets() in byte 8.
    EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
    EXPECT_EQ(bootCode().packets().size(), image.packets().size()) << "no poll or exit among them";
    // Each exit is recorded with the number of packets accepted before it, so a single entry equal
    // to the packet count means one exit, sent after the last packet.
    EXPECT_EQ(exits(), QList<int>{image.packets().size()});
    EXPECT_FALSE(bootCode().inBootMode());
    EXPECT_EQ(written.size(), image.packets().size());
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps.at(1).at(0).toString(), "Loading New Ostrel Firmware");
    EXPECT_EQ(steps.at(1).at(1).toInt(), image.packets().size());
    EXPECT_EQ(installer->writeErrors(), 0);
    // The 150 set as versionAfterUpdate comes back as the four digits 0150 at the end of the
    // identity reply, just before F7.
    EXPECT_TRUE(pedal->identityReply().bytes().endsWith("0150\xF7"));
}

TEST_F(FirmwareInstaller, AFullSizeDrevonImageGoesOutWithByteEightSet)
{
    startPedal(1);
    const TestImage image = TestImage::fullSize(1);
    const HxFirmwareImage firmware = load(image);
    ASSERT_EQ(firmware.packets().size(), 1013);
    auto installer = makeInstaller();
    ASSERT_TRUE(installer->install(firmware)) << qPrintable(installer->errorText());
    EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
    EXPECT_EQ(exits(), QList<int>{1013});
}

TEST_F(FirmwareInstaller, AnImageOfFewerThanTwentyPacketsInstalls)
{
    startPedal(2);
    TestImage image;
    image.product = 2;
    image.fullDataPackets = 0;
    const HxFirmwareImage firmware = load(image);
    ASSERT_EQ(firmware.packets().size(), 3);
    auto installer = makeInstaller();
    ASSERT_TRUE(installer->install(firmware)) << qPrintable(installer->errorText());
    EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
}

TEST_F(FirmwareInstaller, FailedTriesAreRetriedThrottled)
{
    startPedal(1);
    HxPedalSimBootFaults faults;
    // The pick counts arrivals, not image packets: arrivals 5 and 6 are refused, both of them
    // packet 5, and its third try is accepted as arrival 7. Two errors thus stay below the three
    // that end an installation.
    faults.failPacket = HxPedalFaultPick::range(5, 2);
    bootCode().setFaults(faults);
    TestImage image;
    const HxFirmwareImage firmware = load(image);

    auto installer = makeInstaller();
    QSignalSpy health(installer.get(), &HxFirmwareInstaller::ioHealthChanged);
    ASSERT_TRUE(installer->install(firmware)) << qPrintable(installer->errorText());
    EXPECT_EQ(installer->writeErrors(), 2);
    ASSERT_EQ(health.size(), 2);
    EXPECT_EQ(health.first().first().toInt(), 1);
    EXPECT_EQ(out->splitSize(), HxMidiOut::throttleSize());
    EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
    EXPECT_EQ(exits(), QList<int>{image.packets().size()});
}

// A packet that fails for good ends the installation with the pedal kept in
// its boot code: it is never told to leave it with part of an image.
TEST_F(FirmwareInstaller, APacketThatFailsForGoodLeavesThePedalInItsBootCode)
{
    struct Case
    {
        const char* what;
        HxPedalSimBootFaults faults;
    };
    auto faults = [](auto change) {
        HxPedalSimBootFaults f;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"bad packet",
         faults([](HxPedalSimBootFaults& f) { f.failPacket = HxPedalFaultPick::from(4); })},
        {"write failed", faults([](HxPedalSimBootFaults& f) {
             f.failPacket = HxPedalFaultPick::from(4);
             f.failStatus = 2;
         })},
        {"silence",
         faults([](HxPedalSimBootFaults& f) { f.dropPacket = HxPedalFaultPick::from(4); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The round before leaves its pedal in the boot code with faults set, so each round takes
        // down the fixture and builds new ports and a new pedal.
        TearDown();
        ports = std::make_unique<HxPedalSimPorts>();
        startPedal(2);
        bootCode().setFaults(c.faults);
        TestImage image;
        image.product = 2;
        const HxFirmwareImage firmware = load(image);

        auto installer = makeInstaller(200);
        EXPECT_FALSE(installer->install(firmware));
        EXPECT_TRUE(installer->errorText().startsWith(
            "<h2>Firmware Updated Failed</h2>The system had trouble transferring data."));
        EXPECT_TRUE(installer->leftInBootCode());
        // Three tries, all for packet 4, because the fault covers every arrival from the fourth
        // on. Packets 1 to 3 are what the boot code accepted.
        EXPECT_EQ(installer->writeErrors(), 3);
        // Gives an exit that was sent time to arrive; without the wait the checks below could pass
        // too early.
        settle();
        EXPECT_FALSE(pedalReceived(kExit));
        EXPECT_TRUE(exits().isEmpty());
        EXPECT_TRUE(bootCode().inBootMode());
        EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm().mid(0, 3));
    }
}

TEST_F(FirmwareInstaller, APedalLeftInItsBootCodeTakesTheWholeImageNextTime)
{
    startPedal(1);
    HxPedalSimBootFaults faults;
    faults.dropPacket = HxPedalFaultPick::from(3);
    bootCode().setFaults(faults);
    TestImage image;
    const HxFirmwareImage firmware = load(image);
    ASSERT_FALSE(makeInstaller(200)->install(firmware));

    bootCode().setFaults(HxPedalSimBootFaults());
    // Clears the record only; the pedal stays in its boot code, as the zero entries below show.
    // The accepted packets then come from the second run alone.
    bootCode().clearRecord();
    auto installer = makeInstaller();
    ASSERT_TRUE(installer->install(firmware)) << qPrintable(installer->errorText());
    EXPECT_EQ(bootCode().entries(), 0) << "it was found in its boot code";
    EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
    EXPECT_EQ(exits(), QList<int>{image.packets().size()});
}

TEST_F(FirmwareInstaller, NoPacketIsSentWhenTheBootCodeCannotBeUsed)
{
    struct Case
    {
        const char* what;
        HxPedalSimBootFaults faults;
        const char* error;
    };
    HxPedalSimBootFaults neverEnters;
    neverEnters.neverEnter = true;
    HxPedalSimBootFaults otherProduct;
    otherProduct.reportedMember = 3;
    const Case cases[] = {
        {"never enters", neverEnters, "Failed to enable Boot-code\n"},
        {"another product in boot code", otherProduct, "UPDATE ERROR\n\n"},
    };
    // One pedal serves both cases, since each must end with it back in its own firmware. In the
    // second it reports member 3 though it is product 2; the installer entered the boot code
    // itself and sent no packet, so the pedal can be told to leave.
    startPedal(2);
    const HxFirmwareImage firmware = load(TestImage{2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bootCode().setFaults(c.faults);
        bootCode().clearRecord();
        auto installer = makeInstaller();
        EXPECT_FALSE(installer->install(firmware));
        EXPECT_TRUE(installer->errorText().startsWith(QLatin1String(c.error)))
            << qPrintable(installer->errorText());
        EXPECT_FALSE(installer->leftInBootCode());
        EXPECT_TRUE(bootCode().packets().isEmpty());
        EXPECT_FALSE(bootCode().inBootMode()) << "back in its own firmware";
    }
}

// Whether sent holds every packet of image, in order (retries may repeat one).
bool holdsInOrder(const HxMidiDataList_t& sent, const HxMidiDataList_t& image)
{
    // With A B B C sent for the image A B C, next goes to 1 and 2, stays at 2 for the repeated B
    // and reaches 3 at C. Packets that do not match are skipped, and an empty image is held by any
    // list.
    int next = 0;
    for (const HxMidiData& packet : sent) {
        if (next < image.size() && packet == image.at(next)) {
            ++next;
        }
    }
    return next == image.size();
}

// A packet answer that comes after its time limit is only ever the answer to
// that packet: with one answer late and the next packet refused, the pedal
// takes the whole image before it is told to restart, or it is kept in its
// boot code and the update ends incomplete, never as a success on part of it.
TEST_F(FirmwareInstaller, ALateAnswerIsNeverTakenForTheNextPacket)
{
    struct Case
    {
        const char* what;
        // 900 ms is past the 500 ms limit but inside 500 + 1500 = 2000 ms, so the answer can still
        // be matched to its packet. 2600 ms is past both, and the installation has to end
        // incomplete.
        int lateMs;
        bool installs;
    };
    // Packets wait 500 ms, then 1500 ms more for a late answer. Every answer
    // takes 300 ms, so the late one lands among the next packet's answers.
    const Case cases[] = {
        {"late answer within the grace time", 900, true},
        {"late answer after the grace time", 2600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        ports = std::make_unique<HxPedalSimPorts>();
        startPedal(1);
        HxBootTimings timings = shortTimings();
        timings.bootQueryMs = 1500;
        timings.deviceCheckMs = 1500;
        timings.exitMs = 1500;
        timings.lateReplyGraceMs = 1500;
        control->setTimings(timings);
        // The pedal is put into its boot code by hand, before the slow replies are set, so that
        // the installer's own questions are exactly answers 1 and 2.
        ASSERT_TRUE(control->sendRaw(TestImage::entry(1)));
        settle();
        ASSERT_TRUE(bootCode().inBootMode());

        // Answers 1 and 2 are the boot query and the device check; 6 is packet 4's.
        HxPedalSimFaults late;
        late.late = HxPedalFaultPick::only(6);
        late.lateMs = c.lateMs;
        late.replyDelayMs = 300;
        pedal->setFaults(late);
        HxPedalSimBootFaults refuse;
        // This pick counts packets that arrive, while the one for late replies counts answers, so
        // the two sixes do not mean the same message.
        refuse.failPacket = HxPedalFaultPick::only(6);
        bootCode().setFaults(refuse);
        bootCode().clearRecord();

        TestImage image;
        image.fullDataPackets = 6;
        const HxFirmwareImage firmware = load(image);
        auto installer = makeInstaller(500);
        const bool installed = installer->install(firmware);
        settle();
        const QList<int> exitsSent = exits();
        // The rule about the exit is checked by what really happened, before the result is
        // compared with the expected one, so a wrong outcome still shows whether the pedal was
        // restarted on part of an image.
        if (installed) {
            ASSERT_EQ(exitsSent.size(), 1);
            EXPECT_TRUE(holdsInOrder(bootCode().acceptedPackets().mid(0, exitsSent.first()),
                                     image.sentForm()))
                << "restarted on part of the image";
        } else {
            EXPECT_TRUE(exitsSent.isEmpty()) << "told to restart on part of the image";
            EXPECT_TRUE(bootCode().inBootMode());
            EXPECT_TRUE(installer->leftInBootCode());
        }
        EXPECT_EQ(installed, c.installs) << qPrintable(installer->errorText());
    }
}

TEST_F(FirmwareInstaller, AnImageThatFailedItsCheckNeverTouchesThePedal)
{
    startPedal(1);
    HxFirmwareImage firmware;
    ASSERT_FALSE(firmware.load(dir.filePath(QStringLiteral("none.syx")), details.identity));
    auto installer = makeInstaller();
    EXPECT_FALSE(installer->install(firmware));
    EXPECT_EQ(installer->errorText(), firmware.errorText());
    settle();
    EXPECT_TRUE(received.isEmpty());
}

} // namespace

namespace {

// Found in its boot code, the pedal may hold part of an earlier image: a
// failed device check then leaves it there instead of restarting it.
TEST_F(FirmwareInstaller, APedalFoundInItsBootCodeIsNotRestartedAfterAFailedCheck)
{
    startPedal(2);
    // The entry is made here and not by the installer, which therefore cannot know whether an
    // earlier image was left half written. In NoPacketIsSentWhenTheBootCodeCannotBeUsed the
    // installer makes the entry, and the same failed check ends with the pedal back in its
    // firmware.
    ASSERT_TRUE(control->sendRaw(TestImage::entry(2)));
    settle();
    ASSERT_TRUE(bootCode().inBootMode());
    HxPedalSimBootFaults faults;
    faults.reportedMember = 1;
    bootCode().setFaults(faults);

    auto installer = makeInstaller();
    EXPECT_FALSE(installer->install(load(TestImage{2})));
    EXPECT_TRUE(installer->errorText().startsWith("UPDATE ERROR"));
    settle();
    EXPECT_FALSE(pedalReceived(kExit));
    EXPECT_TRUE(bootCode().inBootMode());
}

TEST_F(FirmwareInstaller, AnImageCheckedForAnotherPedalIsNotSent)
{
    startPedal(1);
    HxDeviceDetails other;
    HxPedalSimConfig config;
    config.product = 3;
    other.fill(HxPedalSim(config).identityReply(), QStringLiteral("Ostrel"));
    HxFirmwareImage firmware;
    const QString path = dir.filePath(QStringLiteral("ostrel.syx"));
    ASSERT_TRUE(writeFile(path, TestImage{3}.bytes()));
    // The load succeeds because it is checked against the Ostrel identity. The installer has to
    // compare the image with its own pedal, product 1, and refuse before anything is sent.
    ASSERT_TRUE(firmware.load(path, other.identity));

    auto installer = makeInstaller();
    EXPECT_FALSE(installer->install(firmware));
    EXPECT_EQ(installer->errorText(), "File does not contain firmware for current device");
    settle();
    EXPECT_TRUE(received.isEmpty());
}

} // namespace
