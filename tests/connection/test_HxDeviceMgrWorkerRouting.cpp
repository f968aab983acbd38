/*
 * Checks which connection a message from a port is given to, and what the worker sends when asked
 * to. WorkerRouting brings three simulated pedals to the announced state, and inject() then sends
 * one message from the pedal side and returns what the editors got for it. The outgoing direction
 * is tested through dataOut() and sendNext(), with a SentLog on the status recording the bytes.
 * AmbiguousPair opens its own ports with two pedals that cannot be told apart by product or by
 * channel. Traffic moves while a test pumps the event loop, so the wait before a check is part of
 * the check.
 */
#include "connection/HxConStatus.h"
#include "connection/HxDeviceMgrWorker.h"
#include "connection/HxMidiPortPair.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/support/JackTestServer.h"
#include "tests/support/LogCapture.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// Three announced pedals, the first two sharing one pair of ports: a Drevon
// on channel 0 and an Ostrel on channel 3, and a Kelvane on channel 2 alone.
// The worker runs on the test thread without its watchdog, so nothing but
// the test moves traffic.
class WorkerRouting : public WorkerOnTestThread
{
protected:
    WorkerRouting() : WorkerOnTestThread(false) {}

    void SetUp() override
    {
        WorkerOnTestThread::SetUp();
        // A skip raised in the base SetUp() ends that function but not this one, so it has to be
        // looked for before the worker is used.
        if (IsSkipped()) {
            return;
        }
        QString error;
        shared = openPedalPorts({pedalConfig(1, 0), pedalConfig(3, 3)}, &error);
        ASSERT_TRUE(shared) << error.toStdString();
        alone = openPedalPorts({pedalConfig(2, 2)}, &error);
        ASSERT_TRUE(alone) << error.toStdString();
        drevon = shared->pedals()[0];
        ostrel = shared->pedals()[1];
        kelvane = alone->pedals()[0];
        const HxDeviceConnectionList_t list = {
            recordFor(*shared, *drevon), recordFor(*shared, *ostrel), recordFor(*alone, *kelvane)};
        idDrevon = list[0].id();
        idOstrel = list[1].id();
        idKelvane = list[2].id();
        worker->setConnectionList(list);
        worker->openPorts();
        ASSERT_TRUE(pumpUntil([&] { return events->available.size() == 3; }));
        // The answers to the announcement's global-settings requests.
        ASSERT_TRUE(pumpUntil([&] { return events->dataIn.size() >= 3; }));
        shared->waitUntilIdle(jackTestTimeoutMs());
        alone->waitUntilIdle(jackTestTimeoutMs());
        // The predicate does not come true, so this just keeps the event loop running for a while
        // and lets late messages in before dataIn is cleared.
        pumpUntil([] { return false; }, 50);
        events->dataIn.clear();
    }

    // Sends md into the worker from a pedal's side of the wire, then a
    // marker that follows it through the same port; what the editors were
    // given for md, as (id, message) pairs.
    QList<QPair<quint32, HxMidiData>>
    inject(HxPedalSimPorts& ports, const std::shared_ptr<HxPedalSim>& from, const HxMidiData& md)
    {
        // The marker is on a channel owned by a connection on the same ports, 3 on the shared pair
        // and 2 on the other, so it is delivered even when md is dropped. Once it shows up, md has
        // been dealt with, and an empty result means dropped, not late. The marker's owner must
        // not be in a transfer, and md must differ from the marker.
        const HxMidiData marker(&ports == shared.get() ? "B3 7F 01" : "B2 7F 01");
        events->dataIn.clear();
        ports.sendUnasked(from, md);
        ports.sendUnasked(from, marker);
        const bool seen = pumpUntil([&] {
            for (const auto& in : events->dataIn) {
                if (in.second == marker) {
                    return true;
                }
            }
            return false;
        });
        // GoogleTest's ASSERT macros need a void function, so a missing marker is recorded as a
        // failure here and what did arrive is still returned.
        EXPECT_TRUE(seen) << "marker after " << md.toHexString().toStdString();
        QList<QPair<quint32, HxMidiData>> got;
        for (const auto& in : events->dataIn) {
            if (in.second != marker) {
                got << in;
            }
        }
        return got;
    }

