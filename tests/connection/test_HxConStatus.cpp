/*
 * Checks the state kept for one connected pedal, the registry that maps handles back to such
 * states, and the port pair they share. A state queues commands, notes which reply it awaits and
 * until when, and on timeout posts the awaited message through the pair's input object as if it
 * had arrived. That message carries the state's handle as its tag, which the registry resolves
 * while the state lives. Times are mostly passed in as plain numbers, so deadlines are tested
 * without waiting. No MIDI port is opened.
 */
#include <gtest/gtest.h>

#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
#include "connection/HxConStatus.h"
#include "connection/HxConStatusRegistry.h"
#include "connection/HxMidiPortPair.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxLowPass.h"
#include "midilib/HxMidiIn.h"

#include <QCoreApplication>
#include <QDateTime>

#include <memory>

namespace {

// Lets HxDeviceConnection parse an identity reply, so the tests get an identity by the same parser
// and not by filling in fields.
HxDeviceIdentity identityOf(const char* reply)
{
    HxDeviceConnection con;
    con.setIdentityFromReply(HxMidiData(reply));
    return con.identity();
}

TEST(HxConStatus, StateNames)
{
    struct Case
    {
        int code;
        const char* name;
    };
    // Codes without a name, negative ones included, give "Unknown". The spellings are compared
    // exactly as they stand, so correcting one in the code breaks this test.
    const Case cases[] = {
        {0, "Unknown"},
        {1, "Unknown"},
        {2, "Closed"},
        {3, "Unknown"},
        {4, "Ready"},
        {6, "WaitingForIdent"},
        {7, "WaitingForESNRead"},
        {8, "WaitingForWritePresetResponce"},
        {9, "WaitingForWatchdogIdent"},
        {10, "WaitingForWatchdogReconnect"},
        {11, "WatingForESNWriteResult"},
        {12, "Unknown"},
        {256, "BatchProcessingBusy"},
        {257, "WritePresetBusy"},
        {258, "FetchEditBufferBusy"},
        {259, "FetchBusy"},
        {260, "Fetch_WaitingForPresetChecksum"},
        {261, "Unknown"},
        {500, "LastBatchProcessingState"},
        {-1, "Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HxConStatus::stateName(c.code), QLatin1String(c.name)) << c.code;
    }
}

TEST(HxConStatus, NewStateAndItsTransferWorkers)
{
    HxConStatus stat;
    // -1 marks "not set" for the deadline, the index, the member id and the timeout. Handle 0
    // means that no registry was given.
    EXPECT_EQ(stat.state(), 0);
    EXPECT_EQ(stat.readyDeadline(), -1);
    EXPECT_EQ(stat.index(), -1);
    EXPECT_EQ(stat.memberId(), -1);
    EXPECT_TRUE(stat.checkEsn());
    EXPECT_EQ(stat.retries(), 2);
    EXPECT_FALSE(stat.isAvailable());
    EXPECT_FALSE(stat.isAwaitingReply());
    EXPECT_EQ(stat.currentCommand().timeoutMs, -1);
    EXPECT_TRUE(stat.currentCommand().message.isEmpty());
    EXPECT_EQ(stat.handle(), 0u);

    ASSERT_NE(stat.writeWorker(), nullptr);
    ASSERT_NE(stat.readWorker(), nullptr);
    EXPECT_TRUE(stat.writeWorker()->isWriteMachine());
    EXPECT_FALSE(stat.readWorker()->isWriteMachine());
    // Both workers point back to the state that made them, so they must not be used after it is
    // gone.
    EXPECT_EQ(stat.writeWorker()->context(), &stat);
    EXPECT_EQ(stat.readWorker()->context(), &stat);
}

TEST(HxConStatus, BatchRange)
{
    HxConStatus stat;
    // The busy range runs from 256 to 500 with both ends included; 255 and 501 lie just outside.
    for (int code : {0, 4, 11, 255, 501}) {
        stat.setState(static_cast<HxConStatus::State>(code));
        EXPECT_FALSE(stat.isBatchBusy()) << code;
    }
    for (int code : {256, 259, 260, 500}) {
        stat.setState(static_cast<HxConStatus::State>(code));
        EXPECT_TRUE(stat.isBatchBusy()) << code;
    }
}

TEST(HxConStatus, IdentityGivesDescriptionLabelAndHeader)
{
    HxConStatus stat;
    // The third byte, 0F, is the channel shown as ch15. The 03 after 12 00 is the product, which
    // picks the description and becomes the last header byte.
    stat.setDeviceIdentity(identityOf("F0 7E 0F 06 02 00 01 55 12 00 03 00 30 31 34 34 F7"));
    EXPECT_EQ(stat.productName(), QStringLiteral("Ostrel"));
    EXPECT_EQ(stat.deviceLabel(), QStringLiteral("Ostrel:ch15"));
    EXPECT_EQ(stat.description().productName, QStringLiteral("Ostrel"));
    EXPECT_EQ(stat.description().presetCount, 300);
    EXPECT_EQ(stat.headerWithEnd(), HxMidiData("F0 00 01 55 12 03 F7"));
    // No pair yet: no port names.
    EXPECT_TRUE(stat.inPortName().isEmpty());
    EXPECT_TRUE(stat.outPortName().isEmpty());
}

TEST(HxConStatus, AvailabilityKeepsThePairsCount)
{
    HxConStatus owner;
    HxConStatus member;
    HxMidiPortPair pair(&owner);
    owner.setPair(&pair);
    member.setPair(&pair);

    owner.setReadyDeadline(12345);
    // Only a change of availability moves the pair's count: the second call leaves it at 1.
    // Becoming available also clears the ready deadline to -1.
    owner.setAvailable(true);
    owner.setAvailable(true);
    EXPECT_EQ(pair.availableCount, 1);
    EXPECT_EQ(owner.readyDeadline(), -1);
    EXPECT_FALSE(owner.isSharedBus());

    // The member was not available before, so nothing is subtracted; otherwise the owner's count
    // would be lost.
    member.setAvailable(false);
    EXPECT_EQ(pair.availableCount, 1);

    // The bus counts as shared once the pair has members and the asking state is itself available.
    // The owner therefore reports it while the member is still unavailable.
    pair.members.append(&member);
    EXPECT_TRUE(owner.isSharedBus());
    EXPECT_FALSE(member.isSharedBus()) << "not available";
    member.setAvailable(true);
    EXPECT_EQ(pair.availableCount, 2);
    owner.setAvailable(false);
    EXPECT_EQ(pair.availableCount, 1);
    EXPECT_FALSE(owner.isSharedBus());

    // Becoming unavailable leaves the deadline alone.
    member.setReadyDeadline(777);
    member.setAvailable(false);
    EXPECT_EQ(member.readyDeadline(), 777);
}

TEST(HxConStatus, CommandQueue)
{
    HxConStatus stat;
    stat.queueCommand(HxMidiData("F0 01 F7"), HxConStatus::Fetch_WaitingForPresetChecksum, 3000);
    stat.queueCommand(HxMidiData("F0 02 F7"), HxConStatus::WaitingForESNRead, 500);
    ASSERT_EQ(stat.commandCount(), 2);

    // Commands leave in the order they were queued, and taking one removes it. It becomes the
    // current command only when it is set as such.
    const HxConCommand first = stat.takeNextCommand();
    EXPECT_EQ(first.message, HxMidiData("F0 01 F7"));
    EXPECT_EQ(first.awaitedState, HxConStatus::Fetch_WaitingForPresetChecksum);
    EXPECT_EQ(first.timeoutMs, 3000);
    stat.setCurrentCommand(first);
    stat.setSegmentCursor(3);
    EXPECT_EQ(stat.currentCommand().message, first.message);
    EXPECT_EQ(stat.takeNextCommand().message, HxMidiData("F0 02 F7"));
    EXPECT_FALSE(stat.hasCommands());

    stat.queueCommand(HxMidiData("F0 03 F7"), HxConStatus::Ready, 100);
    // Clearing drops more than the queue: the segment cursor returns to 0 and the current command
    // to its empty default with timeout -1.
    stat.clearCommands();
    EXPECT_FALSE(stat.hasCommands());
    EXPECT_EQ(stat.segmentCursor(), 0);
    EXPECT_TRUE(stat.currentCommand().message.isEmpty());
    EXPECT_EQ(stat.currentCommand().awaitedState, HxConStatus::Ready);
    EXPECT_EQ(stat.currentCommand().timeoutMs, -1);
}

TEST(HxConStatus, BackupSegments)
{
    HxConStatus stat;
    EXPECT_FALSE(stat.hasStaleSegments());
    stat.setBackupSegments({{0x11, {HxMidiData("F0 01 F7"), HxMidiData("F0 02 F7")}},
                            {0x22, {HxMidiData("F0 03 F7")}}});
    // The segments are joined in their order into one flat preset list: two from the first, one
    // from the second.
    EXPECT_EQ(
        stat.backupPresets(),
        (HxMidiDataList_t{HxMidiData("F0 01 F7"), HxMidiData("F0 02 F7"), HxMidiData("F0 03 F7")}));
    EXPECT_FALSE(stat.hasStaleSegments());
    // A checksum of 0 marks a segment as stale, and one such segment is enough.
    stat.backupSegments()[1].checksum = 0;
    EXPECT_TRUE(stat.hasStaleSegments());

    // 18 and 23 are 0x12 and 0x17, the operation bytes of FetchProgress and FetchDone.
    stat.setPendingFetch(20, 40, 18, 23);
    EXPECT_EQ(stat.pendingFetch().offset, 20);
    EXPECT_EQ(stat.pendingFetch().count, 40);
    EXPECT_EQ(stat.pendingFetch().progressOp, 18);
    EXPECT_EQ(stat.pendingFetch().finishedOp, 23);
}

TEST(HxConStatus, FirstPingIsSetOnce)
{
    HxConStatus stat;
    EXPECT_EQ(stat.sinceFirstPing(5000), 0);
    stat.setFirstPingOnce(1000);
    // The second call is ignored, so the time runs from 1000: 3100 - 1000 = 2100. With no first
    // ping the elapsed time is 0, whatever the clock says.
    stat.setFirstPingOnce(1800);
    EXPECT_EQ(stat.firstPingTime(), 1000);
    EXPECT_EQ(stat.sinceFirstPing(3100), 2100);
    stat.clearFirstPing();
    EXPECT_EQ(stat.sinceFirstPing(3100), 0);
}

// A state on a pair whose input object exists but is not opened: enough to
// see what checkMidiInTimeout delivers through it.
class HxConStatusExpectation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stat = std::make_unique<HxConStatus>(&registry);
        pair = std::make_unique<HxMidiPortPair>(stat.get());
        pair->input = std::make_unique<HxMidiIn>();
        stat->setPair(pair.get());
        stat->setDeviceIdentity(identityOf("F0 7E 00 06 02 00 01 55 12 00 01 00 30 31 38 34 F7"));
        // The input object need not be open for its signal to be heard; messages posted to it come
        // out here.
        QObject::connect(pair->input.get(), &HxMidiIn::dataIn,
                         [this](const HxMidiData& md) { delivered.append(md); });
    }

