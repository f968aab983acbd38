/*
 * Plays the program's start-up talk with a pedal over JACK MIDI ports: identity request,
 * serial-number request, announcement. The partner is either ScriptedPedal, whose answers the test
 * sends itself, or a simulated pedal that answers alone and can be told to drop, delay or refuse.
 * A test hands its records to setConnectionList(), calls openPorts() and then has to pump the
 * event loop, since worker and test share one thread. Time-outs are reached through tickUntil(),
 * which moves the clock by hand. The table-driven tests call closePorts() after each case so that
 * the next begins without connections.
 */
#include "connection/HxConStatus.h"
#include "connection/HxDeviceMgrWorker.h"
#include "connection/HxEsn.h"
#include "connection/HxMidiPortPair.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

const HxMidiData identityRequestTo0("F0 7E 00 06 01 F7");

// A worker on the test thread with a hand-moved clock; nothing ticks
// unless the test calls tick().
class WorkerHandshake : public WorkerOnTestThread
{
protected:
    WorkerHandshake() : WorkerOnTestThread(true) {}

    // Null unless the worker holds exactly one connection. Callers that dereference it directly
    // depend on a one-record list and on the ports not having been closed yet.
    HxConStatus* onlyStatus() const
    {
        return worker->connectionCount() == 1 ? worker->status(worker->connectionList()[0].id())
                                              : nullptr;
    }

    // Ticks once per watchdog period until pred holds; the tick it held
    // after, or -1 when it did not within limit ticks.
    int tickUntil(const std::function<bool()>& pred, int limit = 40)
    {
        // Counting from 1 makes the result the number of ticks needed: a pred that first holds
        // after the sixth tick gives 6. It is not tested before the first one.
        for (int k = 1; k <= limit; ++k) {
            // The clock moves ahead of tick() so that the worker finds a full period gone by
            // without the test having to sleep.
            clock.now += worker->timing().tickIntervalMs;
            worker->tick();
            if (pred()) {
                return k;
            }
        }
        return -1;
    }
};

// The program's side of the wire, played by the test: every byte the worker
// sends is seen as it arrives, every answer is the test's.
class ScriptedPedal
{
public:
    explicit ScriptedPedal(const HxPedalSimConfig& config) : pedal(config)
    {
        source = peer.addSource(QStringLiteral("pedal out"));
        sink = peer.addSink(QStringLiteral("pedal in"));
    }

    // A port that could not be made is kept as an empty name, so a test has to ask here before it
    // uses the wire.
    bool isOpen() const { return peer.isOpen() && !source.isEmpty() && !sink.isEmpty(); }
    HxDeviceConnection record() const { return recordFor(source, sink, pedal.identityReply()); }
    void send(const QByteArray& bytes) { peer.send(source, bytes); }
    QList<QByteArray> received() const { return peer.events(sink); }
    // Keeps the worker's thread going while the bytes travel.
    bool waitForReceived(int count)
    {
        return pumpUntil([&] { return peer.events(sink).size() >= count; });
    }
    // Builds the answer to a serial-number request: five header bytes, the product, 21 in the long
    // form, the eight-byte serial field and F7. That is 5 + 1 + 1 + 8 + 1 = 16 bytes, or 15
    // without the 21.
    QByteArray serialReply(bool longForm = true) const
    {
        QByteArray bytes = QByteArray::fromHex("F000015512");
        bytes.append(static_cast<char>(pedal.product()));
        if (longForm) {
            bytes.append('\x21');
        }
        return bytes + pedal.serialField() + '\xF7';
    }

    HxPedalSim pedal;
    JackMidiPeer peer{QStringLiteral("kavri-wire")};
    QString source;
    QString sink;
};

