#include "connection/HxMidiInMgr.h"
#include "connection/HxMidiPortScanner.h"
#include "midilib/HxJackGraph.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackTestServer.h"
#include "tests/support/LogCapture.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

const HxMidiData identityRequest("F0 7E 7F 06 01 F7");

// Scans run on the test thread; the windows are short but leave room for a
// loaded machine.
class PortScan : public JackPortTest
{
protected:
    bool addPair(const QList<HxPedalSimConfig>& configs)
    {
        QString error;
        std::unique_ptr<HxPedalSimPorts> ports = openPedalPorts(configs, &error);
        if (!ports) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        pairs.push_back(std::move(ports));
        return true;
    }

    // The name the program sees for the input it sends a pair's pedals on.
    static QString pedalInput(const HxPedalSimPorts& ports)
    {
        return ports.inputClientName() + QStringLiteral(":MIDI");
    }
    static QString pedalOutput(const HxPedalSimPorts& ports)
    {
        return ports.outputClientName() + QStringLiteral(":MIDI");
    }

    HxDeviceConnectionList_t scan(HxMidiPortScanner& scanner)
    {
        scanner.setTiming(timing);
        return scanner.scanPortsForDevice();
    }

    int requestsTo(const HxPedalSim& pedal) const
    {
        int n = 0;
        for (const HxMidiData& md : pedal.received()) {
            n += md == identityRequest ? 1 : 0;
        }
        return n;
    }

    HxScanTiming timing{300, 200};
    std::vector<std::unique_ptr<HxPedalSimPorts>> pairs;
};

TEST_F(PortScan, FindsEveryPedalWithItsPortsAndSkipsExcludedOutputs)
{
    ASSERT_TRUE(addPair({pedalConfig(1, 0)}));
    ASSERT_TRUE(addPair({pedalConfig(2, 0), pedalConfig(3, 3)}));
    ASSERT_TRUE(addPair({pedalConfig(3, 5)}));
    ASSERT_TRUE(addPair({pedalConfig(2, 9)}));

    HxMidiOut lister;
    ASSERT_TRUE(lister.init());
    const int byNumber = listedIndex(lister, pedalInput(*pairs[3]));
    ASSERT_GE(byNumber, 0);

    HxMidiPortScanner scanner;
    scanner.setExcludedOutputNames({pedalInput(*pairs[2])});
    scanner.setExcludedOutputs({byNumber});
    const HxDeviceConnectionList_t found = scan(scanner);

    ASSERT_EQ(found.size(), 3);
    struct Want
    {
        int pair;
        int product;
        int channel;
    };
    const Want wants[] = {{0, 1, 0}, {1, 2, 0}, {1, 3, 3}};
    for (const Want& want : wants) {
        int hits = 0;
        for (const HxDeviceConnection& con : found) {
            if (con.midiIdentity().memberId() != want.product ||
                con.midiIdentity().channel() != want.channel) {
                continue;
            }
            ++hits;
            EXPECT_EQ(con.outPortName(), pedalInput(*pairs[want.pair]));
            EXPECT_EQ(con.inPortName(), pedalOutput(*pairs[want.pair]));
            EXPECT_TRUE(con.inPort().valid);
            EXPECT_TRUE(con.outPort().valid);
            EXPECT_EQ(con.outPortIndex(), listedIndex(lister, con.outPortName()));
            EXPECT_EQ(con.presetDescription().presetCount, want.product == 3 ? 300 : 200);
            EXPECT_FALSE(con.isEsnValid());
            EXPECT_FALSE(con.isSharedBus());
        }
        EXPECT_EQ(hits, 1) << "product " << want.product << " ch " << want.channel;
    }
    // The two pedals of one pair: same ports, told apart by their channel.
    const QList<HxDeviceConnection> shared = {found[1], found[2]};
    EXPECT_EQ(shared[0].pairKey(), shared[1].pairKey());
    EXPECT_NE(shared[0].id(), shared[1].id());

    EXPECT_EQ(requestsTo(*pairs[2]->pedals()[0]), 0) << "excluded by name";
    EXPECT_EQ(requestsTo(*pairs[3]->pedals()[0]), 0) << "excluded by number";
    EXPECT_GE(requestsTo(*pairs[0]->pedals()[0]), 1);
}