    // Declared first so that it is destroyed last: the state takes its handle out of the registry
    // when it dies.
    HxConStatusRegistry registry;
    std::unique_ptr<HxConStatus> stat;
    std::unique_ptr<HxMidiPortPair> pair;
    HxMidiDataList_t delivered;
};

TEST_F(HxConStatusExpectation, FiresOnceAtTheDeadlineInItsState)
{
    const HxMidiData header = stat->headerWithEnd();
    stat->setState(HxConStatus::WaitingForIdent);
    // The deadline is the given time plus the timeout: 1000 + 500 = 1500. The awaited message is
    // stamped with the handle and the input object now, so that it can be routed later like real
    // input.
    stat->expectResponse(HxConStatus::WaitingForESNRead, header, 500, 1000);
    EXPECT_TRUE(stat->isAwaitingReply());
    EXPECT_EQ(stat->replyDeadline(), 1500);
    EXPECT_EQ(stat->replyTimeout(), 500);
    EXPECT_EQ(stat->awaitedMessage().tag(), stat->handle());
    EXPECT_EQ(stat->awaitedMessage().source(), pair->input.get());

    // The deadline has passed, but the state is not the awaited one, so nothing fires and the
    // expectation stays in place.
    EXPECT_FALSE(stat->checkMidiInTimeout(2000)) << "another state";

    stat->setState(HxConStatus::WaitingForESNRead);
    // The result says that a reply is being awaited in this state, not that the time is up: at
    // 1499 it is true with nothing sent. At 1500 it is true once more, and the flag is cleared.
    EXPECT_TRUE(stat->checkMidiInTimeout(1499));
    EXPECT_TRUE(stat->isAwaitingReply());
    EXPECT_TRUE(stat->checkMidiInTimeout(1500));
    EXPECT_FALSE(stat->isAwaitingReply());
    // Delivered through the event queue, like real input, not inside the call.
    EXPECT_TRUE(delivered.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.first(), header);
    EXPECT_EQ(delivered.first().timestamp(), 1500);
    EXPECT_EQ(delivered.first().tag(), stat->handle());
    EXPECT_EQ(registry.find(delivered.first().tag()), stat.get());

    // The expectation is used up, so a later check neither returns true nor delivers a second
    // copy.
    EXPECT_FALSE(stat->checkMidiInTimeout(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.size(), 1);
}

TEST_F(HxConStatusExpectation, ClockDefaultsToNow)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    stat->setState(HxConStatus::WaitingForIdent);
    // Leaving out the time takes the current clock, and a timeout of 0 makes the deadline due at
    // once. The -1 below asks for the current clock in the check as well.
    stat->expectResponse(HxConStatus::WaitingForIdent, stat->headerWithEnd(), 0);
    EXPECT_GE(stat->replyDeadline(), before);
    EXPECT_TRUE(stat->checkMidiInTimeout(-1));
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_GE(delivered.first().timestamp(), before);
}