// Follows one handshake message by message, for both lengths of the serial reply. The pedal is
// product 2 on channel 5, which is where the 05 in the identity request and the 02 after the 12
// come from.
TEST_F(WorkerHandshake, HandshakeBytesOnTheWire)
{
    struct Case
    {
        const char* name;
        bool longForm;
    };
    const Case cases[] = {{"16-byte serial reply", true}, {"15-byte serial reply", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPedal script(pedalConfig(2, 5));
        ASSERT_TRUE(script.isOpen());
        const HxDeviceConnection rec = script.record();
        ASSERT_TRUE(rec.inPort().index >= 0 && rec.outPort().index >= 0);
        // A collector made inside the loop starts empty, so the lists compared below hold signals
        // of this case and none from the case before.
        WorkerSignals seen(worker.get());

        worker->setConnectionList({rec});
        worker->openPorts();
        ASSERT_TRUE(script.waitForReceived(1));
        EXPECT_EQ(script.received().at(0), QByteArray::fromHex("F07E050601F7"));
        EXPECT_EQ(onlyStatus()->state(), HxConStatus::WaitingForIdent);

        script.send(script.pedal.identityReply().bytes());
        ASSERT_TRUE(script.waitForReceived(2));
        EXPECT_EQ(script.received().at(1), QByteArray::fromHex("F00001551202"
                                                               "21F7"));
        EXPECT_EQ(onlyStatus()->state(), HxConStatus::WaitingForESNRead);
        EXPECT_TRUE(seen.available.isEmpty());

        script.send(script.serialReply(c.longForm));
        // Accepting the serial number makes the worker send two more messages, hence 4 and not 3.
        // The signal has its own wait, because bytes arriving at the peer do not show that it has
        // been emitted.
        ASSERT_TRUE(script.waitForReceived(4));
        ASSERT_TRUE(pumpUntil([&] { return !seen.available.isEmpty(); }));
        EXPECT_EQ(script.received().at(2), QByteArray::fromHex("F00001551202"
                                                               "2CF7"));
        EXPECT_EQ(script.received().at(3), QByteArray::fromHex("F00001551202"
                                                               "6B7F00F7"));
        EXPECT_EQ(script.received().size(), 4);
        EXPECT_EQ(seen.available, QList<quint32>{rec.id()});
        EXPECT_EQ(onlyStatus()->state(), HxConStatus::Ready);
        EXPECT_TRUE(onlyStatus()->isAvailable());
        const HxDeviceConnection stored = worker->connectionById(rec.id());
        EXPECT_EQ(stored.esn(), script.pedal.serialNumber());
        EXPECT_EQ(stored.esnString(true),
                  QString::number(script.pedal.serialNumber(), 16).toUpper());
        worker->closePorts();
        EXPECT_EQ(seen.unavailable, QList<quint32>{rec.id()});
    }
}

// A serial reply that lost a byte on the way has a bad sum. Rewriting the
// pedal's serial number for it would file its backups under a new name.
TEST_F(WorkerHandshake, GarbledSerialReplyIsReadAgainNotRewritten)
{
    struct Case
    {
        const char* name;
        QList<int> droppedBytes;
    };
    // In the 16-byte reply the serial field takes bytes 7 to 14. Dropping 9 or 12 loses one of the
    // seven number groups, dropping 14 loses the sum itself. With two different losses the worker
    // gets two bad reads that disagree, and these must not pass for a confirmed bad sum.
    const Case cases[] = {{"one byte dropped", {9}},
                          {"two replies garbled differently", {9, 12}},
                          {"sum byte dropped", {14}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPedal script(pedalConfig(1, 0));
        ASSERT_TRUE(script.isOpen());
        const HxDeviceConnection rec = script.record();
        WorkerSignals seen(worker.get());
        worker->setConnectionList({rec});
        worker->openPorts();
        ASSERT_TRUE(script.waitForReceived(1));
        script.send(script.pedal.identityReply().bytes());
        ASSERT_TRUE(script.waitForReceived(2));

        const QByteArray request = QByteArray::fromHex("F0000155120121F7");
        // The identity request and the first serial-number request are already in, so the first
        // garbled reply must bring the count to 3 and a second one to 4.
        int expected = 2;
        for (int dropped : c.droppedBytes) {
            QByteArray garbled = script.serialReply();
            garbled.remove(dropped, 1);
            // Stops the case if the shortened reply happens to pass the check after all, since it
            // would then test nothing.
            ASSERT_FALSE(HxEsn::isEsnReplyValid(garbled));
            script.send(garbled);
            ASSERT_TRUE(script.waitForReceived(++expected));
            EXPECT_EQ(script.received().last(), request) << "asked again";
        }
        script.send(script.serialReply());
        ASSERT_TRUE(pumpUntil([&] { return !seen.available.isEmpty(); }));
        // A write of the serial number is told by its 16 bytes with 20 at offset 6, where the read
        // request has 21. Searching the whole traffic finds it at whatever point it was sent.
        for (const QByteArray& sent : script.received()) {
            EXPECT_FALSE(sent.size() == 16 && sent.at(6) == 0x20) << "serial number rewritten";
        }
        EXPECT_EQ(worker->connectionById(rec.id()).esn(), script.pedal.serialNumber());
        worker->closePorts();
    }
}

// Here the pedal itself holds a bad sum, so both reads bring the same bytes and the worker may
// write. After the write the handshake begins again at the identity request, and the third read
// supplies the number that is announced.
TEST_F(WorkerHandshake, BadSumIsRepairedOnceTheSecondReadConfirmsIt)
{
    HxPedalSimConfig config = pedalConfig(3, 2);
    config.invalidSerialSum = true;
    auto ports = openPedalPortsOrFail({config});
    ASSERT_TRUE(ports);
    const std::shared_ptr<HxPedalSim> pedal = ports->pedals().first();
    const quint64 before = pedal->serialNumber();
    const HxDeviceConnection rec = recordFor(*ports, *pedal);

    worker->setConnectionList({rec});
    worker->openPorts();
    ASSERT_TRUE(pumpUntil([&] { return !events->available.isEmpty(); }));
    // The signal can come while the last messages are still on their way to the pedal, so the
    // eight expected below are waited for as well.
    ASSERT_TRUE(pedal->waitForReceived(8, jackTestTimeoutMs()));

    EXPECT_EQ(kindsOf(pedal->received()),
              QStringList({"ident?", "esn?", "esn?", "esn=", "ident?", "esn?", "2C", "globals?"}));
    const quint64 after = pedal->serialNumber();
    EXPECT_NE(after, before);
    // The new number must fit in 48 bits, and the pedal must hold it with a sum that checks.
    EXPECT_LT(after, quint64(1) << 48);
    EXPECT_TRUE(HxEsn::isEsnReplyValid(pedal->serialField()));
    EXPECT_EQ(worker->connectionById(rec.id()).esn(), after);
    EXPECT_EQ(events->available, QList<quint32>{rec.id()});
}

// With its writes refused, the worker tries twice after the two matching reads, then starts over
// and takes the number without checking the sum. That makes nine messages, one more than a repair
// that succeeds.
TEST_F(WorkerHandshake, TwoRefusedWritesSwitchTheCheckOffForThatConnectionOnly)
{
    HxPedalSimConfig config = pedalConfig(1, 4);
    config.invalidSerialSum = true;
    config.serialAckWith21 = true;
    auto ports = openPedalPortsOrFail({config});
    ASSERT_TRUE(ports);
    const std::shared_ptr<HxPedalSim> pedal = ports->pedals().first();
    HxPedalSimFaults faults;
    faults.refuseSerialWrite = HxPedalFaultPick::all();
    pedal->setFaults(faults);
    const quint64 stored = pedal->serialNumber();
    const HxDeviceConnection rec = recordFor(*ports, *pedal);
    const QStringList handshake = {
        "ident?", "esn?", "esn?", "esn=", "esn=", "ident?", "esn?", "2C", "globals?"};

    worker->setConnectionList({rec});
    // The second opening must show the same nine messages, both writes included: the decision to
    // skip the check does not carry over from the opening before.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening == 1 ? "first opening" : "opened again");
        pedal->clearTraffic();
        worker->openPorts();
        ASSERT_TRUE(pumpUntil([&] { return events->available.size() == opening; }));
        ASSERT_TRUE(pedal->waitForReceived(handshake.size(), jackTestTimeoutMs()));
        EXPECT_EQ(kindsOf(pedal->received()), handshake);
        EXPECT_EQ(events->unavailable.size(), opening - 1) << "reopening closes first";
        EXPECT_FALSE(onlyStatus()->checkEsn());
        // Accepted without the sum: the seven groups as the pedal holds them.
        EXPECT_EQ(worker->connectionById(rec.id()).esn(), stored);
        EXPECT_EQ(pedal->serialNumber(), stored);
    }
}

// A lost reply must not leave the pedal waiting for good: it is asked for
// its identity again and the handshake runs anew.
TEST_F(WorkerHandshake, LostRepliesAreAskedForAgain)
{
    struct Case
    {
        const char* name;
        int droppedAnswer;
        int stateBeforeTicks;
        int reaskTick;
    };
    // Identity lost: the first tick starts a 1000 ms wait. Serial number
    // lost: the ready deadline (2000 ms after the identity reply) falls at
    // tick 10, the next tick asks again.
    const Case cases[] = {{"identity reply lost", 1, HxConStatus::WaitingForIdent, 6},
                          {"serial-number reply lost", 2, HxConStatus::WaitingForESNRead, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ports = openPedalPortsOrFail({pedalConfig(2, 1)});
        ASSERT_TRUE(ports);
        const std::shared_ptr<HxPedalSim> pedal = ports->pedals().first();
        HxPedalSimFaults faults;
        faults.drop = HxPedalFaultPick::only(c.droppedAnswer);
        pedal->setFaults(faults);
        const HxDeviceConnection rec = recordFor(*ports, *pedal);
        WorkerSignals seen(worker.get());

        worker->setConnectionList({rec});
        worker->openPorts();
        HxConStatus* stat = onlyStatus();
        ASSERT_NE(stat, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return pedal->receivedCount() >= c.droppedAnswer; }));
        ASSERT_EQ(stat->state(), c.stateBeforeTicks);
        // Watching begins after the ports were opened. The first identity request has the same
        // bytes and would otherwise end tickUntil() at tick 1.
        SentLog sent;
        sent.watch(stat);

        const int reask = tickUntil([&] { return sent.count("F0 7E 01 06 01 F7") > 0; });
        EXPECT_EQ(reask, c.reaskTick);
        EXPECT_TRUE(seen.available.isEmpty());
        ASSERT_TRUE(pumpUntil([&] { return !seen.available.isEmpty(); }));
        EXPECT_EQ(seen.available, QList<quint32>{rec.id()});
        EXPECT_EQ(worker->connectionById(rec.id()).esn(), pedal->serialNumber());
        worker->closePorts();
    }
}

