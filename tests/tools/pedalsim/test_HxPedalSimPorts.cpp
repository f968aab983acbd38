/*
 * Drives simulated pedals through real JACK MIDI ports and checks their replies, stored presets
 * and timing from the client's end. A test adds pedals to an HxPedalSimPorts, opens it and joins a
 * PedalLink to it; ask() or send() then carries requests over, and the link collects what comes
 * back. Replies arrive later than the requests leave, so tests wait for a message count or for the
 * ports to go idle before they compare. Expected presets come from generatedPreset() and
 * compactReply(), which give the same bytes for the same product and number.
 */
#include "midilib/HxJackGraph.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackTestServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/tools/pedalsim/PedalLink.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

HxMidiData hex(const char* text)
{
    return HxMidiData(text);
}

// p14 writes a number as two 7-bit bytes, the high one first: 301 goes out as 02 2D.
HxMidiData readRequest(int product, int number)
{
    HxMidiData md;
    md.format(QStringLiteral("F0 00 01 55 12 vv 67 p14 F7"), product, number);
    return md;
}

// The number in bytes 7 and 8 lies outside the checksum, which covers the 639 bytes from byte 9
// on, so a renumbered preset stays valid without a new sum.
HxMidiData numbered(HxMidiData preset, int number)
{
    preset.set14(7, number);
    return preset;
}

HxMidiData reply(int product, int number)
{
    return HxPedalSim::compactReply(HxPedalSim::generatedPreset(product, number));
}

// Code 0x45 reports the write as stored, 0x46 as refused.
HxMidiData writeAnswer(int number, int code)
{
    HxMidiData md;
    md.format(QStringLiteral("F0 00 01 55 12 01 p14 vv F7"), number, code);
    return md;
}

// Builds a serial-number write: seven 7-bit groups, highest first, then their sum modulo 128. For
// 0x1234567 the field is 00 00 00 09 0D 0A 67 with the sum 07, since 9 + 13 + 10 + 103 = 135.
// breakSum makes the last byte one too high, 08 here.
HxMidiData serialWrite(quint64 value, bool breakSum = false)
{
    QByteArray field(8, '\0');
    for (int i = 6; i >= 0; --i, value >>= 7) {
        field[i] = static_cast<char>(value & 0x7F);
    }
    int sum = 0;
    for (int i = 0; i < 7; ++i) {
        sum += field.at(i);
    }
    field[7] = static_cast<char>((sum + (breakSum ? 1 : 0)) & 0x7F);
    return HxMidiData(QByteArray::fromHex("F0000155120120") + field + QByteArray::fromHex("F7"));
}

class PedalSimPorts : public JackPortTest
{
protected:
    void SetUp() override
    {
        JackPortTest::SetUp();
        // A skip in the base SetUp() returns only from that function, so it has to be asked for
        // here before the ports are created.
        if (IsSkipped()) {
            return;
        }
        ports = std::make_unique<HxPedalSimPorts>();
    }

    void TearDown() override
    {
        // The link goes first because it is connected to the ports. Some tests call this in
        // mid-run, followed by SetUp(), to start over with a fresh pair.
        link.reset();
        ports.reset();
    }

    static QString uniqueName()
    {
        // The counter lives as long as the process, so a fresh pair in the same run gets a new
        // name; open() refuses a name that is in use.
        static int counter = 0;
        return QStringLiteral("pedalsim test %1").arg(++counter);
    }

    // Opens the ports with the pedals added so far and links a client to them.
    void openAndLink()
    {
        // The assertions end this function only, so a caller that must not go on after a failure
        // wraps the call in ASSERT_NO_FATAL_FAILURE.
        QString error;
        ASSERT_TRUE(ports->open(uniqueName(), &error)) << error.toStdString();
        link = std::make_unique<PedalLink>();
        ASSERT_TRUE(link->open(*ports, &error)) << error.toStdString();
    }

    // The pedal is added before the ports open, and the returned pointer keeps it alive after they
    // close. The default configuration answers as product 1 with device id 0.
    std::shared_ptr<HxPedalSim> start(const HxPedalSimConfig& config = HxPedalSimConfig())
    {
        auto pedal = ports->addPedal(config);
        openAndLink();
        return pedal;
    }