TEST_F(HxConStatusExpectation, ClearedFlagOrVanishedPortDeliversNothing)
{
    stat->setState(HxConStatus::WaitingForIdent);
    stat->expectResponse(HxConStatus::WaitingForIdent, stat->headerWithEnd(), 10, 0);
    stat->clearAwaitingReply();
    EXPECT_FALSE(stat->checkMidiInTimeout(100));

    stat->expectResponse(HxConStatus::WaitingForIdent, stat->headerWithEnd(), 10, 0);
    EXPECT_TRUE(stat->checkMidiInTimeout(100));
    // The release comes after the message was posted and before the event loop runs, so the
    // pending delivery must be dropped with the port.
    pair->release();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.isEmpty());
}

TEST(HxConStatusRegistry, HandlesMapBackWhileTheStateLives)
{
    HxConStatusRegistry registry;
    auto a = std::make_unique<HxConStatus>(&registry);
    auto b = std::make_unique<HxConStatus>(&registry);
    EXPECT_NE(a->handle(), 0u);
    EXPECT_NE(a->handle(), b->handle());
    EXPECT_EQ(registry.find(a->handle()), a.get());
    EXPECT_EQ(registry.find(b->handle()), b.get());
    // 0 is reserved for "no state" and never resolves.
    EXPECT_EQ(registry.find(0), nullptr);

    const quint32 gone = a->handle();
    a.reset();
    EXPECT_EQ(registry.find(gone), nullptr);
    EXPECT_EQ(registry.size(), 1);
    // A later state never takes over the handle a queued message may still carry.
    HxConStatus c(&registry);
    EXPECT_NE(c.handle(), gone);
    EXPECT_EQ(registry.find(gone), nullptr);
}