// The list may be replaced while a serial-number reply is under way; the
// reply then belongs to no record and must not land in another one.
TEST_F(WorkerHandshake, SerialReplyForARemovedListEntryIsDropped)
{
    struct Case
    {
        const char* name;
        bool otherRecordInPlace;
    };
    const Case cases[] = {{"list emptied", false}, {"other pedal at the same index", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ports = openPedalPortsOrFail({pedalConfig(1, 0)});
        ASSERT_TRUE(ports);
        const std::shared_ptr<HxPedalSim> pedal = ports->pedals().first();
        HxPedalSimFaults faults;
        // Holding back the second answer, the serial-number reply, for 300 ms leaves time to swap
        // the list while the worker is waiting for it.
        faults.late = HxPedalFaultPick::only(2);
        faults.lateMs = 300;
        pedal->setFaults(faults);
        const HxDeviceConnection rec = recordFor(*ports, *pedal);
        WorkerSignals seen(worker.get());

        worker->setConnectionList({rec});
        worker->openPorts();
        HxConStatus* stat = onlyStatus();
        ASSERT_NE(stat, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return stat->state() == HxConStatus::WaitingForESNRead; }));

        HxDeviceConnectionList_t rescanned;
        if (c.otherRecordInPlace) {
            // Same ports and same index 0, but another product and channel: a reply stored by
            // position alone would give this record a foreign serial number.
            rescanned << recordFor(*ports, HxPedalSim(pedalConfig(3, 9)));
        }
        // The status object is still read after this call, so replacing the list must not destroy
        // it while its connection is open.
        worker->setConnectionList(rescanned);
        // A dropped reply gives no signal to wait for, so the pair's byte counter serves instead:
        // the identity reply plus 16 bytes means that the serial reply has been taken in too.
        const int expectedBytes = pedal->identityReply().size() + 16;
        ASSERT_TRUE(pumpUntil([&] { return stat->pair()->byteCount >= expectedBytes; }));

        EXPECT_TRUE(seen.available.isEmpty());
        EXPECT_FALSE(stat->isAvailable());
        const HxDeviceConnectionList_t after = worker->connectionList();
        ASSERT_EQ(after.size(), rescanned.size());
        if (c.otherRecordInPlace) {
            EXPECT_FALSE(after.first().isEsnValid());
        }
        worker->closePorts();
    }
}