    std::unique_ptr<HxPedalSimPorts> shared;
    std::unique_ptr<HxPedalSimPorts> alone;
    std::shared_ptr<HxPedalSim> drevon, ostrel, kelvane;
    quint32 idDrevon = 0, idOstrel = 0, idKelvane = 0;
};

TEST_F(WorkerRouting, EachMessageReachesTheConnectionItBelongsTo)
{
    QByteArray preset = HxPedalSim::generatedPreset(1, 5).bytes();
    const HxMidiData readReply = HxPedalSim::compactReply(HxMidiData(preset));
    ASSERT_GT(readReply.size(), 10);
    struct Case
    {
        const char* what;
        bool onShared;
        HxMidiData md;
        int to;
        const char* log;
    };
    enum
    {
        None,
        ToDrevon,
        ToOstrel,
        ToKelvane
    };
    // Channel messages go by the low half of the status byte: B3 is channel 3, and B5 fits nobody
    // on the pair. Family 12 messages go by the byte after the 12, so 03 finds the Ostrel, while
    // 02 finds nobody because the Kelvane is on other ports. Echoes of the program's own messages
    // and family 14 messages must not reach the editors either.
    const Case cases[] = {
        {"control change on the Ostrel's channel", true, HxMidiData("B3 0E 40"), ToOstrel, ""},
        {"control change on the Drevon's channel", true, HxMidiData("B0 0E 41"), ToDrevon, ""},
        {"channel nobody on the pair has", true, HxMidiData("B5 0E 42"), None, "JUNK MIDI?? "},
        {"a channel of a pedal on other ports", false, HxMidiData("B0 0E 43"), None,
         "JUNK MIDI?? "},
        {"Kelvane on its own ports", false, HxMidiData("B2 0E 44"), ToKelvane, ""},
        {"family 12 sysex of product 3", true, HxMidiData("F0 00 01 55 12 03 61 01 F7"), ToOstrel,
         ""},
        {"family 12 sysex of product 1", true, HxMidiData("F0 00 01 55 12 01 61 01 F7"), ToDrevon,
         ""},
        {"a product that is not on the pair", true, HxMidiData("F0 00 01 55 12 02 61 01 F7"), None,
         "JUNK MIDI?? "},
        {"the pedal's read reply", true, readReply, ToDrevon, ""},
        {"our preset write echoed", true, HxMidiData(preset), None, " ** IGNORE 'THRU' **"},
        {"our identity request echoed", true, HxMidiData("F0 7E 00 06 01 F7"), None, ""},
        {"our read request echoed", true, HxMidiData("F0 00 01 55 12 01 67 00 05 F7"), None, ""},
        {"lone F7", true, HxMidiData("F7"), None, "Ignoring Lone F7"},
        {"batch message from a port", true, HxMidiData("F0 00 01 55 14 01 12 00 F7"), None,
         "Internal message from a MIDI port dropped"},
        {"edit-buffer change from a port", true, HxMidiData("F0 00 01 55 14 02 01 00 02 22 01 F7"),
         None, "Internal message from a MIDI port dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log(LogCapture::HxlibOn);
        // The pedals of the shared pair send through the same ports, so the sender must make no
        // difference to the worker. The product 1 message, for one, leaves from the Ostrel's side
        // and still has to reach the Drevon.
        const auto got = c.onShared ? inject(*shared, c.md.at(0) == 0xB0 ? drevon : ostrel, c.md)
                                    : inject(*alone, kelvane, c.md);
        if (c.to == None) {
            EXPECT_TRUE(got.isEmpty()) << got.size() << " delivered";
        } else {
            const quint32 want = c.to == ToDrevon   ? idDrevon
                                 : c.to == ToOstrel ? idOstrel
                                                    : idKelvane;
            ASSERT_EQ(got.size(), 1);
            EXPECT_EQ(got[0].first, want);
            EXPECT_EQ(got[0].second, c.md);
        }
        if (*c.log) {
            EXPECT_FALSE(log.lines().filter(QString::fromLatin1(c.log)).isEmpty()) << c.log;
        }
    }
}

TEST_F(WorkerRouting, EchoesOfFrequentRequestsLeaveNoLogLine)
{
    LogCapture log(LogCapture::HxlibOn);
    inject(*shared, drevon, HxMidiData("F0 7E 00 06 01 F7"));
    inject(*shared, drevon, HxMidiData("F0 00 01 55 12 01 67 00 05 F7"));
    EXPECT_TRUE(log.lines().filter(QStringLiteral("F07E000601F7")).isEmpty());
    EXPECT_TRUE(log.lines().filter(QStringLiteral("F00001551201670005F7")).isEmpty());
    // A lone F7 is dropped too but does leave a line. That shows the capture at work and gives the
    // empty results above their meaning.
    LogCapture lone(LogCapture::HxlibOn);
    inject(*shared, drevon, HxMidiData("F7"));
    EXPECT_TRUE(lone.has("hxlib_dbg", QStringLiteral(" - no connection - ")));
}

TEST_F(WorkerRouting, DuringATransferTheConnectionsMessagesGoToItNotTheEditors)
{
    for (int state : {int(HxConStatus::FetchBusy), int(HxConStatus::WritePresetBusy)}) {
        SCOPED_TRACE(HxConStatus::stateName(state).toStdString());
        // The state is set by hand, with no transfer behind it. inject() still finishes, because
        // its marker belongs to the Ostrel, which stays out of the transfer.
        worker->status(idDrevon)->setState(static_cast<HxConStatus::State>(state));
        EXPECT_TRUE(inject(*shared, drevon, HxMidiData("B0 0E 45")).isEmpty());
        worker->status(idDrevon)->setState(HxConStatus::Ready);
        EXPECT_EQ(inject(*shared, drevon, HxMidiData("B0 0E 45")).size(), 1);
    }
}

TEST_F(WorkerRouting, DataOutToOneConnectionOrToAll)
{
    // The log of one status shows what goes out through its whole pair, so watching the Drevon
    // also counts what is sent for the Ostrel. A send to all therefore adds 2 to toShared and 1 to
    // toAlone.
    SentLog toShared, toAlone;
    toShared.watch(worker->status(idDrevon));
    toAlone.watch(worker->status(idKelvane));
    const char* cc = "B0 01 02";

    worker->dataOut(static_cast<int>(idKelvane), HxMidiData(cc));
    EXPECT_EQ(toAlone.count(cc), 1);
    EXPECT_EQ(toShared.count(cc), 0);

    worker->dataOut(-1, HxMidiData(cc));
    EXPECT_EQ(toShared.count(cc), 2) << "once for each connection on the pair";
    EXPECT_EQ(toAlone.count(cc), 2);

    worker->status(idKelvane)->setClosing(true);
    worker->dataOut(-1, HxMidiData(cc));
    EXPECT_EQ(toShared.count(cc), 4);
    EXPECT_EQ(toAlone.count(cc), 2) << "closing connections get nothing";
    worker->dataOut(static_cast<int>(idKelvane), HxMidiData(cc));
    EXPECT_EQ(toAlone.count(cc), 2);
    worker->status(idKelvane)->setClosing(false);

    LogCapture log(LogCapture::HxlibOn);
    // An unknown id must not be taken for -1: an error is logged and both counts stay where they
    // were.
    worker->dataOut(12345, HxMidiData(cc));
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("dataOut: invalid connection ID:")));
    EXPECT_EQ(toShared.count(cc), 4);
    EXPECT_EQ(toAlone.count(cc), 2);
}