TEST(HxConStatusRegistry, WrapSkipsZero)
{
    // Starting at the highest value makes the second handle overflow. It would be 0, which means
    // "no state", so it becomes 1.
    HxConStatusRegistry registry(0xFFFFFFFFu);
    HxConStatus last(&registry);
    HxConStatus wrapped(&registry);
    EXPECT_EQ(last.handle(), 0xFFFFFFFFu);
    EXPECT_EQ(wrapped.handle(), 1u);
    EXPECT_EQ(registry.find(1), &wrapped);
}

TEST(HxMidiPortPair, LabelNeedsBothPorts)
{
    HxMidiPortPair pair(nullptr);
    EXPECT_EQ(pair.label(), QStringLiteral("PortPair Invalid"));
    // An input alone is not enough: the output is still missing.
    pair.input = std::make_unique<HxMidiIn>();
    EXPECT_EQ(pair.label(), QStringLiteral("PortPair Invalid"));
}

TEST(HxMidiPortPair, StatesAreOwnerThenMembers)
{
    HxConStatus owner;
    HxConStatus one;
    HxConStatus two;
    HxMidiPortPair pair(&owner);
    pair.members = {&one, &two};
    EXPECT_EQ(pair.states(), (QList<HxConStatus*>{&owner, &one, &two}));
    // Closing forgets the owner but keeps the members, and the list then leaves out the null
    // owner.
    pair.close();
    EXPECT_EQ(pair.owner, nullptr);
    EXPECT_EQ(pair.states(), (QList<HxConStatus*>{&one, &two}));
}