TEST_F(WorkerHandshake, ClosingLeavesNoPortsWhateverThePairsState)
{
    struct Case
    {
        const char* name;
        QList<HxPedalSimConfig> pedals;
        bool listTwice;
        bool releaseFirst;
    };
    const Case cases[] = {{"ports already released", {pedalConfig(1, 0)}, false, true},
                          {"three pedals sharing a pair",
                           {pedalConfig(1, 0), pedalConfig(2, 1), pedalConfig(3, 2)},
                           false,
                           false},
                          {"a pedal listed twice", {pedalConfig(2, 6)}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        auto ports = openPedalPorts(c.pedals, &error);
        ASSERT_TRUE(ports) << error.toStdString();
        // The observer lists the ports from outside, after the pedals have theirs and before the
        // worker opens its own. Equal lists at the end therefore mean that the worker left no port
        // behind, whatever its own counts say.
        JackMidiPeer observer(QStringLiteral("kavri-observer"));
        const QStringList sourcesBefore = observer.midiPorts(true);
        const QStringList sinksBefore = observer.midiPorts(false);
        HxDeviceConnectionList_t list;
        QList<quint32> ids;
        // ids is filled before the duplicate is added, so it holds one entry per pedal. A pedal
        // listed twice gives two records but must give one connection.
        for (const std::shared_ptr<HxPedalSim>& pedal : ports->pedals()) {
            list << recordFor(*ports, *pedal);
            ids << list.last().id();
        }
        if (c.listTwice) {
            list << list.first();
        }
        WorkerSignals seen(worker.get());

        worker->setConnectionList(list);
        worker->openPorts();
        EXPECT_EQ(worker->connectionCount(), ids.size());
        EXPECT_EQ(worker->pairCount(), 1);
        ASSERT_TRUE(pumpUntil([&] { return seen.available.size() == ids.size(); }));
        HxMidiPortPair* pair = worker->status(ids.first())->pair();
        EXPECT_EQ(pair->memberCount(), ids.size());
        EXPECT_EQ(pair->availableCount, ids.size());
        if (c.releaseFirst) {
            // closePorts() then meets a pair whose ports are gone and must still report its
            // connection.
            pair->release();
        }

        worker->closePorts();
        EXPECT_EQ(worker->connectionCount(), 0);
        EXPECT_EQ(worker->pairCount(), 0);
        QList<quint32> reported = seen.unavailable;
        // Sorting leaves the order of the reports open, while one that is missing or doubled still
        // makes the lists unequal.
        std::sort(reported.begin(), reported.end());
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(reported, ids) << "each connection once";
        EXPECT_EQ(observer.midiPorts(true), sourcesBefore);
        EXPECT_EQ(observer.midiPorts(false), sinksBefore);
    }
}

TEST_F(WorkerHandshake, IdentityReplyOfAnotherDeviceChangesNothing)
{
    ScriptedPedal script(pedalConfig(1, 0));
    ASSERT_TRUE(script.isOpen());
    worker->setConnectionList({script.record()});
    worker->openPorts();
    ASSERT_TRUE(script.waitForReceived(1));

    // Same device id, other firmware: the pedal is not the one the scan found.
    HxPedalSimConfig other = pedalConfig(1, 0);
    other.firmwareVersion = 199;
    script.send(HxPedalSim(other).identityReply().bytes());
    const int before = events->dataIn.size();
    // The wrong identity reply brings no answer to wait for. This control change follows it
    // through the same port, so once it is in dataIn the reply before it has been handled.
    script.send(QByteArray::fromHex("B00E40"));
    ASSERT_TRUE(pumpUntil([&] { return events->dataIn.size() > before; }));
    EXPECT_EQ(onlyStatus()->state(), HxConStatus::WaitingForIdent);
    EXPECT_EQ(script.received().size(), 1) << "no serial-number request";
    EXPECT_TRUE(events->available.isEmpty());
}

} // namespace