TEST_F(WorkerRouting, ChannelMessagesAreWrappedWhenTheConnectionAsksForIt)
{
    SentLog sent;
    HxConStatus* stat = worker->status(idDrevon);
    sent.watch(stat);
    stat->setWrapChannelMessages(true);
    // Wrapping keeps the data bytes, behind 30 for a control change and 33 for a program change,
    // and drops the status byte together with its channel. B5 0E 40 thus becomes 30 0E 40 after
    // the header and the Drevon's product 01. Sysex goes out as it is, and so does the B5 message
    // once wrapping is off.
    worker->dataOut(static_cast<int>(idDrevon), HxMidiData("B5 0E 40"));
    worker->dataOut(static_cast<int>(idDrevon), HxMidiData("C0 07"));
    worker->dataOut(static_cast<int>(idDrevon), HxMidiData("F0 00 01 55 12 01 60 F7"));
    stat->setWrapChannelMessages(false);
    worker->dataOut(static_cast<int>(idDrevon), HxMidiData("B5 0E 40"));
    EXPECT_EQ(sent.messages,
              (HxMidiDataList_t{HxMidiData("F0 00 01 55 12 01 30 0E 40 F7"),
                                HxMidiData("F0 00 01 55 12 01 33 07 F7"),
                                HxMidiData("F0 00 01 55 12 01 60 F7"), HxMidiData("B5 0E 40")}));
}

