/*
 * Checks how a simulated pedal behaves in and out of its boot mode by handing messages straight to
 * handle() and comparing the replies, with no MIDI ports involved. The fixture's pedal is product
 * 2 and starts in its normal firmware; enter() switches it over, and the message 42 01 switches it
 * back. Between the two, packet() builds the update messages, and their acceptance, refusal and
 * effect on the reported version are read from bootCode() and identityReply().
 */
#include "midilib/HxMidiIdentity.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <gtest/gtest.h>

namespace {

HxMidiData hex(const char* text)
{
    return HxMidiData(text);
}

// What the pedal sends in answer to one message, faults of the reply kind left out.
HxMidiDataList_t answers(HxPedalSim& pedal, const HxMidiData& message)
{
    HxMidiDataList_t out;
    for (const HxPedalSimReply& reply : pedal.handle(message)) {
        out.append(reply.message);
    }
    return out;
}

// kind fills byte 7 and marker byte 8, so packet(1, 0x00) gives F0 00 01 55 42 0C 00 01 00 11 22
// 33 F7. The default marker passes the pedal's check of byte 8; zero is refused.
HxMidiData packet(int kind, int marker = 0x03)
{
    HxMidiData md;
    md.format("F0 00 01 55 42 0C 00 vv vv 11 22 33 F7", kind, marker);
    return md;
}

class PedalSimBootCode : public ::testing::Test
{
protected:
    PedalSimBootCode() : pedal(config()) {}

    static HxPedalSimConfig config()
    {
        HxPedalSimConfig c;
        c.product = 2;
        return c;
    }

    // A failed ASSERT here returns from enter() only, not from the test that called it. The
    // product byte 02 has to match config(), since the same message for product 1 is ignored.
    void enter() { ASSERT_TRUE(answers(pedal, hex("F0 00 01 55 12 02 1B F7")).isEmpty()); }

    HxPedalSim pedal;
};

TEST_F(PedalSimBootCode, NormalFirmwareAnswersIdentityAndIgnoresTheBootCode)
{
    EXPECT_EQ(answers(pedal, hex("F0 7E 7F 06 01 F7")), HxMidiDataList_t{pedal.identityReply()});
    for (const char* text : {"F0 00 01 55 42 08 F7", "F0 00 01 55 42 11 F7", "F0 00 01 55 42 01 F7",
                             "F0 00 01 55 42 0C 00 00 03 11 F7", "F0 00 01 55 12 01 1B F7"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(answers(pedal, hex(text)).isEmpty());
    }
    EXPECT_FALSE(pedal.bootCode().inBootMode());
    EXPECT_TRUE(pedal.bootCode().packets().isEmpty());
}

TEST_F(PedalSimBootCode, BootModeAnswersTheBootCodeAndNothingElse)
{
    enter();
    ASSERT_TRUE(pedal.bootCode().inBootMode());
    EXPECT_TRUE(
        answers(pedal, hex("F0 00 01 55 42 08 F7")).first().matches("F0 00 01 55 42 08 .. .."));
    EXPECT_EQ(answers(pedal, hex("F0 00 01 55 42 11 F7")),
              HxMidiDataList_t{hex("F0 00 01 55 42 11 00 F7")});
    EXPECT_EQ(answers(pedal, hex("F0 00 01 55 42 0D 02 00 0F 0F 0F 0F 08 F7")),
              HxMidiDataList_t{hex("F0 00 01 55 42 0D 02 00 0F 0F 0F 0F 08 00 02 00 00 F7")});
    const HxMidiDataList_t identity = answers(pedal, hex("F0 7E 7F 06 01 F7"));
    ASSERT_EQ(identity.size(), 1);
    const HxMidiIdentity loader(identity.first());
    EXPECT_EQ(loader.toString(), "Velmari BC, vB.1.0.0");
    EXPECT_EQ(loader.productName(), "Unknown");
    EXPECT_TRUE(loader.versionText().startsWith('B'));
    EXPECT_TRUE(answers(pedal, hex("F0 00 01 55 12 02 67 00 00 F7")).isEmpty());

    const HxMidiData ok = hex("F0 00 01 55 42 0C 00 F7");
    const HxMidiData bad = hex("F0 00 01 55 42 0C 01 F7");
    EXPECT_EQ(answers(pedal, packet(0)), HxMidiDataList_t{ok});
    EXPECT_EQ(answers(pedal, packet(1, 0x00)), HxMidiDataList_t{bad}) << "byte 8 not set";
    EXPECT_EQ(answers(pedal, hex("F0 00 01 55 42 0C 01 F7")), HxMidiDataList_t{bad}) << "too short";
    EXPECT_EQ(answers(pedal, hex("F0 00 01 55 42 05 00 01 03 11 F7")), HxMidiDataList_t{bad})
        << "no packet opcode";
    // Three packets are logged: the good one, the one with a zero byte 8 and the short one. The
    // message with 05 in place of 0C goes to refused() instead, though its answer is the same.
    EXPECT_EQ(pedal.bootCode().packets().size(), 3);
    EXPECT_EQ(pedal.bootCode().acceptedPackets(), HxMidiDataList_t{packet(0)});
    EXPECT_EQ(pedal.bootCode().refused(),
              HxMidiDataList_t{hex("F0 00 01 55 42 05 00 01 03 11 F7")});

    EXPECT_EQ(answers(pedal, hex("F0 00 01 55 42 01 F7")), HxMidiDataList_t{pedal.identityReply()});
    EXPECT_FALSE(pedal.bootCode().inBootMode());
    EXPECT_EQ(pedal.bootCode().exits(), QList<int>{1});
}

TEST_F(PedalSimBootCode, FailsPickedTriesThenAccepts)
{
    HxPedalSimBootFaults faults;
    faults.failPacket = HxPedalFaultPick::range(2, 2);
    faults.failStatus = 2;
    pedal.bootCode().setFaults(faults);
    enter();
    QStringList statuses;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Without separators, byte 6, the status, sits at hex characters 12 and 13. range(2, 2)
        // means two tries from the second on, so tries 2 and 3 give 02 and the fourth passes.
        statuses << answers(pedal, packet(attempt == 0 ? 0 : 1)).first().toHexString().mid(12, 2);
    }
    EXPECT_EQ(statuses, QStringList({"00", "02", "02", "00"}));
}

TEST_F(PedalSimBootCode, AWholeImageChangesTheVersionAfterTheExitOnly)
{
    HxPedalSimBootFaults faults;
    faults.versionAfterUpdate = 141;
    pedal.bootCode().setFaults(faults);
    const HxMidiData before = pedal.identityReply();

    enter();
    answers(pedal, packet(0));
    answers(pedal, packet(1));
    answers(pedal, hex("F0 00 01 55 42 01 F7"));
    EXPECT_EQ(pedal.identityReply(), before) << "no closing packet, no new firmware";

    enter();
    answers(pedal, packet(0));
    answers(pedal, packet(2));
    // The packet of kind 2 closes the image, yet the old version stays until the exit message;
    // then 141 shows as the digits 0141 before F7.
    EXPECT_EQ(pedal.identityReply(), before);
    const HxMidiDataList_t reply = answers(pedal, hex("F0 00 01 55 42 01 F7"));
    ASSERT_EQ(reply.size(), 1);
    EXPECT_TRUE(reply.first().bytes().endsWith("0141\xF7"));
}

} // namespace