    // Sends the requests back to back; true once the pedal has handled them
    // all and sent everything it is going to send.
    bool sendAll(HxPedalSim& pedal, const HxMidiDataList_t& requests)
    {
        for (const HxMidiData& r : requests) {
            link->send(r);
        }
        // waitForReceived() takes a total, not an increase, so the pedal's traffic must be cleared
        // beforehand. Arrival is awaited first, as the ports could look idle while requests are
        // still on their way.
        return pedal.waitForReceived(requests.size(), jackTestTimeoutMs()) &&
               ports->waitUntilIdle(jackTestTimeoutMs());
    }

    std::unique_ptr<HxPedalSimPorts> ports;
    std::unique_ptr<PedalLink> link;
};

TEST_F(PedalSimPorts, IdentityReplyIsTheSameEveryTime)
{
    struct Case
    {
        HxPedalSimConfig config;
        const char* request;
        const char* expected;
    };
    // The reply carries the pedal's own device id even when 7F, the id for all devices, was asked.
    // The version goes out as four ASCII digits: 1507 becomes 31 35 30 37, and -1 leaves the
    // product's default, 0184 for product 1 and 0134 for product 2.
    const Case cases[] = {
        {{1, 0, -1}, "F0 7E 00 06 01 F7", "F0 7E 00 06 02 00 01 55 12 00 01 00 30 31 38 34 F7"},
        {{2, 5, -1}, "F0 7E 7F 06 01 F7", "F0 7E 05 06 02 00 01 55 12 00 02 00 30 31 33 34 F7"},
        {{3, 0x21, 1507},
         "F0 7E 21 06 01 F7",
         "F0 7E 21 06 02 00 01 55 12 00 03 00 31 35 30 37 F7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TearDown();
        SetUp();
        std::shared_ptr<HxPedalSim> pedal;
        ASSERT_NO_FATAL_FAILURE(pedal = start(c.config));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(link->ask(hex(c.request)).toHexString(' '), hex(c.expected).toHexString(' '));
        }
    }
}

TEST_F(PedalSimPorts, StaysSilentWhereThePedalDoes)
{
    std::shared_ptr<HxPedalSim> pedal;
    ASSERT_NO_FATAL_FAILURE(pedal = start(HxPedalSimConfig{1, 3}));
    const HxMidiDataList_t silent{
        hex("F0 7E 04 06 01 F7"),       // another device id
        hex("F0 00 01 55 12 02 21 F7"), // another product
        hex("F0 00 01 55 12 01 2C F7"), //
        hex("F0 00 01 55 12 01 6E 01 05 F7"),
        hex("B3 0E 40"), // applied, not answered
        hex("B4 0E 40"), // another channel
        hex("F0 00 01 55 12 01 6B 7F 01 F7"),
    };
    for (const HxMidiData& md : silent) {
        link->send(md);
    }
    // Messages are handled in order, so by this reply the others were handled too.
    EXPECT_EQ(link->ask(hex("F0 7E 7F 06 01 F7")), pedal->identityReply());
    ASSERT_TRUE(ports->waitUntilIdle(jackTestTimeoutMs()));
    EXPECT_EQ(link->messages(), HxMidiDataList_t{pedal->identityReply()});
    // Five of the eight messages count as received: 2C, 6E, B3 0E 40, 6B 7F 01 and the identity
    // request. The three for another device id, product or channel are left out of the count.
    EXPECT_EQ(pedal->receivedCount(), 5);
}