TEST_F(WorkerRouting, SendNextTakesTheQueueInOrder)
{
    HxConStatus* stat = worker->status(idOstrel);
    SentLog sent;
    sent.watch(stat);
    stat->queueCommand(HxMidiData("F0 00 01 55 12 03 34 00 00 00 14 F7"),
                       HxConStatus::Fetch_WaitingForPresetChecksum, 3000);
    stat->queueCommand(HxMidiData("F0 00 01 55 12 03 34 00 14 00 14 F7"),
                       HxConStatus::Fetch_WaitingForPresetChecksum, 3000);
    // sendNext() takes one command off the queue, sends it and makes it the current one, along
    // with the state and time-out to wait with. The awaited message is the command cut after its
    // product byte and closed with F7.
    ASSERT_TRUE(worker->sendNext(stat));
    EXPECT_EQ(stat->currentCommand().message, HxMidiData("F0 00 01 55 12 03 34 00 00 00 14 F7"));
    EXPECT_EQ(stat->awaitedState(), int(HxConStatus::Fetch_WaitingForPresetChecksum));
    EXPECT_EQ(stat->replyTimeout(), 3000);
    EXPECT_EQ(stat->awaitedMessage(), HxMidiData("F0 00 01 55 12 03 F7"));
    // The second command goes out although no reply to the first has been handled, so pacing the
    // queue is left to the caller.
    ASSERT_TRUE(worker->sendNext(stat));
    EXPECT_FALSE(worker->sendNext(stat)) << "queue empty";
    EXPECT_EQ(sent.messages.size(), 2);
    EXPECT_EQ(sent.messages.last(), HxMidiData("F0 00 01 55 12 03 34 00 14 00 14 F7"));

    stat->queueCommand(HxMidiData("F0 00 01 55 12 03 34 00 28 00 14 F7"), HxConStatus::Ready, 10);
    // A closing connection must refuse even with a command waiting; the count staying at 2 shows
    // that nothing was sent.
    stat->setClosing(true);
    EXPECT_FALSE(worker->sendNext(stat));
    stat->setClosing(false);
    EXPECT_EQ(sent.messages.size(), 2);
}

// Two pedals on one pair that share what a message names: a product (their
// own messages carry no device id) or a channel.
class AmbiguousPair : public WorkerOnTestThread
{
protected:
    AmbiguousPair() : WorkerOnTestThread(false) {}
};