TEST(HxMidiPortPair, RateWindow)
{
    HxMidiPortPair pair(nullptr);
    HxLowPass filter;
    HxLowPass reference;
    // The reference must filter as the pair's own filter does. It is fed once per window in the
    // same order, because its output depends on earlier input.
    reference.setCutoff(2);
    EXPECT_FALSE(pair.isMeasuringRate());

    pair.byteCount = 99;
    pair.inputRate = 12.0;
    pair.startRateWindow(filter, 10000);
    EXPECT_TRUE(pair.isMeasuringRate());
    EXPECT_EQ(pair.byteCount, 0);
    EXPECT_EQ(pair.inputRate, 0.0);

    // Same instant: nothing to measure yet.
    pair.byteCount = 50;
    // No time has passed, so there is no rate to compute; the 50 bytes stay counted for the next
    // update.
    pair.updateRate(filter, 10000);
    EXPECT_EQ(pair.byteCount, 50);

    // 1000 bytes over each second feed 1000 bytes/s to the filter.
    bool saturated = false;
    qint64 now = 10000;
    pair.byteCount = 0;
    for (int window = 0; window < 4; ++window) {
        pair.byteCount = 1000;
        now += 1000;
        pair.updateRate(filter, now);
        EXPECT_DOUBLE_EQ(pair.inputRate, reference.filter(1000.0)) << window;
        EXPECT_EQ(pair.byteCount, 0);
        EXPECT_EQ(pair.rateWindowStart, now);
        // Remembers whether the limit was passed in one of the four windows, since the filtered
        // rate climbs step by step.
        saturated = saturated || pair.isSaturated();
    }
    EXPECT_TRUE(saturated);

    // Silence brings the rate down below the limit again.
    for (int window = 0; window < 10; ++window) {
        now += 1000;
        // The byte count stayed at 0 after the last update, so each of these windows feeds a rate
        // of 0.
        pair.updateRate(filter, now);
    }
    EXPECT_FALSE(pair.isSaturated());
    EXPECT_LT(pair.inputRate, HxMidiPortPair::saturatedRate);
}

} // namespace