// Ports of the program's own (a pedal's open pair, a port of the firmware
// updater) are never a pedal: the scan neither asks them nor listens to them.
TEST_F(PortScan, TheProgramsOwnPortsAreNeitherAskedNorListenedTo)
{
    ASSERT_TRUE(addPair({pedalConfig(1, 0)}));
    JackMidiPeer device(QStringLiteral("kavri-device"));
    const QString source = device.addSource(QStringLiteral("out"));
    const QString sink = device.addSink(QStringLiteral("in"));
    HxMidiIn ownIn;
    HxMidiOut ownOut;
    ASSERT_TRUE(ownIn.init() && ownIn.openByName(source));
    ASSERT_TRUE(ownOut.init() && ownOut.openByName(sink));
    ASSERT_EQ(device.connections(source).size(), 1);
    ASSERT_EQ(device.connections(sink).size(), 1);
    const QString ownInPort = device.connections(source).first();
    const QString ownOutPort = device.connections(sink).first();
    HxMidiDataList_t heard;
    QObject::connect(&ownIn, &HxMidiIn::dataIn, &ownIn, [&](const HxMidiData& md) { heard << md; });

    LogCapture log(LogCapture::HxlibOn);
    HxMidiPortScanner scanner;
    const HxDeviceConnectionList_t found = scan(scanner);
    ASSERT_EQ(found.size(), 1);
    // The scan's inputs are still open: none listens to our own output.
    EXPECT_EQ(device.connections(sink), QStringList{ownOutPort});
    QCoreApplication::processEvents();
    EXPECT_TRUE(heard.isEmpty()) << heard.value(0).toHexString().toStdString();
    EXPECT_TRUE(log.texts().contains(QStringLiteral("Skipping our own port '%1'").arg(ownInPort)))
        << log.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        log.texts().contains(QStringLiteral("MIDI IN Port: %1 is our own").arg(ownOutPort)));
    for (const QString& line : log.textsStartingWith(QStringLiteral("Testing MIDI OUT Port '"))) {
        EXPECT_FALSE(line.contains(QStringLiteral("'Kavri"))) << line.toStdString();
    }
}

// A server that refuses a client once must not make a present pedal go
// unseen: each port the scan opens probes the server again.
TEST_F(PortScan, APedalIsFoundThoughTheServerRefusedAProbe)
{
    ASSERT_TRUE(addPair({pedalConfig(2, 0)}));
    for (int refusals : {1, 2}) {
        HxMidiPortScanner scanner;
        HxJackGraph::failNextProbes(refusals);
        const HxDeviceConnectionList_t found = scan(scanner);
        HxJackGraph::failNextProbes(0);
        ASSERT_EQ(found.size(), 1) << refusals;
        EXPECT_EQ(found[0].midiIdentity().memberId(), 2);
    }
}

TEST_F(PortScan, ExcludedInputsAreNotListenedTo)
{
    ASSERT_TRUE(addPair({pedalConfig(1, 0)}));
    ASSERT_TRUE(addPair({pedalConfig(3, 1)}));
    HxMidiIn lister;
    ASSERT_TRUE(lister.init());
    const int byNumber = listedIndex(lister, pedalOutput(*pairs[1]));
    ASSERT_GE(byNumber, 0);

    HxMidiPortScanner scanner;
    scanner.setExcludedInputNames({pedalOutput(*pairs[0])});
    scanner.setExcludedInputs({byNumber});
    EXPECT_TRUE(scan(scanner).isEmpty());
    EXPECT_GE(requestsTo(*pairs[0]->pedals()[0]), 1) << "asked, but its answer is not heard";
}

TEST_F(PortScan, ALateReplyIsNotTakenForTheNextPort)
{
    // The first pair's pedal answers its first request only after that port's
    // window has closed, while the second pair's port is being asked.
    ASSERT_TRUE(addPair({pedalConfig(1, 2)}));
    ASSERT_TRUE(addPair({pedalConfig(3, 4)}));
    HxPedalSimFaults slow;
    slow.late = HxPedalFaultPick::only(1);
    slow.lateMs = timing.replyWindowMs + 80;
    pairs[0]->pedals()[0]->setFaults(slow);

    HxMidiPortScanner scanner;
    const HxDeviceConnectionList_t found = scan(scanner);

    ASSERT_TRUE(pairs[0]->pedals()[0]->waitForSent(1, jackTestTimeoutMs()));
    for (const HxDeviceConnection& con : found) {
        EXPECT_FALSE(con.midiIdentity().memberId() == 1 &&
                     con.outPortName() != pedalInput(*pairs[0]))
            << "the Drevon recorded against " << con.outPortName().toStdString();
    }
    int ostrels = 0;
    for (const HxDeviceConnection& con : found) {
        if (con.midiIdentity().memberId() == 3) {
            ++ostrels;
            EXPECT_EQ(con.outPortName(), pedalInput(*pairs[1]));
        }
    }
    EXPECT_EQ(ostrels, 1) << "the pedal that answers in time is still found";
}

