/*
 * Runs the device manager against simulated pedals on JACK ports, the way an editor uses it: scan,
 * open, register receivers, exchange messages, close. The manager does its port work on a worker
 * thread and reports through signals, which the fixture collects in lists; tests therefore wait by
 * pumping events until a list or a receiver has what they expect. Ids come from the latest scan
 * and are the key for receivers, output and batch jobs. The last test calls the routing slots
 * directly and needs no ports.
 */
#include "connection/HxBatch.h"
#include "connection/HxDataReceiver.h"
#include "connection/HxDeviceMgr.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The variable exists for its initializer, which runs before main and so registers the environment
// before the tests start.
[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// 7F in the device id place addresses every device, so a listening pedal answers whatever its
// channel is.
const HxMidiData broadcastIdentityRequest("F0 7E 7F 06 01 F7");

} // namespace

// What an editor registers: the receiver the manager queues its calls to.
class TestReceiver : public QObject, public HxDataReceiver
{
    Q_OBJECT

public:
    // Calls are queued to this object, so destroying it also discards the calls still waiting.
    QObject* receiverObject() override { return this; }
    void midiIn(const HxMidiData& md) override { messages << md; }
    void batchResponce(const HxMidiDataList_t& list) override { batches << list; }

    bool got(const HxMidiData& md) const { return messages.contains(md); }
    int count(const HxMidiData& md) const { return messages.count(md); }

    HxMidiDataList_t messages;
    QList<HxMidiDataList_t> batches;
};

namespace {

// Stand-in pedals on their own ports, found by a scan through the manager
// as the program finds them.
class DeviceMgrEndToEnd : public JackPortTest
{
protected:
    void SetUp() override
    {
        JackPortTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before the manager is built.
        if (IsSkipped()) {
            return;
        }
        timing.tickIntervalMs = 50;
        timing.lateTickMs = 400;
        mgr = std::make_unique<HxDeviceMgr>(timing, scanTiming);
        // The context object makes the lambdas run in the test's thread, so the lists need no lock
        // but fill only while events are pumped.
        QObject::connect(mgr.get(), &HxDeviceMgr::scanComplete, &context,
                         [this](const HxDeviceConnectionList_t& list) { scans << list; });
        QObject::connect(mgr.get(), &HxDeviceMgr::deviceAvailable, &context,
                         [this](quint32 id) { available << id; });
        QObject::connect(mgr.get(), &HxDeviceMgr::deviceUnavailable, &context,
                         [this](quint32 id) { unavailable << id; });
    }

    void TearDown() override
    {
        // TearDown also runs after a skip, and one test destroys the manager itself, so it may be
        // null here. Resetting it now ends it before the pedals' ports, which live until the
        // fixture is destroyed.
        if (mgr) {
            mgr->closePorts();
        }
        mgr.reset();
    }

    // The fixture keeps ownership; the returned pointer stays valid when further pairs are added,
    // because the vector holds pointers. On failure the test is marked failed and null is
    // returned, which callers must check.
    HxPedalSimPorts* addPair(const QList<HxPedalSimConfig>& configs)
    {
        QString error;
        std::unique_ptr<HxPedalSimPorts> ports = openPedalPorts(configs, &error);
        if (!ports) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        pairs.push_back(std::move(ports));
        return pairs.back().get();
    }

    // The directions cross: the program's output port is the client that the pedals read from, and
    // its input port the one they write to.
    static QString programOut(const HxPedalSimPorts& ports)
    {
        return ports.inputClientName() + QStringLiteral(":MIDI");
    }
    static QString programIn(const HxPedalSimPorts& ports)
    {
        return ports.outputClientName() + QStringLiteral(":MIDI");
    }

    bool scanNamed(const QSet<QString>& in, const QSet<QString>& out)
    {
        // The count is taken before the request, so a result from an earlier scan cannot end the
        // wait.
        const int before = scans.size();
        mgr->scanPortsWithNamedExclustion(in, out);
        return pumpUntil([&] { return scans.size() > before; }, scanWaitMs());
    }

    // Forty reply windows on top of the usual limit.
    int scanWaitMs() const { return jackTestTimeoutMs() + 20 * scanTiming.replyWindowMs * 2; }