TEST_F(AmbiguousPair, SameProductOnlyWhatCarriesAChannelIsRouted)
{
    QString error;
    // Product 1 twice, on channels 0 and 2. A serial-number reply names the product but no
    // channel, so it cannot be credited to either pedal, yet both connections must still become
    // available.
    std::unique_ptr<HxPedalSimPorts> ports =
        openPedalPorts({pedalConfig(1, 0), pedalConfig(1, 2)}, &error);
    ASSERT_TRUE(ports) << error.toStdString();
    const auto first = ports->pedals()[0];
    const auto second = ports->pedals()[1];
    const HxDeviceConnectionList_t list = {recordFor(*ports, *first), recordFor(*ports, *second)};
    worker->setConnectionList(list);
    LogCapture log(LogCapture::HxlibOn);
    worker->openPorts();

    ASSERT_TRUE(pumpUntil([&] { return events->available.size() == 2; }));
    for (const HxDeviceConnection& rec : list) {
        EXPECT_FALSE(worker->connectionById(rec.id()).isEsnValid())
            << "either pedal's serial number could be the other's";
    }
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("announced without one")));
    ports->waitUntilIdle(jackTestTimeoutMs());
    // With nothing expected there is no condition to wait for, so the loop runs on to give a
    // wrongly delivered reply the chance to show.
    pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(events->dataIn.isEmpty()) << "both answered the global-settings requests";

    events->dataIn.clear();
    // The message without a channel goes first. If it were routed, it would take place 0 in dataIn
    // and the checks by index would fail.
    ports->sendUnasked(first, HxMidiData("F0 00 01 55 12 01 61 01 F7"));
    ports->sendUnasked(second, HxMidiData("B2 0E 40"));
    ports->sendUnasked(first, HxMidiData("B0 0E 41"));
    ASSERT_TRUE(pumpUntil([&] { return events->dataIn.size() >= 2; }));
    // The wait above ends at two arrivals; running on lets a surplus third one reach the exact
    // count.
    pumpUntil([] { return false; }, 100);
    ASSERT_EQ(events->dataIn.size(), 2);
    EXPECT_EQ(events->dataIn[0].first, list[1].id());
    EXPECT_EQ(events->dataIn[0].second, HxMidiData("B2 0E 40"));
    EXPECT_EQ(events->dataIn[1].first, list[0].id());
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("either may have sent it")));
}

TEST_F(AmbiguousPair, SameChannelOnlyWhatNamesTheProductIsRouted)
{
    QString error;
    // Products 1 and 2, both on channel 1. Serial-number replies carry the product, so here both
    // connections get their own number.
    std::unique_ptr<HxPedalSimPorts> ports =
        openPedalPorts({pedalConfig(1, 1), pedalConfig(2, 1)}, &error);
    ASSERT_TRUE(ports) << error.toStdString();
    const auto drevon = ports->pedals()[0];
    const auto kelvane = ports->pedals()[1];
    const HxDeviceConnectionList_t list = {recordFor(*ports, *drevon), recordFor(*ports, *kelvane)};
    worker->setConnectionList(list);
    LogCapture log(LogCapture::HxlibOn);
    worker->openPorts();

    // Both answer each identity request; each reply finds its own pedal.
    ASSERT_TRUE(pumpUntil([&] { return events->available.size() == 2; }));
    EXPECT_EQ(worker->connectionById(list[0].id()).esn(), drevon->serialNumber());
    EXPECT_EQ(worker->connectionById(list[1].id()).esn(), kelvane->serialNumber());
    ports->waitUntilIdle(jackTestTimeoutMs());
    pumpUntil([] { return false; }, 100);
    events->dataIn.clear();

    // The control change names just channel 1, which both pedals have, and must be dropped. The
    // bytes 02 and 01 after the 12 then lead to the second and the first record, in the order
    // sent.
    ports->sendUnasked(kelvane, HxMidiData("B1 0E 40"));
    ports->sendUnasked(kelvane, HxMidiData("F0 00 01 55 12 02 61 01 F7"));
    ports->sendUnasked(drevon, HxMidiData("F0 00 01 55 12 01 61 01 F7"));
    ASSERT_TRUE(pumpUntil([&] { return events->dataIn.size() >= 2; }));
    pumpUntil([] { return false; }, 100);
    ASSERT_EQ(events->dataIn.size(), 2);
    EXPECT_EQ(events->dataIn[0].first, list[1].id());
    EXPECT_EQ(events->dataIn[1].first, list[0].id());
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("two pedals on channel 1")));
}

} // namespace