// A pedal slower to answer the second request than the window of the first:
// its answer is waited for, and the pedal is found.
TEST_F(PortScan, ARepeatThatComesAfterTheReplyWindowStillCounts)
{
    ASSERT_TRUE(addPair({pedalConfig(2, 3)}));
    HxPedalSimFaults slow;
    slow.late = HxPedalFaultPick::only(2);
    slow.lateMs = timing.replyWindowMs + 150;
    pairs[0]->pedals()[0]->setFaults(slow);

    HxMidiPortScanner scanner;
    LogCapture log;
    const HxDeviceConnectionList_t found = scan(scanner);
    ASSERT_EQ(found.size(), 1) << log.text();
    EXPECT_EQ(found[0].midiIdentity().memberId(), 2);
    EXPECT_EQ(found[0].outPortName(), pedalInput(*pairs[0]));
    EXPECT_FALSE(log.has(QStringLiteral("Identity reply not repeated"))) << log.text();
}

// Something on the ports that answers identity requests in a way of its own,
// played by a JACK client that watches what reaches it.
class Answerer
{
public:
    explicit Answerer(const QString& name) : peer(name)
    {
        source = peer.addSource(QStringLiteral("out"));
        sink = peer.addSink(QStringLiteral("in"));
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const int seen = peer.events(sink).size();
            for (; handled < seen; ++handled) {
                peer.send(source, reply.bytes());
            }
        });
        timer.start(2);
    }

    JackMidiPeer peer;
    QString source;
    QString sink;
    HxMidiData reply;
    QTimer timer;
    int handled = 0;
};

TEST_F(PortScan, RepliesOfOtherMakersAreNotRecorded)
{
    Answerer other(QStringLiteral("kavri-othermaker"));
    ASSERT_TRUE(other.peer.isOpen());
    other.reply = HxMidiData("F0 7E 00 06 02 41 12 00 01 00 00 00 01 F7");
    ASSERT_TRUE(addPair({pedalConfig(2, 1)}));

    HxMidiPortScanner scanner;
    const HxDeviceConnectionList_t found = scan(scanner);
    EXPECT_GE(other.handled, 1) << "the other device was asked";
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].midiIdentity().memberId(), 2);
}

TEST_F(PortScan, SomethingAnsweringUnaskedStopsTheScan)
{
    JackMidiPeer chatter(QStringLiteral("kavri-chatter"));
    const QString source = chatter.addSource(QStringLiteral("out"));
    ASSERT_FALSE(source.isEmpty());
    ASSERT_TRUE(addPair({pedalConfig(1, 0)}));
    QTimer::singleShot(timing.listenMs / 3, [&] {
        chatter.send(source,
                     HxMidiData("F0 7E 05 06 02 00 01 55 12 00 01 00 30 31 38 34 F7").bytes());
    });

    HxMidiPortScanner scanner;
    EXPECT_TRUE(scan(scanner).isEmpty());
    EXPECT_EQ(requestsTo(*pairs[0]->pedals()[0]), 0) << "no request goes out";
}

class InputManager : public JackPortTest
{};

TEST_F(InputManager, OpensWhatIsNotExcludedOnceAndTagsItsMessages)
{
    JackMidiPeer peer(QStringLiteral("kavri-inputs"));
    const QString a = peer.addSource(QStringLiteral("a"));
    const QString b = peer.addSource(QStringLiteral("b"));
    const QString c = peer.addSource(QStringLiteral("c"));
    ASSERT_FALSE(c.isEmpty());
    HxMidiIn lister;
    ASSERT_TRUE(lister.init());
    const int ia = listedIndex(lister, a), ib = listedIndex(lister, b), ic = listedIndex(lister, c);
    ASSERT_GE(ia, 0);

    HxMidiInMgr mgr;
    mgr.setExclusionList({ib});
    mgr.addExclustion(c);
    mgr.addExclustion(QStringLiteral("a name nobody has"));
    mgr.removeExclustion(QStringLiteral("a name nobody has"));
    HxMidiDataList_t received;
    QObject::connect(&mgr, &HxMidiInMgr::dataIn, [&](const HxMidiData& md) { received << md; });
    ASSERT_TRUE(mgr.open());
    EXPECT_FALSE(mgr.open()) << "open more than once";
    EXPECT_TRUE(mgr.isOpen(ia));
    EXPECT_FALSE(mgr.isOpen(ib));
    EXPECT_FALSE(mgr.isOpen(ic));
    EXPECT_EQ(mgr.openedPorts().value(ia), a);

    peer.send(a, QByteArray::fromHex("B00E40"));
    peer.send(b, QByteArray::fromHex("B00E41"));
    ASSERT_TRUE(pumpUntil([&] { return !received.isEmpty(); }));
    pumpUntil([] { return false; }, 100);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], HxMidiData("B0 0E 40"));
    EXPECT_EQ(HxMidiInMgr::portOfMessage(received[0]), ia);

    mgr.close();
    EXPECT_FALSE(mgr.isOpen(ia));
    EXPECT_TRUE(mgr.openedPorts().isEmpty());
}

} // namespace