TEST_F(PedalSimPorts, SerialNumberReadAndWrite)
{
    struct Case
    {
        HxPedalSimConfig config;
        const char* read;
        const char* ack;
        const char* nak;
    };
    // The second case's two closing flags drop the byte 21 from the read reply and add it to the
    // write answers. The third's last flag makes the first read end in the sum 08 where 07 would
    // be right.
    const Case cases[] = {
        {{1, 0, -1, 0x1234567},
         "F0 00 01 55 12 01 21 00 00 00 09 0D 0A 67 07 F7",
         "F0 00 01 55 12 01 45 F7",
         "F0 00 01 55 12 01 46 F7"},
        {{1, 0, -1, 0x1234567, false, true, true},
         "F0 00 01 55 12 01 00 00 00 09 0D 0A 67 07 F7",
         "F0 00 01 55 12 01 21 45 F7",
         "F0 00 01 55 12 01 21 46 F7"},
        {{1, 0, -1, 0x1234567, true},
         "F0 00 01 55 12 01 21 00 00 00 09 0D 0A 67 08 F7",
         "F0 00 01 55 12 01 45 F7",
         "F0 00 01 55 12 01 46 F7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        TearDown();
        SetUp();
        std::shared_ptr<HxPedalSim> pedal;
        ASSERT_NO_FATAL_FAILURE(pedal = start(c.config));
        const HxMidiData request = hex("F0 00 01 55 12 01 21 F7");
        EXPECT_EQ(link->ask(request), hex(c.read));
        EXPECT_EQ(link->ask(serialWrite(0xABCDEF, true)), hex(c.nak));
        EXPECT_EQ(link->ask(serialWrite(0xABCDEF)), hex(c.ack));
        EXPECT_EQ(pedal->serialNumber(), 0xABCDEFu);
        const HxMidiData again = link->ask(request);
        // The last nine bytes are the eight-byte field and F7, whether or not the byte 21 stands
        // in front. For 0xABCDEF the field is 00 00 00 05 2F 1B 6F 3E; the third case's wrong sum
        // is gone after a write.
        EXPECT_EQ(again.mid(again.size() - 9), serialWrite(0xABCDEF).mid(7));
    }
}

TEST_F(PedalSimPorts, GlobalSettingsDumpAndChange)
{
    std::shared_ptr<HxPedalSim> pedal;
    ASSERT_NO_FATAL_FAILURE(pedal = start());
    const HxMidiData request = hex("F0 00 01 55 12 01 6B 7F 00 F7");
    const HxMidiData dump = link->ask(request);
    ASSERT_EQ(dump.size(), 9 + 32 + 2);
    EXPECT_EQ(dump.mid(0, 9), QByteArray::fromHex("F00001551201 6B2000"));
    EXPECT_EQ(dump.at(dump.size() - 2), dump.checksum(9, 32));

    link->send(hex("F0 00 01 55 12 01 6A 01 0E 01 01 F7"));
    link->send(hex("F0 00 01 55 12 01 6A 01 0F 05 06 F7")); // the value twice, or not at all
    const HxMidiData changed = link->ask(request);
    ASSERT_EQ(changed.size(), dump.size());
    // Setting n is dump byte 9 + n: setting 0x0E, changed to 1, is byte 23. Setting 0x0F is byte
    // 24 and stays 0, because its two value bytes, 05 and 06, differ.
    EXPECT_EQ(changed.at(23), 1);
    EXPECT_EQ(changed.at(24), 0);
    EXPECT_EQ(changed.at(changed.size() - 2), changed.checksum(9, 32));
    EXPECT_EQ(pedal->globals().at(14), 1);
}

TEST_F(PedalSimPorts, EditBufferFollowsProgramAndControlChanges)
{
    std::shared_ptr<HxPedalSim> pedal;
    ASSERT_NO_FATAL_FAILURE(pedal = start(HxPedalSimConfig{3, 2}));
    const HxMidiData request = hex("F0 00 01 55 12 03 60 F7");
    // The edit buffer goes under number 300, one past product 3's last preset, 299.
    EXPECT_EQ(link->ask(request), HxPedalSim::compactReply(numbered(pedal->preset(0), 300)));

    // Bank 1 and program 5 select 1 * 128 + 5 = 133. The controller has to come after the program
    // change, which loads the buffer anew and would replace the edit.
    link->send(hex("B2 00 01")); // bank 1
    link->send(hex("C2 05"));    // preset 133
    link->send(hex("B2 10 33")); // controller 16, dump byte 20
    const HxMidiData eb = link->ask(request);
    EXPECT_EQ(eb.get14(7, -1), 300);
    // The compact reply places bytes differently from the stored dump: its bytes 15 to 18 hold the
    // dump's 9 to 12.
    EXPECT_EQ(eb.mid(15, 4), pedal->preset(133).mid(9, 4));
    EXPECT_EQ(eb.at(20), 0x33);
    // A controller change must also renew the checksum: byte 648 closes the 639 bytes that start
    // at byte 9.
    EXPECT_EQ(pedal->editBuffer().at(648), pedal->editBuffer().checksum(9, 639));
    // A read of the edit buffer's number answers the same way.
    EXPECT_EQ(link->ask(readRequest(3, 300)), eb);
}

TEST_F(PedalSimPorts, PresetReadAndWriteRoundTripAgainstTheStore)
{
    std::shared_ptr<HxPedalSim> pedal;
    ASSERT_NO_FATAL_FAILURE(pedal = start(HxPedalSimConfig{3}));
    for (int n : {0, 1, 127, 128, 299}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(link->ask(readRequest(3, n)), HxPedalSim::compactReply(pedal->preset(n)));
    }
    EXPECT_EQ(link->ask(readRequest(3, 301)), hex("F0 00 01 55 12 03 67 02 2D 47 F7"));

    HxMidiData written = HxPedalSim::generatedPreset(3, 10);
    written.set14(7, 250);
    HxMidiData ack;
    ack.format(QStringLiteral("F0 00 01 55 12 03 p14 45 F7"), 250);
    EXPECT_EQ(link->ask(written), ack);
    EXPECT_EQ(pedal->preset(250), written);
    EXPECT_EQ(link->ask(readRequest(3, 250)), HxPedalSim::compactReply(written));

    HxMidiData broken = written;
    // One data byte changes and the checksum does not, which makes the write fail; the mask keeps
    // the byte within seven bits, so 7F would turn into 00.
    broken[100] = (broken.at(100) + 1) & 0x7F;
    broken.set14(7, 251);
    HxMidiData nak;
    nak.format(QStringLiteral("F0 00 01 55 12 03 p14 46 F7"), 251);
    EXPECT_EQ(link->ask(broken), nak);
    EXPECT_EQ(pedal->preset(251), HxPedalSim::generatedPreset(3, 251));
}

TEST_F(PedalSimPorts, SegmentChecksumReply)
{
    std::shared_ptr<HxPedalSim> pedal;
    ASSERT_NO_FATAL_FAILURE(pedal = start());
    ASSERT_TRUE(pedal->setPreset(25, HxPedalSim::generatedPreset(1, 3)));
    // The segment of 20 presets from 180 ends at 199, the last preset of product 1.
    for (int first : {0, 20, 180}) {
        HxMidiData request;
        request.format(QStringLiteral("F0 00 01 55 12 01 34 p14 p14 F7"), first, 20);
        const HxMidiData answer = link->ask(request);
        // Seven header bytes, the 32-bit checksum spread over five 7-bit bytes, and F7 make 13.
        ASSERT_EQ(answer.size(), 13);
        EXPECT_EQ(answer.mid(0, 7), QByteArray::fromHex("F0000155120134"));
        EXPECT_EQ(static_cast<quint32>(answer.get35(7, 0)), pedal->segmentChecksum(first, 20));
        EXPECT_EQ(answer.at(12), 0xF7);
    }
}

TEST_F(PedalSimPorts, AcceptsSysexSplitInto32BytePieces)
{
    std::shared_ptr<HxPedalSim> pedal;
    ASSERT_NO_FATAL_FAILURE(pedal = start());
    HxMidiData first = HxPedalSim::generatedPreset(1, 60);
    first.set14(7, 3);
    link->sendThrottled(first);
    ASSERT_TRUE(link->waitFor(1));
    EXPECT_EQ(link->messages().at(0), writeAnswer(3, 0x45));
    EXPECT_EQ(pedal->preset(3), first);

    // The same pieces as separate events straight from another client, with
    // a piece of an abandoned message first: the pedal starts over at F0.
    JackMidiPeer peer(QStringLiteral("pedalsim pieces"));
    const QString source = peer.addSource(QStringLiteral("pieces"));
    ASSERT_TRUE(peer.connectPorts(source, ports->inputClientName() + QStringLiteral(":MIDI")));
    // The connection takes effect at a cycle boundary; an answered request shows it has.
    QDeadlineTimer deadline(jackTestTimeoutMs());
    // The write above left one message on the link, so a count of two means that an identity reply
    // has come through the new connection. Several requests may have been sent by then.
    do {
        peer.send(source, QByteArray::fromHex("F07E7F0601F7"));
    } while (!link->waitFor(2, 100) && !deadline.hasExpired());
    ASSERT_TRUE(ports->waitUntilIdle(jackTestTimeoutMs()));
    // Every reply the pedal has sent must have arrived before clear(), or a leftover identity
    // reply would be taken for the write's answer. Comparing with sentCount() works because
    // neither side has been cleared so far.
    ASSERT_TRUE(link->waitFor(pedal->sentCount()));
    link->clear();
    HxMidiData second = HxPedalSim::generatedPreset(1, 61);
    second.set14(7, 4);
    peer.send(source, QByteArray::fromHex("F000015512016200"));
    // A preset dump of 650 bytes makes 20 pieces of 32 bytes and a last one of 10.
    for (const HxMidiData& piece : second.split(32)) {
        peer.send(source, piece.bytes());
    }
    ASSERT_TRUE(link->waitFor(1));
    EXPECT_EQ(link->messages().at(0), writeAnswer(4, 0x45));
    EXPECT_EQ(pedal->preset(4), second);
}

TEST_F(PedalSimPorts, EachFaultDoesWhatItSays)
{
    const HxMidiData preset77 = HxPedalSim::generatedPreset(1, 77);
    const HxMidiData write5 = numbered(preset77, 5);
    HxMidiData corrupt = reply(1, 3);
    corrupt[116] = (corrupt.at(116) + 1) & 0x7F;
    const HxMidiData identity = hex("F0 7E 00 06 01 F7");
    const HxMidiData identityReply = HxPedalSim(HxPedalSimConfig()).identityReply();
    const HxMidiData checksumRequest = hex("F0 00 01 55 12 01 34 00 00 00 14 F7");
    HxMidiData checksumReply = hex("F0 00 01 55 12 01 34");
    const quint32 crc = HxPedalSim(HxPedalSimConfig()).segmentChecksum(0, 20);
    // Five 7-bit groups, highest first; the shift by 28 leaves just the top four bits of the 32.
    for (int shift = 28; shift >= 0; shift -= 7) {
        checksumReply =
            HxMidiData::concatMidiData(checksumReply, QByteArray(1, (crc >> shift) & 0x7F));
    }
    checksumReply = HxMidiData::concatMidiData(checksumReply, QByteArray(1, '\xF7'));

    auto faults = [](std::function<void(HxPedalSimFaults&)> set) {
        HxPedalSimFaults f;
        set(f);
        return f;
    };
    struct Case
    {
        const char* name;
        HxPedalSimFaults faults;
        HxMidiDataList_t requests;
        HxMidiDataList_t expected;
        std::function<bool(const HxPedalSim&)> check;
    };
    // Picks count from 1: everyNth(2) drops the second and fourth reply, and range(1, 2) covers
    // the first two. The expected lists also pin down what is counted: ignoreChecksum counts
    // checksum requests alone, since the read in between uses up no pick and the third checksum
    // request is the one answered. wrongNumber answers a read with the whole preset before, and 0
    // wraps round to 199; for a write just the acknowledged number is wrong and the preset is
    // still stored under 5. With silentAfter = 2 the write that comes third is not stored either.
    const std::vector<Case> cases{
        {"none", {}, {readRequest(1, 0), readRequest(1, 1)}, {reply(1, 0), reply(1, 1)}, {}},
        {"drop the 2nd",
         faults([](HxPedalSimFaults& f) { f.drop = HxPedalFaultPick::only(2); }),
         {readRequest(1, 0), readRequest(1, 1), readRequest(1, 2)},
         {reply(1, 0), reply(1, 2)},
         {}},
        {"drop every 2nd",
         faults([](HxPedalSimFaults& f) { f.drop = HxPedalFaultPick::everyNth(2); }),
         {readRequest(1, 0), readRequest(1, 1), readRequest(1, 2), readRequest(1, 3)},
         {reply(1, 0), reply(1, 2)},
         {}},
        {"drop counts identity replies too",
         faults([](HxPedalSimFaults& f) { f.drop = HxPedalFaultPick::only(1); }),
         {identity, identity},
         {identityReply},
         {}},
        {"late answers go out after the ones asked later",
         faults([](HxPedalSimFaults& f) {
             f.late = HxPedalFaultPick::only(1);
             f.lateMs = 150;
         }),
         {readRequest(1, 0), readRequest(1, 1)},
         {reply(1, 1), reply(1, 0)},
         {}},
        {"refuse two reads, then answer",
         faults([](HxPedalSimFaults& f) { f.refuseRead = HxPedalFaultPick::range(1, 2); }),
         {readRequest(1, 5), readRequest(1, 5), readRequest(1, 5)},
         {hex("F0 00 01 55 12 01 67 00 05 47 F7"), hex("F0 00 01 55 12 01 67 00 05 47 F7"),
          reply(1, 5)},
         {}},
        {"short read refusal",
         faults([](HxPedalSimFaults& f) {
             // The short refusal leaves out the request code and the number: 01 47 F7 in place of
             // 01 67 00 05 47 F7.
             f.refuseRead = HxPedalFaultPick::all();
             f.shortReadRefusal = true;
         }),
         {readRequest(1, 5)},
         {hex("F0 00 01 55 12 01 47 F7")},
         {}},
        {"corrupt a checksum",
         faults([](HxPedalSimFaults& f) { f.corruptChecksum = HxPedalFaultPick::only(1); }),
         {readRequest(1, 3), readRequest(1, 3)},
         {corrupt, reply(1, 3)},
         {}},
        {"reply with the preset before",
         faults([](HxPedalSimFaults& f) { f.wrongNumber = HxPedalFaultPick::range(1, 2); }),
         {readRequest(1, 3), readRequest(1, 0), readRequest(1, 3)},
         {reply(1, 2), reply(1, 199), reply(1, 3)},
         {}},
        {"acknowledge a write with the number before",
         faults([](HxPedalSimFaults& f) { f.wrongNumber = HxPedalFaultPick::only(1); }),
         {write5},
         {writeAnswer(4, 0x45)},
         [&](const HxPedalSim& p) { return p.preset(5) == write5; }},
        {"refuse a write, then take it",
         faults([](HxPedalSimFaults& f) { f.refuseWrite = HxPedalFaultPick::only(1); }),
         {write5, readRequest(1, 5), write5},
         {writeAnswer(5, 0x46), reply(1, 5), writeAnswer(5, 0x45)},
         [&](const HxPedalSim& p) { return p.preset(5) == write5; }},
        {"refuse every write",
         faults([](HxPedalSimFaults& f) { f.refuseWrite = HxPedalFaultPick::all(); }),
         {write5},
         {writeAnswer(5, 0x46)},
         [](const HxPedalSim& p) { return p.preset(5) == HxPedalSim::generatedPreset(1, 5); }},
        {"refuse a serial-number write",
         faults([](HxPedalSimFaults& f) { f.refuseSerialWrite = HxPedalFaultPick::only(1); }),
         {serialWrite(77), serialWrite(78)},
         {hex("F0 00 01 55 12 01 46 F7"), hex("F0 00 01 55 12 01 45 F7")},
         [](const HxPedalSim& p) { return p.serialNumber() == 78; }},
        {"fall silent after two messages",
         faults([](HxPedalSimFaults& f) { f.silentAfter = 2; }),
         {readRequest(1, 0), readRequest(1, 1), write5, identity},
         {reply(1, 0), reply(1, 1)},
         [](const HxPedalSim& p) { return p.preset(5) == HxPedalSim::generatedPreset(1, 5); }},
        {"leave the first two checksum requests unanswered",
         faults([](HxPedalSimFaults& f) { f.ignoreChecksum = HxPedalFaultPick::range(1, 2); }),
         {checksumRequest, readRequest(1, 0), checksumRequest, checksumRequest},
         {reply(1, 0), checksumReply},
         {}},
        {"unasked notices in between",
         faults([](HxPedalSimFaults& f) { f.noticeBefore = HxPedalFaultPick::from(2); }),
         {readRequest(1, 0), readRequest(1, 1), readRequest(1, 2)},
         {reply(1, 0), hex("F0 00 01 55 12 01 61 00 F7"), reply(1, 1),
          hex("F0 00 01 55 12 01 7C 01 F7"), reply(1, 2)},
         {}},
    };

    std::shared_ptr<HxPedalSim> pedal;
    ASSERT_NO_FATAL_FAILURE(pedal = start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One pedal serves all the cases, so presets, faults, traffic and the link's messages are
        // put back before each; a write kept from an earlier case would spoil the checks on preset
        // 5.
        pedal->generatePresets();
        pedal->setFaults(c.faults);
        pedal->clearTraffic();
        link->clear();
        ASSERT_TRUE(sendAll(*pedal, c.requests));
        EXPECT_EQ(pedal->sent(), c.expected);
        ASSERT_TRUE(link->waitFor(c.expected.size()));
        EXPECT_EQ(link->messages(), c.expected);
        if (c.check) {
            EXPECT_TRUE(c.check(*pedal));
        }
    }
}

TEST_F(PedalSimPorts, DelayedAndLateAnswersKeepTheirTime)
{
    std::shared_ptr<HxPedalSim> pedal;
    ASSERT_NO_FATAL_FAILURE(pedal = start());
    HxPedalSimFaults faults;
    faults.replyDelayMs = 150;
    pedal->setFaults(faults);
    qint64 sentAt = QDateTime::currentMSecsSinceEpoch();
    ASSERT_EQ(link->ask(readRequest(1, 0)), reply(1, 0));
    // One millisecond less than the delay, as both times are whole milliseconds.
    EXPECT_GE(link->messages().at(0).timestamp() - sentAt, 149);

    // A requester with a 200 ms time-out and a 100 ms pause before its
    // resend: the late answer lands in the pause, the resend's answer after it.
    faults = HxPedalSimFaults();
    faults.late = HxPedalFaultPick::only(1);
    faults.lateMs = 260;
    pedal->setFaults(faults);
    link->clear();
    sentAt = QDateTime::currentMSecsSinceEpoch();
    link->send(readRequest(1, 7));
    EXPECT_FALSE(link->waitFor(1, 200));
    ASSERT_TRUE(link->waitFor(1));
    const qint64 resentAt = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(link->messages().at(0).timestamp() - sentAt, 259);
    link->send(readRequest(1, 7));
    ASSERT_TRUE(link->waitFor(2));
    EXPECT_EQ(link->messages(), (HxMidiDataList_t{reply(1, 7), reply(1, 7)}));
    EXPECT_GE(link->messages().at(1).timestamp(), resentAt);

    // A long delay on one pair holds up nothing on another.
    faults = HxPedalSimFaults();
    faults.replyDelayMs = 2000;
    pedal->setFaults(faults);
    HxPedalSimPorts other;
    const auto quick = other.addPedal();
    QString error;
    ASSERT_TRUE(other.open(uniqueName(), &error)) << error.toStdString();
    PedalLink otherLink;
    ASSERT_TRUE(otherLink.open(other, &error)) << error.toStdString();
    const int before = pedal->receivedCount();
    link->send(readRequest(1, 8));
    // The slow pedal must have its request in hand before the clock starts, otherwise its delay
    // might not overlap the quick exchange.
    ASSERT_TRUE(pedal->waitForReceived(before + 1, jackTestTimeoutMs()));
    sentAt = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(otherLink.ask(readRequest(1, 8)), reply(1, 8));
    // The limit lies well under the other pair's 2000 ms delay, so an exchange that had to sit
    // through that delay would exceed it.
    EXPECT_LT(QDateTime::currentMSecsSinceEpoch() - sentAt, 1500);
    EXPECT_EQ(link->count(), 2);
}

TEST_F(PedalSimPorts, TwoPedalsOnOnePairAnswerOnlyTheirOwnRequests)
{
    const auto drevon = ports->addPedal(HxPedalSimConfig{1, 0});
    const auto ostrel = ports->addPedal(HxPedalSimConfig{3, 1});
    ASSERT_NO_FATAL_FAILURE(openAndLink());

    EXPECT_EQ(link->ask(hex("F0 7E 01 06 01 F7")), ostrel->identityReply());
    EXPECT_EQ(link->ask(hex("F0 7E 00 06 01 F7")), drevon->identityReply());
    link->clear();
    link->send(hex("F0 7E 7F 06 01 F7"));
    ASSERT_TRUE(link->waitFor(2));
    // Replies to the request for all devices come in the order in which the pedals were added.
    EXPECT_EQ(link->messages(),
              (HxMidiDataList_t{drevon->identityReply(), ostrel->identityReply()}));

    EXPECT_EQ(link->ask(readRequest(3, 250)), reply(3, 250));
    EXPECT_EQ(link->ask(readRequest(1, 150)), reply(1, 150));
    const HxMidiData write = numbered(HxPedalSim::generatedPreset(1, 9), 2);
    EXPECT_EQ(link->ask(write), writeAnswer(2, 0x45));
    EXPECT_EQ(drevon->preset(2), write);
    EXPECT_EQ(ostrel->preset(2), HxPedalSim::generatedPreset(3, 2));
    // This pedal sent two identity replies and preset 250. The other sent four messages: two
    // identity replies, preset 150 and the write answer.
    EXPECT_EQ(ostrel->sentCount(), 3);
    EXPECT_EQ(drevon->sentCount(), 4);
}

TEST_F(PedalSimPorts, SeparatePairsStayApart)
{
    std::shared_ptr<HxPedalSim> first;
    ASSERT_NO_FATAL_FAILURE(first = start(HxPedalSimConfig{2}));
    HxPedalSimPorts secondPorts;
    const auto second = secondPorts.addPedal(HxPedalSimConfig{2});
    QString error;
    ASSERT_TRUE(secondPorts.open(uniqueName(), &error)) << error.toStdString();
    PedalLink secondLink;
    ASSERT_TRUE(secondLink.open(secondPorts, &error)) << error.toStdString();

    const HxMidiData write = numbered(HxPedalSim::generatedPreset(2, 30), 1);
    EXPECT_EQ(secondLink.ask(write).size(), 10);
    EXPECT_EQ(link->ask(readRequest(2, 1)), reply(2, 1));
    EXPECT_EQ(second->preset(1), write);
    EXPECT_EQ(first->preset(1), HxPedalSim::generatedPreset(2, 1));
    EXPECT_EQ(first->receivedCount(), 1);
}

// The JACK server stops under a running stand-in (and the program's ports
// facing it): both let their dead ports go, the presets are still saved,
// and both work again on the server started anew.
TEST_F(PedalSimPorts, AServerThatWentAwayLeavesPortsToLetGoAndPresetsToSave)
{
    const std::shared_ptr<HxPedalSim> pedal = start();
    pedal->generatePresets();
    ASSERT_FALSE(link->ask(hex("F0 7E 7F 06 01 F7")).isEmpty());

    JackTestServer* server = JackTestEnvironment::server();
    server->stopUnderItsClients();
    ASSERT_TRUE(pumpUntil([] { return !HxJackGraph::currentServer(); }, jackTestTimeoutMs()));
    EXPECT_TRUE(link->in.isOrphaned());
    EXPECT_TRUE(link->out.isOrphaned());
    EXPECT_FALSE(link->out.dataOutNoSplit(hex("F0 7E 7F 06 01 F7")));
    EXPECT_EQ(link->out.portCount(), 0);
    link.reset();
    // The pedal outlives its closed ports, so its presets can still be saved.
    ports->close();
    EXPECT_FALSE(ports->isOpen());
    QTemporaryDir folder;
    QString error;
    const QString saved = folder.filePath(QStringLiteral("after.syx"));
    ASSERT_TRUE(pedal->saveSyx(saved, &error)) << error.toStdString();
    // The file holds full dumps, 650 bytes each: 9 of header, 639 of data, the checksum and F7.
    EXPECT_EQ(QFileInfo(saved).size(), 650 * pedal->presetCount());

    ASSERT_TRUE(server->start()) << server->errorText().toStdString();
    // A new ports object replaces the closed one, and start() gives it a new pedal and link.
    ports = std::make_unique<HxPedalSimPorts>();
    start();
    EXPECT_FALSE(link->ask(hex("F0 7E 7F 06 01 F7")).isEmpty());
}

TEST_F(PedalSimPorts, OpenRefusesUnusableNames)
{
    ports->addPedal();
    ASSERT_NO_FATAL_FAILURE(openAndLink());
    HxPedalSimPorts twin;
    QString error;
    EXPECT_FALSE(twin.open(ports->name(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("exist already"))) << error.toStdString();
    // Empty and blank names are refused, and so is a colon, which JACK uses to separate client and
    // port names.
    for (const char* bad : {"", "   ", "a:b"}) {
        EXPECT_FALSE(twin.open(QString::fromLatin1(bad), &error)) << bad;
        EXPECT_FALSE(twin.isOpen());
    }
    twin.setApi(QStringLiteral("no such api"));
    EXPECT_FALSE(twin.open(QStringLiteral("pedalsim unusable"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not available"))) << error.toStdString();
}

} // namespace
