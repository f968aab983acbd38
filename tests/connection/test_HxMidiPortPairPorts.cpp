#include <gtest/gtest.h>

#include "connection/HxConStatus.h"
#include "connection/HxConStatusRegistry.h"
#include "connection/HxMidiPortPair.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackTestServer.h"
#include "tests/support/LogCapture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <memory>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// A stand-in pedal's two ports and a connection record that points at them.
class HxMidiPortPairPorts : public JackPeerTest
{
protected:
    void SetUp() override
    {
        JackPeerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        HxMidiData::registerMetaTypes();
        con.setInPort(peer->indexOf(source, true), source);
        con.setOutPort(peer->indexOf(sink, false), sink);
    }

    bool waitFor(const HxMidiDataList_t& list, int count)
    {
        QDeadlineTimer deadline(jackTestTimeoutMs());
        while (list.size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return list.size() >= count;
    }

    HxDeviceConnection con;
    HxConStatusRegistry registry;
};

TEST_F(HxMidiPortPairPorts, OpenTagsInputWithTheOwnersHandle)
{
    HxConStatus owner(&registry);
    HxMidiPortPair pair(&owner);
    ASSERT_TRUE(pair.open(con));
    ASSERT_NE(pair.input, nullptr);
    ASSERT_NE(pair.output, nullptr);
    EXPECT_TRUE(pair.input->isOpen());
    EXPECT_TRUE(pair.output->isOpen());
    EXPECT_EQ(pair.label(),
              QStringLiteral("(%1,%2)").arg(pair.input->portName(), pair.output->portName()));
    EXPECT_NE(pair.label(), QStringLiteral("PortPair Invalid"));

    HxMidiIn* const input = pair.input.get();
    EXPECT_TRUE(pair.open(con)) << "already open";
    EXPECT_EQ(pair.input.get(), input);

    // Input arrives on the MIDI thread; the list is filled on this one.
    HxMidiDataList_t received;
    QObject context;
    QObject::connect(pair.input.get(), &HxMidiIn::dataIn, &context,
                     [&](const HxMidiData& md) { received.append(md); });
    peer->send(source, QByteArray::fromHex("F07E000602F7"));
    ASSERT_TRUE(waitFor(received, 1));
    EXPECT_EQ(received.first().tag(), owner.handle());
    EXPECT_EQ(registry.find(received.first().tag()), &owner);

    pair.output->dataOut(HxMidiData("F0 7E 00 06 01 F7"));
    ASSERT_TRUE(peer->waitForEvents(sink, 1, jackTestTimeoutMs()));
    EXPECT_EQ(peer->events(sink).first(), QByteArray::fromHex("F07E000601F7"));
}

TEST_F(HxMidiPortPairPorts, FailedOpenLeavesNoPortObjects)
{
    const QString gone = QStringLiteral("kavri-gone:port");
    struct Case
    {
        QString in;
        QString out;
    };
    const Case cases[] = {{gone, con.outPortName()}, {con.inPortName(), gone}, {{}, {}}};
    for (const Case& c : cases) {
        HxDeviceConnection bad = con;
        bad.setInPort(con.inPortIndex(), c.in);
        bad.setOutPort(con.outPortIndex(), c.out);
        LogCapture log;
        HxMidiPortPair pair(nullptr);
        EXPECT_FALSE(pair.open(bad)) << c.in.toStdString() << "," << c.out.toStdString();
        EXPECT_EQ(pair.input, nullptr);
        EXPECT_EQ(pair.output, nullptr);
        EXPECT_EQ(pair.label(), QStringLiteral("PortPair Invalid"));
        EXPECT_FALSE(log.textsStartingWith(QStringLiteral("Opening the ports (")).isEmpty());
    }
    EXPECT_TRUE(peer->connections(source).isEmpty());
    EXPECT_TRUE(peer->connections(sink).isEmpty());
}

// Between the scan and the opening the lists change (the program's own
// scan ports come and go, devices are plugged in and out): the pair opens
// the ports the scan named, wherever they are now.
TEST_F(HxMidiPortPairPorts, OpensTheScannedPortsByNameAfterTheListsMoved)
{
    JackMidiPeer early(QStringLiteral("kavri-early"));
    const QString earlySource = early.addSource(QStringLiteral("src"));
    const QString earlySink = early.addSink(QStringLiteral("snk"));
    JackMidiPeer pedal(QStringLiteral("kavri-pedal"));
    const QString pedalSource = pedal.addSource(QStringLiteral("out"));
    const QString pedalSink = pedal.addSink(QStringLiteral("in"));
    // Whatever follows the pedal's ports in the lists.
    JackMidiPeer next(QStringLiteral("kavri-next"));
    const QString nextSource = next.addSource(QStringLiteral("out"));
    const QString nextSink = next.addSink(QStringLiteral("in"));
    ASSERT_FALSE(nextSink.isEmpty());
    HxDeviceConnection scanned;
    scanned.setInPort(pedal.indexOf(pedalSource, true), pedalSource);
    scanned.setOutPort(pedal.indexOf(pedalSink, false), pedalSink);
    ASSERT_TRUE(early.removePort(earlySource));
    ASSERT_TRUE(early.removePort(earlySink));
    ASSERT_NE(pedal.indexOf(pedalSource, true), scanned.inPortIndex());

    HxConStatus owner(&registry);
    HxMidiPortPair pair(&owner);
    ASSERT_TRUE(pair.open(scanned));
    EXPECT_EQ(pair.input->portName(), pedalSource);
    EXPECT_EQ(pair.output->portName(), pedalSink);
    EXPECT_EQ(pedal.connections(pedalSource).size(), 1);
    EXPECT_EQ(pedal.connections(pedalSink).size(), 1);
    EXPECT_TRUE(next.connections(nextSource).isEmpty());
    EXPECT_TRUE(next.connections(nextSink).isEmpty());

    pair.output->dataOut(HxMidiData("F0 7E 00 06 01 F7"));
    ASSERT_TRUE(pedal.waitForEvents(pedalSink, 1, jackTestTimeoutMs()));
    EXPECT_TRUE(next.events(nextSink).isEmpty());
}

TEST_F(HxMidiPortPairPorts, ReleaseAndCloseInEitherOrder)
{
    HxConStatus owner(&registry);
    {
        HxMidiPortPair pair(&owner);
        ASSERT_TRUE(pair.open(con));
        QString error;
        EXPECT_TRUE(pair.release(&error)) << error.toStdString();
        EXPECT_EQ(pair.input, nullptr);
        EXPECT_EQ(pair.output, nullptr);
        EXPECT_EQ(pair.owner, &owner);
        // Closing a pair whose ports are already released.
        pair.close();
        EXPECT_EQ(pair.owner, nullptr);
        EXPECT_TRUE(pair.release());
    }
    {
        HxMidiPortPair pair(&owner);
        ASSERT_TRUE(pair.open(con));
        pair.close();
        EXPECT_EQ(pair.input, nullptr);
        EXPECT_EQ(pair.output, nullptr);
        pair.close();
        // Reopening after a release works on fresh port objects.
        HxMidiPortPair again(&owner);
        ASSERT_TRUE(again.open(con));
    }
    // Nothing of ours is left on the server.
    EXPECT_TRUE(peer->connections(source).isEmpty());
    EXPECT_TRUE(peer->connections(sink).isEmpty());
}

} // namespace
