/*
 * Drives HxBootControl against a simulated pedal on real ports: entering the boot code, checking
 * the product, writing packets and leaving again, with faults set to bring out failures. Commands
 * travel over the ports, while the tests read the outcome from the pedal object and from
 * lastError(). settle() has to run before received or pedalReceived() is used, since both show the
 * snapshot it takes.
 */
#include "midilib/HxMidiIdentity.h"
#include "tests/rvk/fwupdate/BootPedalFixture.h"
#include "tests/rvk/fwupdate/FirmwareTestImages.h"

#include <gtest/gtest.h>

namespace {

// The initializer makes the call during static initialization, ahead of the tests; the value
// itself is not read here.
[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

const HxMidiData kExit("F0 00 01 55 42 01 F7");

// Adds nothing to the fixture and only gives these tests a suite name of their own.
class BootControl : public BootPedalFixture
{};

TEST_F(BootControl, EntersChecksWritesAndLeavesTheBootCode)
{
    startPedal(2);
    EXPECT_FALSE(boot().isInBootCode());
    ASSERT_TRUE(boot().enableBootCode());
    EXPECT_TRUE(bootCode().inBootMode());
    settle();
    EXPECT_TRUE(pedalReceived(TestImage::entry(2)));
    EXPECT_TRUE(boot().isInBootCode());

    EXPECT_TRUE(boot().verifyBootDevice(2));
    EXPECT_FALSE(boot().verifyBootDevice(3));
    // 0x0102 has 2 in its low byte, so a check that compared that byte alone would wrongly accept
    // it.
    EXPECT_FALSE(boot().verifyBootDevice(0x0102));

    TestImage image;
    image.product = 2;
    // Without this, an image for product 2 already carries 03 in byte 8, and the change that the
    // write makes to the caller's packet would not show.
    image.marker = 0x00;
    HxMidiData packet = image.packets().at(0);
    const HxMidiData original = packet;
    ASSERT_TRUE(boot().writeFirmwareUpdateMsg(packet, 1000));
    EXPECT_EQ(packet.at(8), 0x03);
    EXPECT_EQ(packet.mid(9), original.mid(9));
    ASSERT_EQ(bootCode().acceptedPackets().size(), 1);
    EXPECT_EQ(bootCode().acceptedPackets().first(), packet);

    HxMidiIdentity after;
    ASSERT_TRUE(boot().exitBootCode(&after));
    EXPECT_EQ(after.memberCode(), 2);
    EXPECT_FALSE(bootCode().inBootMode());
    EXPECT_TRUE(boot().lastError().isEmpty()) << qPrintable(boot().lastError());
}

TEST_F(BootControl, APedalAlreadyInItsBootCodeIsNotSentTheBootEntry)
{
    startPedal(3);
    HxMidiData entry = TestImage::entry(3);
    // Sent past enableBootCode(), so the control has to find out by asking that the boot code is
    // already running.
    ASSERT_TRUE(boot().sendRaw(entry));
    settle();
    ASSERT_TRUE(bootCode().inBootMode());
    pedal->clearTraffic();

    ASSERT_TRUE(boot().enableBootCode());
    settle();
    // The query is the whole exchange; a boot entry sent as well would make this list longer.
    EXPECT_EQ(received, HxMidiDataList_t{HxMidiData("F0 00 01 55 42 08 F7")});
}

TEST_F(BootControl, APedalThatNeverAnswersIsNotTouched)
{
    startPedal(1);
    HxPedalSimFaults faults;
    faults.silentAfter = 1;
    pedal->setFaults(faults);

    EXPECT_FALSE(boot().enableBootCode());
    EXPECT_EQ(boot().lastError(), "Timeout waiting for identity response in BootControl");
    // startPedal() takes the details from a separate HxPedalSim object instead of asking over the
    // ports, so both messages come from enableBootCode().
    EXPECT_EQ(pedal->receivedCount(), 2) << "the boot query and the identity request only";
}

TEST_F(BootControl, AnotherPedalAnsweringTheIdentityRequestIsNotSentTheBootEntry)
{
    // The pedal on the ports is product 1 while the details describe product 2, so the identity
    // reply can't match.
    startPedal(1, 2);
    EXPECT_FALSE(boot().enableBootCode());
    EXPECT_TRUE(boot().lastError().contains("not the one being updated"));
    settle();
    EXPECT_FALSE(pedalReceived(TestImage::entry(1)));
    EXPECT_FALSE(pedalReceived(TestImage::entry(2)));
    EXPECT_EQ(bootCode().entries(), 0);
}

// How enabling ends for each answer of the boot code, and whether it then
// sends the exit (harmless here: nothing has been written).
TEST_F(BootControl, EnablingIsJudgedByWhatTheBootCodeAnswers)
{
    struct Case
    {
        const char* what;
        HxPedalSimBootFaults faults;
        bool enabled;
        bool exitSent;
    };
    // Starts from default faults and changes only what the row names, so a row shows just its
    // difference from a normal boot code.
    auto faults = [](auto change) {
        HxPedalSimBootFaults f;
        change(f);
        return f;
    };
    // A refusal, status 1 or 2, ends without the exit. The rows for never entering, no enable
    // reply and an unanswered second query expect the exit to be sent.
    const Case cases[] = {
        {"running", faults([](HxPedalSimBootFaults&) {}), true, false},
        {"never enters", faults([](HxPedalSimBootFaults& f) { f.neverEnter = true; }), false, true},
        {"rejects", faults([](HxPedalSimBootFaults& f) { f.enableStatus = 1; }), false, false},
        {"fails", faults([](HxPedalSimBootFaults& f) { f.enableStatus = 2; }), false, false},
        {"no enable reply", faults([](HxPedalSimBootFaults& f) { f.enableStatus = -1; }), false,
         true},
        {"second boot query unanswered",
         faults([](HxPedalSimBootFaults& f) { f.silentBootQuery = true; }), false, true},
    };
    startPedal(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bootCode().setFaults(c.faults);
        // settle() copies all recorded traffic, so an exit left over from the row before would be
        // counted for this one.
        pedal->clearTraffic();
        EXPECT_EQ(boot().enableBootCode(), c.enabled);
        settle();
        EXPECT_EQ(pedalReceived(kExit), c.exitSent);
        // The rows share one pedal. Left in its boot code, it would not be sent the boot entry in
        // the next row, and that row would test a different path.
        if (bootCode().inBootMode()) {
            ASSERT_TRUE(boot().sendRaw(kExit));
            settle();
        }
    }
}

TEST_F(BootControl, PacketFailuresLeaveTheirTextsInOrder)
{
    startPedal(1);
    ASSERT_TRUE(boot().enableBootCode());
    TestImage image;
    const HxMidiDataList_t packets = image.packets();

    HxPedalSimBootFaults faults;
    // After each setFaults() call, only(1) has to hit the next packet written; that is how the
    // same packet can fail twice with different statuses.
    faults.failPacket = HxPedalFaultPick::only(1);
    faults.failStatus = 1;
    bootCode().setFaults(faults);
    HxMidiData first = packets.at(0);
    EXPECT_FALSE(boot().writeFirmwareUpdateMsg(first, 1000));
    EXPECT_TRUE(boot().lastError().endsWith("Device reject firmware command - BAD packet."));

    faults.failStatus = 2;
    bootCode().setFaults(faults);
    EXPECT_FALSE(boot().writeFirmwareUpdateMsg(first, 1000));
    EXPECT_TRUE(boot().lastError().endsWith("Device failed firmware command."));

    faults = HxPedalSimBootFaults();
    faults.dropPacket = HxPedalFaultPick::only(1);
    bootCode().setFaults(faults);
    HxMidiData second = packets.at(1);
    EXPECT_FALSE(boot().writeFirmwareUpdateMsg(second, 200));
    // A byte takes three characters in the hex text, so offset 15 skips the five bytes F0 00 01 55
    // 42, and 38 characters show the next 13 bytes without a trailing space. The text is taken
    // after the write, which may have changed byte 8.
    const QString timeoutText = "Firmware update failure - timeout after write command.\n" +
                                second.toHexString(' ').mid(15, 38);
    EXPECT_EQ(timeoutText.size(), 55 + 38);
    EXPECT_TRUE(timeoutText.endsWith(second.toHexString(' ').mid(15, 38)));
    // Errors add up: each text follows the one before with no separator, which is why the earlier
    // checks look only at the end.
    EXPECT_EQ(boot().lastError(), "Device reject firmware command - BAD packet."
                                  "Device failed firmware command." +
                                      timeoutText);
}

TEST_F(BootControl, AMessageThatIsNoFirmwarePacketIsNotSent)
{
    startPedal(1);
    ASSERT_TRUE(boot().enableBootCode());
    pedal->clearTraffic();
    // The first text has 8 bytes and so no byte 8 to set, the second lacks the closing F7, and the
    // third has 12 instead of 42 in byte 4.
    for (const char* text : {"F0 00 01 55 42 0C 01 F7", "F0 00 01 55 42 0C 00 01 00",
                             "F0 00 01 55 12 01 62 00 00 00 F7", ""}) {
        SCOPED_TRACE(text);
        HxMidiData message(text);
        // A successful write changes the message in place, so a copy is needed to show that a
        // refused one stays as it was.
        const HxMidiData before = message;
        EXPECT_FALSE(boot().writeFirmwareUpdateMsg(message, 200));
        EXPECT_EQ(message, before);
    }
    settle();
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(boot().lastError().contains("not a firmware packet"));
}

TEST_F(BootControl, ExitWithoutARecordNeedsOnlyTheIdentityReply)
{
    startPedal(3);
    ASSERT_TRUE(boot().enableBootCode());
    EXPECT_TRUE(boot().exitBootCode(nullptr));
    EXPECT_EQ(bootCode().exits(), QList<int>{0});
    EXPECT_FALSE(boot().exitBootCode(nullptr)) << "the normal firmware ignores the exit";
}

} // namespace

namespace {

// Blind mode takes any boot-code answer to the polls, but no answer is still a failure.
TEST_F(BootControl, BlindModeStillNeedsTheBootCodeToAnswer)
{
    startPedal(1);
    details.blindMode = true;
    // Replaces the control made by startPedal(), so the flag is set before construction. The new
    // control needs the short time limits again.
    control = std::make_unique<HxBootControl>(in.get(), out.get(), &details);
    control->setTimings(shortTimings());
    ASSERT_TRUE(boot().isBlindMode());

    // The successful row comes last because the packet checks below need the pedal to stay in its
    // boot code; for the same reason the loop sends the exit only after failed rows.
    const std::pair<int, bool> cases[] = {{-1, false}, {1, false}, {0, true}};
    for (const auto& [status, enabled] : cases) {
        SCOPED_TRACE(status);
        HxPedalSimBootFaults faults;
        faults.enableStatus = status;
        bootCode().setFaults(faults);
        EXPECT_EQ(boot().enableBootCode(), enabled);
        settle();
        if (bootCode().inBootMode() && !enabled) {
            ASSERT_TRUE(boot().sendRaw(kExit));
            settle();
        }
    }

    // An older boot code answers packets with 42 ss F7 alone.
    HxPedalSimBootFaults faults;
    faults.shortPacketReplies = true;
    // The first packet passes, the second is refused once and then accepted when written again,
    // which leaves two accepted packets.
    faults.failPacket = HxPedalFaultPick::only(2);
    bootCode().setFaults(faults);
    const HxMidiDataList_t packets = TestImage().packets();
    HxMidiData first = packets.at(0);
    HxMidiData second = packets.at(1);
    EXPECT_TRUE(boot().writeFirmwareUpdateMsg(first, 1000));
    EXPECT_FALSE(boot().writeFirmwareUpdateMsg(second, 1000));
    EXPECT_TRUE(boot().lastError().endsWith("Device reject firmware command - BAD packet."));
    EXPECT_TRUE(boot().writeFirmwareUpdateMsg(second, 1000));
    EXPECT_EQ(bootCode().acceptedPackets().size(), 2);

    HxMidiIdentity stored;
    ASSERT_TRUE(boot().exitBootCode(&stored));
    EXPECT_EQ(stored.memberCode(), 1);
}

} // namespace