    // The id the scan gave a pedal; 0 when it found none.
    quint32 idOf(const HxPedalSim& pedal) const
    {
        // Before the first scan the index is -1, and value() then gives an empty list instead of
        // failing.
        for (const HxDeviceConnection& con : scans.value(scans.size() - 1)) {
            // Product and channel are compared together, since tests use two pedals that agree in
            // product.
            if (con.midiIdentity().memberId() == pedal.product() &&
                con.midiIdentity().channel() == pedal.deviceId()) {
                return con.id();
            }
        }
        return 0;
    }

    bool openAll(int count)
    {
        mgr->openPorts();
        // The list is not cleared between calls, so the count is the total since the test began.
        return pumpUntil([&] { return available.size() >= count; });
    }

    // Counts exact matches among everything that the pedal has received since it started.
    static int countOf(const HxPedalSim& pedal, const HxMidiData& md)
    {
        int n = 0;
        for (const HxMidiData& in : pedal.received()) {
            n += in == md ? 1 : 0;
        }
        return n;
    }

    HxWorkerTiming timing;
    HxScanTiming scanTiming{300, 200};
    std::unique_ptr<HxDeviceMgr> mgr;
    std::vector<std::unique_ptr<HxPedalSimPorts>> pairs;
    QObject context;
    QList<HxDeviceConnectionList_t> scans;
    QList<quint32> available;
    QList<quint32> unavailable;
};

TEST_F(DeviceMgrEndToEnd, ScansOpensAndRoutesByConnection)
{
    HxPedalSimPorts* a = addPair({pedalConfig(1, 0)});
    HxPedalSimPorts* b = addPair({pedalConfig(2, 1), pedalConfig(3, 3)});
    HxPedalSimPorts* c = addPair({pedalConfig(3, 5)});
    // Three pedals are to be found on two pairs; the one on the third pair is excluded by the
    // names of its ports.
    ASSERT_TRUE(a && b && c);
    const auto drevon = a->pedals()[0];
    const auto kelvane = b->pedals()[0];
    const auto ostrel = b->pedals()[1];
    const auto hidden = c->pedals()[0];

    ASSERT_TRUE(scanNamed({programIn(*c)}, {programOut(*c)}));
    ASSERT_EQ(scans.last().size(), 3);
    EXPECT_EQ(countOf(*hidden, broadcastIdentityRequest), 0) << "excluded by name";
    const quint32 idDrevon = idOf(*drevon), idKelvane = idOf(*kelvane), idOstrel = idOf(*ostrel);
    ASSERT_TRUE(idDrevon && idKelvane && idOstrel);

    ASSERT_TRUE(openAll(3));
    for (quint32 id : {idDrevon, idKelvane, idOstrel}) {
        EXPECT_TRUE(available.contains(id));
    }

    HxDeviceConnection con;
    ASSERT_TRUE(mgr->getConnection(idOstrel, con));
    EXPECT_TRUE(con.inPort().valid);
    EXPECT_EQ(con.esn(), ostrel->serialNumber());
    // Ostrel shares its pair with Kelvane, while Drevon is alone on its own.
    EXPECT_TRUE(con.isSharedBus());
    ASSERT_TRUE(mgr->getConnection(idDrevon, con));
    EXPECT_FALSE(con.isSharedBus());
    // No record has that id: none, and the record given is left alone.
    EXPECT_FALSE(mgr->getConnection(12345u, con));
    EXPECT_EQ(con.id(), idDrevon);

    TestReceiver toDrevon, toKelvane, toOstrel, twice;
    mgr->addDataReciver(idDrevon, &toDrevon);
    mgr->addDataReciver(idKelvane, &toKelvane);
    mgr->addDataReciver(idOstrel, &toOstrel);
    mgr->addDataReciver(idDrevon, &twice);
    // Registering again is not merged: this receiver gets two entries and each message twice.
    mgr->addDataReciver(idDrevon, &twice);
    auto gone = std::make_unique<TestReceiver>();
    mgr->addDataReciver(idOstrel, gone.get());
    // Destroyed while still registered; routing to Ostrel below has to pass over its entry.
    gone.reset();

    // Channel messages by the channel, the pedals' own sysex by product.
    const HxMidiData ccDrevon("B0 0E 40"), ccKelvane("B1 0E 41"), ccOstrel("B3 0E 42");
    const HxMidiData ccNobody("B5 0E 43");
    const HxMidiData noticeKelvane("F0 00 01 55 12 02 61 01 F7");
    const HxMidiData noticeOstrel("F0 00 01 55 12 03 61 01 F7");
    a->sendUnasked(drevon, ccDrevon);
    b->sendUnasked(kelvane, ccKelvane);
    b->sendUnasked(ostrel, ccOstrel);
    // Ostrel sends this one itself, but the channel in the message decides the receiver, and no
    // opened pedal has channel 5.
    b->sendUnasked(ostrel, ccNobody);
    b->sendUnasked(kelvane, noticeKelvane);
    b->sendUnasked(ostrel, noticeOstrel);
    // The notices are the last messages sent on the shared pair. Once they are in, the earlier
    // ones have had their turn, so the checks for absence below mean something.
    ASSERT_TRUE(pumpUntil([&] {
        return toDrevon.got(ccDrevon) && toKelvane.got(noticeKelvane) && toOstrel.got(noticeOstrel);
    }));
    EXPECT_TRUE(toKelvane.got(ccKelvane));
    EXPECT_TRUE(toOstrel.got(ccOstrel));
    EXPECT_EQ(twice.count(ccDrevon), 2) << "registered twice, called twice";
    for (const TestReceiver* r : {&toDrevon, &toKelvane, &toOstrel}) {
        EXPECT_FALSE(r->got(ccNobody)) << "no pedal on channel 5";
    }
    EXPECT_FALSE(toOstrel.got(ccKelvane));
    EXPECT_FALSE(toKelvane.got(ccOstrel));
    EXPECT_FALSE(toKelvane.got(noticeOstrel));
    EXPECT_FALSE(toOstrel.got(noticeKelvane));
    EXPECT_FALSE(toDrevon.got(ccKelvane));

    // The program's own internal messages coming in from a port go nowhere.
    const HxMidiData batchFromPort("F0 00 01 55 14 01 12 00 F7");
    const HxMidiData changeFromPort("F0 00 01 55 14 02 01 00 02 22 01 F7");
    const HxMidiData sentinel("B3 0E 44");
    b->sendUnasked(ostrel, batchFromPort);
    b->sendUnasked(ostrel, changeFromPort);
    // Sent after the two internal messages on the same port: when it arrives, they have been
    // handled, and their absence is not just a delay.
    b->sendUnasked(ostrel, sentinel);
    ASSERT_TRUE(pumpUntil([&] { return toOstrel.got(sentinel); }));
    for (const TestReceiver* r : {&toDrevon, &toKelvane, &toOstrel}) {
        EXPECT_FALSE(r->got(batchFromPort));
        EXPECT_FALSE(r->got(changeFromPort));
    }

    mgr->removeDataInReciver(idDrevon, &twice);
    const HxMidiData sentinelDrevon("B0 0E 44");
    a->sendUnasked(drevon, sentinelDrevon);
    ASSERT_TRUE(pumpUntil([&] { return toDrevon.got(sentinelDrevon); }));
    EXPECT_FALSE(twice.got(sentinelDrevon)) << "one removal takes both entries";

    // Out: to one connection's ports, and to every connection (the scan has
    // sent the same request before, so count what is added).
    const HxMidiData& request = broadcastIdentityRequest;
    auto counts = [&] {
        return QList<int>{countOf(*drevon, request), countOf(*kelvane, request),
                          countOf(*ostrel, request), countOf(*hidden, request)};
    };
    // Gives the growth since the base for each pedal, in the order Drevon, Kelvane, Ostrel,
    // hidden.
    auto added = [&](const QList<int>& base) {
        const QList<int> now = counts();
        return QList<int>{now[0] - base[0], now[1] - base[1], now[2] - base[2], now[3] - base[3]};
    };
    QList<int> base = counts();
    mgr->dataOut(static_cast<int>(idKelvane), request);
    ASSERT_TRUE(pumpUntil([&] { return added(base)[1] >= 1 && added(base)[2] >= 1; }));
    // The condition is never true, so this just pumps for 100 ms and lets surplus copies arrive
    // before the exact counts are compared.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(added(base), (QList<int>{0, 1, 1, 0})) << "both pedals listen on the pair";

    base = counts();
    // -1 means every connection. Two connections use the shared pair, so the request goes out
    // there twice and both pedals hear both copies: 1, 2, 2 and 0 for the hidden one.
    mgr->dataOut(-1, request);
    ASSERT_TRUE(pumpUntil([&] { return added(base)[0] >= 1 && added(base)[1] >= 2; }));
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(added(base), (QList<int>{1, 2, 2, 0})) << "once per connection";

    mgr->removeAllDataInRecivers();
    mgr->closePorts();
    // Closing the ports reports each opened connection as unavailable.
    ASSERT_TRUE(pumpUntil([&] { return unavailable.size() >= 3; }));
    for (quint32 id : {idDrevon, idKelvane, idOstrel}) {
        EXPECT_TRUE(unavailable.contains(id));
    }
}

TEST_F(DeviceMgrEndToEnd, ExclusionsOfEachKindStayUntilReplaced)
{
    HxPedalSimPorts* a = addPair({pedalConfig(1, 0)});
    HxPedalSimPorts* b = addPair({pedalConfig(2, 4)});
    ASSERT_TRUE(a && b);
    HxMidiOut lister;
    ASSERT_TRUE(lister.init());
    // Exclusion by number needs the port's place in the list of outputs, so a separate output
    // object looks it up.
    const int outA = listedIndex(lister, programOut(*a));
    ASSERT_GE(outA, 0);

    const int before = scans.size();
    // Leaving out the output port is enough to hide the first pedal, so the scan finds just
    // product 2.
    mgr->scanPorts({}, {outA});
    ASSERT_TRUE(pumpUntil([&] { return scans.size() > before; }, scanWaitMs()));
    ASSERT_EQ(scans.last().size(), 1);
    EXPECT_EQ(scans.last()[0].midiIdentity().memberId(), 2);

    // A scan by names leaves the numbers of the earlier request in force.
    ASSERT_TRUE(scanNamed({}, {programOut(*b)}));
    EXPECT_TRUE(scans.last().isEmpty());

    // The empty call replaces the numbers with none but not the names. It is the third scan, hence
    // the wait for more than before + 2.
    mgr->scanPorts();
    ASSERT_TRUE(pumpUntil([&] { return scans.size() > before + 2; }, scanWaitMs()));
    ASSERT_EQ(scans.last().size(), 1) << "the names of the last named scan still apply";
    EXPECT_EQ(scans.last()[0].midiIdentity().memberId(), 1);
    // Empty names clear the last exclusion, and both pedals are found again.
    ASSERT_TRUE(scanNamed({}, {}));
    EXPECT_EQ(scans.last().size(), 2);
}

TEST_F(DeviceMgrEndToEnd, AScanAskedForDuringAScanRunsAfterIt)
{
    HxPedalSimPorts* a = addPair({pedalConfig(1, 0)});
    HxPedalSimPorts* b = addPair({pedalConfig(3, 1)});
    ASSERT_TRUE(a && b);
    // The second request reaches the worker while the first one waits for answers.
    mgr->scanPorts();
    mgr->scanPorts();
    // The second request is neither dropped nor merged into the first: two complete results
    // arrive, so the time limit covers two scans.
    ASSERT_TRUE(pumpUntil([&] { return scans.size() == 2; }, 2 * scanWaitMs()));
    EXPECT_EQ(scans[0].size(), 2);
    EXPECT_EQ(scans[1].size(), 2);
}

TEST_F(DeviceMgrEndToEnd, EmptyBatchIsNotSent)
{
    HxPedalSimPorts* a = addPair({pedalConfig(1, 0)});
    ASSERT_TRUE(a);
    ASSERT_TRUE(scanNamed({}, {}));
    ASSERT_EQ(scans.last().size(), 1);
    // The connection exists, so it is the empty list that makes the call return false.
    EXPECT_FALSE(mgr->queueBatchCmds({}, scans.last()[0].id()));
}

TEST_F(DeviceMgrEndToEnd, DestroyingTheManagerEndsItsThreadAndClosesThePorts)
{
    HxPedalSimPorts* a = addPair({pedalConfig(3, 2)});
    ASSERT_TRUE(a);
    ASSERT_TRUE(scanNamed({}, {}));
    ASSERT_TRUE(openAll(1));
    // An independent JACK client looks at the port list from outside, so the check does not rely
    // on the manager's own account.
    JackMidiPeer observer(QStringLiteral("kavri-mgr-observer"));
    const QStringList sinks = observer.midiPorts(false);
    ASSERT_TRUE(sinks.size() > 1);

    // Destroyed without closePorts, so the destructor alone has to stop the worker and give up its
    // ports.
    mgr.reset();
    // The worker's own input port is gone with it.
    EXPECT_LT(observer.midiPorts(false).size(), sinks.size());
}

TEST_F(DeviceMgrEndToEnd, ReadsAllPresetsOfAPedalThroughTheManager)
{
    HxPedalSimPorts* a = addPair({pedalConfig(3, 6)});
    ASSERT_TRUE(a);
    const auto ostrel = a->pedals()[0];
    ostrel->generatePresets();
    ASSERT_TRUE(scanNamed({}, {}));
    ASSERT_TRUE(openAll(1));
    const quint32 id = idOf(*ostrel);
    TestReceiver editor;
    mgr->addDataReciver(id, &editor);

    // The editor's forced read of every preset.
    const HxMidiDataList_t readAll = {makeBatchMsg(HxBatchOps::FetchPresets), makeBatchValueMsg(0),
                                      makeBatchValueMsg(300), makeBatchValueMsg(0)};
    ASSERT_TRUE(mgr->queueBatchCmds(readAll, id));
    // FetchDone with status 1 and value 1; it comes as a batch of its own after the last preset.
    const HxMidiData done("F0 00 01 55 14 01 17 01 00 00 00 00 01 F7");
    // On an empty batch value(0) gives a default message, which does not match. The limit allows
    // 50 ms for each of the 300 presets.
    ASSERT_TRUE(pumpUntil(
        [&] { return !editor.batches.isEmpty() && editor.batches.last().value(0) == done; },
        jackTestTimeoutMs() + 300 * 50));
    // One reply for each preset and the closing one.
    ASSERT_EQ(editor.batches.size(), 301);
    for (int n = 0; n < 300; ++n) {
        const HxMidiDataList_t& reply = editor.batches[n];
        ASSERT_EQ(reply.size(), 4) << n;
        EXPECT_EQ(reply[0], HxMidiData("F0 00 01 55 14 01 12 00 F7"));
        EXPECT_EQ(reply[1], ostrel->preset(n)) << "preset " << n;
        // The count is of presets already read, so the reply with preset 0 says 1 and the last
        // says 300, equal to the total beside it.
        EXPECT_EQ(batchArgValue(reply[2], -1), n + 1);
        EXPECT_EQ(reply[3], HxMidiData("F0 00 01 55 14 01 1B 00 00 00 02 2C F7")) << "300";
    }
    EXPECT_EQ(editor.batches.last().size(), 1);
    // Progress travels as batch replies; none of it may also show up among the plain MIDI
    // messages.
    EXPECT_TRUE(std::none_of(editor.messages.cbegin(), editor.messages.cend(),
                             [](const HxMidiData& md) { return isBatchMessage(md); }));
}

TEST_F(DeviceMgrEndToEnd, TwoPedalsOfOneProductOnOnePairGetNoPresetJobs)
{
    // Same product, different channels. The pedals' own sysex carries the product but no channel,
    // so their answers on one pair could not be told apart.
    HxPedalSimPorts* a = addPair({pedalConfig(1, 0), pedalConfig(1, 2)});
    ASSERT_TRUE(a);
    const auto first = a->pedals()[0];
    const auto second = a->pedals()[1];
    ASSERT_TRUE(scanNamed({}, {}));
    ASSERT_EQ(scans.last().size(), 2);
    ASSERT_TRUE(openAll(2));
    const quint32 idFirst = idOf(*first), idSecond = idOf(*second);
    TestReceiver toFirst, toSecond;
    mgr->addDataReciver(idFirst, &toFirst);
    mgr->addDataReciver(idSecond, &toSecond);

    // What carries a channel is theirs alone.
    a->sendUnasked(second, HxMidiData("B2 0E 40"));
    a->sendUnasked(first, HxMidiData("B0 0E 41"));
    ASSERT_TRUE(pumpUntil([&] {
        return toSecond.got(HxMidiData("B2 0E 40")) && toFirst.got(HxMidiData("B0 0E 41"));
    }));

    // Counts read requests by their leading bytes on both pedals, since each hears what is sent to
    // the pair.
    auto reads = [&] {
        int n = 0;
        for (const auto& pedal : {first, second}) {
            for (const HxMidiData& md : pedal->received()) {
                n += md.matches("F0 00 01 55 12 01 67") ? 1 : 0;
            }
        }
        return n;
    };
    ASSERT_TRUE(mgr->queueBatchCmds(
        {makeBatchMsg(HxBatchOps::FetchPresets), makeBatchValueMsg(0), makeBatchValueMsg(200)},
        idFirst));
    ASSERT_TRUE(pumpUntil([&] { return !toFirst.batches.isEmpty(); }));
    // FetchDone with status 9 and no value, where a successful read carries one.
    EXPECT_EQ(toFirst.batches.last(), HxMidiDataList_t{HxMidiData("F0 00 01 55 14 01 17 09 F7")})
        << "the read fails at once";
    // Lets the pair go quiet first, so that a request still on its way would be counted.
    a->waitUntilIdle(jackTestTimeoutMs());
    EXPECT_EQ(reads(), 0) << "no read request went out";
    EXPECT_TRUE(toSecond.batches.isEmpty());
}

// The receiver's object ends its calls: one destroyed while a call to it is
// still queued is never reached, and the others of its id still are.
TEST(HxDeviceMgrReceivers, ACallQueuedForADestroyedReceiverIsDropped)
{
    HxWorkerTiming timing;
    HxDeviceMgr mgr(timing, HxScanTiming{300, 200});
    // No scan has run, so no connection has this id; receivers are kept by the number alone.
    const quint32 id = 7;
    TestReceiver kept;
    auto gone = std::make_unique<TestReceiver>();
    mgr.addDataReciver(id, &kept);
    mgr.addDataReciver(id, gone.get());
    const HxMidiData md("B0 0E 40");
    const HxMidiDataList_t reply{HxMidiData("F0 00 01 55 14 01 17 01 F7")};
    // Calls the slot by name in this thread, as if the worker had delivered a message, so no pedal
    // or port is needed.
    ASSERT_TRUE(QMetaObject::invokeMethod(&mgr, "routeMidiIn", Qt::DirectConnection,
                                          Q_ARG(quint32, id), Q_ARG(HxMidiData, md)));
    ASSERT_TRUE(QMetaObject::invokeMethod(&mgr, "routeBatchResponce", Qt::DirectConnection,
                                          Q_ARG(HxMidiDataList_t, reply), Q_ARG(quint32, id)));
    EXPECT_TRUE(kept.messages.isEmpty()) << "queued, not called at once";
    // Destroyed between the queuing and the event loop, with one message and one batch reply still
    // waiting for it.
    gone.reset();
    ASSERT_TRUE(pumpUntil([&] { return kept.got(md) && kept.batches.size() == 1; }, 1000));
    EXPECT_EQ(kept.batches.first(), reply);

    // A receiver that asks for no batch replies still gets its messages.
    struct MessagesOnly : QObject, HxDataReceiver
    {
        QObject* receiverObject() override { return this; }
        void midiIn(const HxMidiData& in) override { messages << in; }
        HxMidiDataList_t messages;
    } messagesOnly;
    // The two receivers change places under the same id, so what follows must reach the new one
    // and not the old.
    mgr.removeDataInReciver(id, &kept);
    mgr.addDataReciver(id, &messagesOnly);
    // The batch reply is routed ahead of the message, so the message's arrival shows that the
    // unhandled reply did not get in its way.
    ASSERT_TRUE(QMetaObject::invokeMethod(&mgr, "routeBatchResponce", Qt::DirectConnection,
                                          Q_ARG(HxMidiDataList_t, reply), Q_ARG(quint32, id)));
    ASSERT_TRUE(QMetaObject::invokeMethod(&mgr, "routeMidiIn", Qt::DirectConnection,
                                          Q_ARG(quint32, id), Q_ARG(HxMidiData, md)));
    ASSERT_TRUE(pumpUntil([&] { return messagesOnly.messages.size() == 1; }, 1000));
    // Still the one message from before the removal.
    EXPECT_EQ(kept.messages.size(), 1) << "removed";
    mgr.removeAllDataInRecivers();
}

} // namespace

#include "test_HxDeviceMgr.moc"
