// Preset fetches through backup segments against a stand-in Ostrel over real
// MIDI ports: the worker on its own thread, reached blocking-queued as the
// device manager reaches it, its backups in a temporary application data
// folder.

#include "connection/HxBackupSegments.h"
#include "connection/HxBatch.h"
#include "connection/HxConStatus.h"
#include "connection/HxDeviceMgrWorker.h"
#include "devices/HxPresetDescription.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/support/JackTestServer.h"
#include "tests/support/LogCapture.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

constexpr int ostrel = 3;
// Short, so that a pedal that never answers costs the tests little time.
constexpr int checksumTimeoutMs = 150;

// The preset numbers the pedal was asked to read, in order.
QList<int> readNumbers(const HxMidiDataList_t& received)
{
    QList<int> numbers;
    for (const HxMidiData& md : received) {
        if (md.size() == 10 && md.at(6) == 0x67) {
            numbers << md.get14(7, -1);
        }
    }
    return numbers;
}

QList<int> range(int first, int count)
{
    QList<int> numbers;
    for (int n = first; n < first + count; ++n) {
        numbers << n;
    }
    return numbers;
}

class WorkerFetch : public WorkerBatchTest
{
protected:
    void SetUp() override
    {
        WorkerBatchTest::SetUp();
        ASSERT_TRUE(appData.isValid());
    }

    bool start(int timeoutMs = checksumTimeoutMs)
    {
        ports = openPedalPortsOrFail({pedalConfig(ostrel, 0)});
        if (!ports) {
            return false;
        }
        pedal()->generatePresets();
        records = {recordFor(*ports, *pedal())};
        startWorker([&](HxDeviceMgrWorker& w) {
            w.setChecksumReplyTimeout(timeoutMs);
            w.setAppDataFolder(appData.path());
        });
        const bool up = pumpUntil([this] { return !events->available.isEmpty(); });
        EXPECT_TRUE(up) << "pedal not announced";
        EXPECT_TRUE(pumpUntil([this] {
            for (const auto& in : events->dataIn) {
                if (in.second.matchesAnchored("F0 00 01 55 12 .. 6B"))
                    return true;
            }
            return false;
        }));
        events->dataIn.clear();
        pedal()->clearTraffic();
        return up;
    }

    QString folder() const
    {
        return backupFolder(appData.path(), QStringLiteral("Ostrel"),
                            QString::number(pedal()->serialNumber(), 16).toUpper());
    }

    // The pedal's store as the editor backs it up.
    void backUp(const QString& name = QStringLiteral("Ostrel_20240102_100000.syx"))
    {
        ASSERT_TRUE(QDir().mkpath(folder()));
        QString error;
        ASSERT_TRUE(pedal()->saveSyx(folder() + QLatin1Char('/') + name, &error))
            << error.toStdString();
    }

    int state() { return stateOf(id()); }

    // The presets a plain read delivered, from its progress replies.
    HxMidiDataList_t readProgressPresets() const
    {
        HxMidiDataList_t presets;
        for (const auto& r : replies) {
            if (batchOp(r.second.value(0)) == HxBatchOps::FetchProgress) {
                presets << r.second.value(1);
            }
        }
        return presets;
    }

    int repliesLedBy(HxBatchOps op, int status = -1) const
    {
        int n = 0;
        for (const auto& r : replies) {
            const HxMidiData& first = r.second.value(0);
            n += batchOp(first) == op && (status < 0 || first.at(7) == status) ? 1 : 0;
        }
        return n;
    }

    QTemporaryDir appData;
};

// An unchanged pedal costs fifteen checksum exchanges and no preset read; the
// editor gets the backup whole.
TEST_F(WorkerFetch, MatchingBackupReadsNoPreset)
{
    ASSERT_TRUE(start());
    backUp();
    const HxMidiDataList_t stored = pedal()->presets();

    queue(batch(HxBatchOps::FetchPresets, {0, 300}));
    const int done = waitForFinal(HxBatchOps::ChangedPresetsDone);
    ASSERT_GE(done, 0);
    const HxMidiDataList_t& result = replies[done].second;
    ASSERT_EQ(result.size(), 301);
    EXPECT_EQ(result[0].toHexString(' '),
              QStringLiteral("F0 00 01 55 14 01 14 01 00 00 00 00 00 F7"));
    EXPECT_EQ(result.mid(1), stored);
    EXPECT_EQ(replies[done].first, id());
    EXPECT_EQ(state(), int(HxConStatus::Ready));

    const HxMidiDataList_t received = pedal()->received();
    EXPECT_EQ(countOf(received, 0x34), 15);
    EXPECT_EQ(countOf(received, 0x67), 0);
    EXPECT_EQ(received.value(0).toHexString(' '),
              QStringLiteral("F0 00 01 55 12 03 34 00 00 00 14 F7"));
    EXPECT_EQ(received.value(14).toHexString(' '),
              QStringLiteral("F0 00 01 55 12 03 34 02 18 00 14 F7"));

    // "Looking for preset changes" after each request and once after the last reply.
    QList<int> cursors;
    for (const auto& r : replies) {
        if (batchOp(r.second.value(0)) != HxBatchOps::ChangedPresetsProgress) {
            continue;
        }
        ASSERT_EQ(r.second.size(), 4);
        EXPECT_EQ(r.second[1], makeBatchTextMsg(QStringLiteral("Looking for preset changes")));
        EXPECT_EQ(r.second[3], makeBatchValueMsg(15));
        cursors << batchArgValue(r.second[2], -1);
    }
    EXPECT_EQ(cursors, range(0, 15) << 15);
}

// One preset changed on the pedal since the backup: its segment alone is read
// again, and the result is the pedal's store byte for byte.
TEST_F(WorkerFetch, OneChangedPresetRereadsItsSegment)
{
    ASSERT_TRUE(start());
    backUp();
    const HxPresetDescription desc(ostrel, 0x12);
    ASSERT_TRUE(pedal()->setPreset(
        45, desc.withPresetNumber(HxPedalSim::generatedPreset(ostrel, 145), 45)));
    const HxMidiDataList_t stored = pedal()->presets();

    queue(batch(HxBatchOps::FetchPresets, {0, 300}));
    const int done = waitForFinal(HxBatchOps::ChangedPresetsDone);
    ASSERT_GE(done, 0);
    const HxMidiDataList_t& result = replies[done].second;
    ASSERT_EQ(result.size(), 301);
    EXPECT_EQ(result[0],
              makeBatchStatusValueMsg(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Done, 1));
    EXPECT_EQ(result.mid(1), stored);
    EXPECT_EQ(state(), int(HxConStatus::Ready));

    const HxMidiDataList_t received = pedal()->received();
    EXPECT_EQ(countOf(received, 0x34), 15);
    EXPECT_EQ(readNumbers(received), range(40, 20));
    EXPECT_EQ(repliesLedBy(HxBatchOps::ChangedPresetsProgress, int(HxBatchStatus::InProgress)), 20);
}

// A pedal that never answers a checksum request: asked once more after the
// time-out, then read one preset at a time with the fetch's own range.
TEST_F(WorkerFetch, PedalIgnoringChecksumRequestsIsReadInFull)
{
    ASSERT_TRUE(start());
    backUp();
    HxPedalSimFaults faults;
    faults.ignoreChecksum = HxPedalFaultPick::all();
    pedal()->setFaults(faults);
    pedal()->clearTraffic();
    const HxMidiDataList_t stored = pedal()->presets();

    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    queue(batch(HxBatchOps::FetchPresets, {0, 300}));
    const int done = waitForFinal(HxBatchOps::FetchDone, jackTestTimeoutMs() * 4);
    ASSERT_GE(done, 0);
    EXPECT_GE(clock.elapsed(), 2 * checksumTimeoutMs);
    EXPECT_EQ(replies[done].second.value(0),
              makeBatchStatusValueMsg(HxBatchOps::FetchDone, HxBatchStatus::Done, 1));
    EXPECT_EQ(readProgressPresets(), stored);
    EXPECT_EQ(repliesLedBy(HxBatchOps::ChangedPresetsDone), 0);
    EXPECT_EQ(state(), int(HxConStatus::Ready));

    const HxMidiDataList_t received = pedal()->received();
    EXPECT_EQ(countOf(received, 0x34), 2) << "the first request and its one retry";
    EXPECT_EQ(received.value(0), received.value(1));
    EXPECT_EQ(readNumbers(received), range(0, 300));
    EXPECT_EQ(log.count(QStringLiteral("No segment checksum reply")), 2) << log.text();
}

// One lost checksum reply costs a retry, not the backup.
TEST_F(WorkerFetch, OneLostChecksumReplyIsAskedAgain)
{
    ASSERT_TRUE(start());
    backUp();
    HxPedalSimFaults faults;
    faults.ignoreChecksum = HxPedalFaultPick::only(4);
    pedal()->setFaults(faults);
    pedal()->clearTraffic();

    queue(batch(HxBatchOps::FetchPresets, {0, 300}));
    const int done = waitForFinal(HxBatchOps::ChangedPresetsDone);
    ASSERT_GE(done, 0);
    EXPECT_EQ(replies[done].second.value(0).toHexString(' '),
              QStringLiteral("F0 00 01 55 14 01 14 01 00 00 00 00 00 F7"));
    EXPECT_EQ(replies[done].second.mid(1), pedal()->presets());
    const HxMidiDataList_t received = pedal()->received();
    EXPECT_EQ(countOf(received, 0x34), 16);
    EXPECT_EQ(received.value(3), received.value(4)) << "segment 3 asked twice";
    EXPECT_EQ(countOf(received, 0x67), 0);
}

// Unusable backups, and none at all: no checksum request, a plain read of
// what was asked.
TEST_F(WorkerFetch, WithoutAUsableBackupThePresetsAreReadOneByOne)
{
    ASSERT_TRUE(start());
    const HxPresetDescription desc(ostrel, 0x12);
    struct Case
    {
        const char* name;
        std::function<void(HxMidiDataList_t&)> damage; // null: no backup file
        const char* logged;
    };
    const Case cases[] = {
        {"no backup", nullptr, ""},
        {"299 presets", [](HxMidiDataList_t& l) { l.removeLast(); }, "Trying to load backup "},
        {"numbers 0, 1, 3, ...",
         [&](HxMidiDataList_t& l) {
             for (int i = 2; i < l.size(); ++i) {
                 l[i] = desc.withPresetNumber(l[i], i + 1);
             }
         },
         "Backup: preset number sequence error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        if (c.damage) {
            ASSERT_TRUE(QDir().mkpath(folder()));
            HxMidiDataList_t list = pedal()->presets();
            c.damage(list);
            QFile file(folder() + QStringLiteral("/Ostrel_20240102_100000.syx"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            for (const HxMidiData& p : list) {
                file.write(p.bytes());
            }
        }
        replies.clear();
        pedal()->clearTraffic();
        LogCapture log;
        queue(batch(HxBatchOps::FetchPresets, {100, 30}));
        const int done = waitForFinal(HxBatchOps::FetchDone);
        ASSERT_GE(done, 0);
        EXPECT_EQ(replies[done].second.value(0),
                  makeBatchStatusValueMsg(HxBatchOps::FetchDone, HxBatchStatus::Done, 1));
        EXPECT_EQ(readProgressPresets(), pedal()->presets().mid(100, 30));
        EXPECT_EQ(countOf(pedal()->received(), 0x34), 0);
        EXPECT_EQ(readNumbers(pedal()->received()), range(100, 30));
        if (*c.logged) {
            EXPECT_TRUE(log.has(QString::fromLatin1(c.logged))) << log.text();
        }
        EXPECT_EQ(state(), int(HxConStatus::Ready));
    }
}

// A forced read never looks at the backup.
TEST_F(WorkerFetch, ForcedReadIgnoresTheBackup)
{
    ASSERT_TRUE(start());
    backUp();
    queue(batch(HxBatchOps::FetchPresets, {0, 20, 0}));
    ASSERT_GE(waitForFinal(HxBatchOps::FetchDone), 0);
    EXPECT_EQ(countOf(pedal()->received(), 0x34), 0);
    EXPECT_EQ(readNumbers(pedal()->received()), range(0, 20));
}

// Stray messages while the checksums are asked for: the first sends the
// request again, the second gives the phase up for a full read of the
// fetch's own range.
TEST_F(WorkerFetch, StrayMessagesDuringTheChecksumPhase)
{
    ASSERT_TRUE(start());
    backUp();

    // One notice ahead of the first answer: asked again, and the result is
    // still the pedal's store.
    HxPedalSimFaults faults;
    faults.noticeBefore = HxPedalFaultPick::only(1);
    pedal()->setFaults(faults);
    pedal()->clearTraffic();
    queue(batch(HxBatchOps::FetchPresets, {0, 300}));
    int done = waitForFinal(HxBatchOps::ChangedPresetsDone, jackTestTimeoutMs() * 4);
    ASSERT_GE(done, 0);
    EXPECT_EQ(replies[done].second.value(0).at(7), quint8(HxBatchStatus::Done));
    EXPECT_EQ(replies[done].second.mid(1), pedal()->presets());
    EXPECT_EQ(pedal()->received().value(0), pedal()->received().value(1));
    EXPECT_EQ(state(), int(HxConStatus::Ready));

    // Notices ahead of the first two answers: a plain read of presets 0..29.
    faults.noticeBefore = HxPedalFaultPick::range(1, 2);
    pedal()->setFaults(faults);
    pedal()->clearTraffic();
    replies.clear();
    queue(batch(HxBatchOps::FetchPresets, {0, 30}));
    done = waitForFinal(HxBatchOps::FetchDone);
    ASSERT_GE(done, 0);
    EXPECT_EQ(replies[done].second.value(0),
              makeBatchStatusValueMsg(HxBatchOps::FetchDone, HxBatchStatus::Done, 1));
    EXPECT_EQ(readProgressPresets(), pedal()->presets().mid(0, 30));
    EXPECT_EQ(repliesLedBy(HxBatchOps::ChangedPresetsDone), 0);
    EXPECT_EQ(state(), int(HxConStatus::Ready));
}

// Checksum replies carry no range. A stray message makes the worker ask for
// the first segment again and the pedal answers both requests; over segments
// with identical bodies (a pedal full of init presets) a reply taken for the
// next segment would match, and the segment changed on the pedal would never
// be read. A first request left unanswered is asked again too, but then only
// one answer comes, and the next reply, alike in its checksum, cannot be told
// from a repeat: that segment is read rather than trusted.
TEST_F(WorkerFetch, ARepeatedAnswerIsNeverTakenForTheNextSegment)
{
    ASSERT_TRUE(start());
    const HxPresetDescription desc(ostrel, 0x12);
    const HxMidiData init = HxPedalSim::generatedPreset(ostrel, 0);
    for (int n = 0; n < 300; ++n) {
        ASSERT_TRUE(pedal()->setPreset(n, desc.withPresetNumber(init, n)));
    }
    backUp();
    ASSERT_TRUE(pedal()->setPreset(
        45, desc.withPresetNumber(HxPedalSim::generatedPreset(ostrel, 145), 45)));
    const HxMidiDataList_t stored = pedal()->presets();

    struct Case
    {
        const char* what;
        HxPedalSimFaults faults;
        QList<int> read;
    };
    HxPedalSimFaults notice;
    notice.noticeBefore = HxPedalFaultPick::only(1);
    HxPedalSimFaults unanswered;
    unanswered.ignoreChecksum = HxPedalFaultPick::only(1);
    const Case cases[] = {
        {"a notice before the first answer", notice, range(40, 20)},
        {"the first request unanswered", unanswered, range(20, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pedal()->setFaults(c.faults);
        pedal()->clearTraffic();
        replies.clear();
        queue(batch(HxBatchOps::FetchPresets, {0, 300}));
        const int done = waitForFinal(HxBatchOps::ChangedPresetsDone, jackTestTimeoutMs() * 4);
        ASSERT_GE(done, 0);
        EXPECT_EQ(replies[done].second.value(0),
                  makeBatchStatusValueMsg(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Done, 1));
        EXPECT_EQ(replies[done].second.mid(1), stored) << "the changed preset 45 was read";
        const HxMidiDataList_t received = pedal()->received();
        EXPECT_EQ(received.value(0), received.value(1)) << "the first segment asked twice";
        EXPECT_EQ(readNumbers(received), c.read);
        EXPECT_EQ(state(), int(HxConStatus::Ready));
    }
}

// A fetch while the checksums are being asked for is refused and changes
// nothing; a fetch of nothing ends at once.
TEST_F(WorkerFetch, BusyAndEmptyFetchesEndClearly)
{
    ASSERT_TRUE(start(1000));
    backUp();
    HxPedalSimFaults faults;
    faults.ignoreChecksum = HxPedalFaultPick::only(1);
    pedal()->setFaults(faults);
    pedal()->clearTraffic();

    queue(batch(HxBatchOps::FetchPresets, {0, 300}));
    EXPECT_EQ(state(), int(HxConStatus::Fetch_WaitingForPresetChecksum));
    queue(batch(HxBatchOps::FetchPresets, {0, 300}));
    queue(batch(HxBatchOps::FetchOnePreset, {7, 1}));
    ASSERT_TRUE(pumpUntil([this] { return repliesLedBy(HxBatchOps::BatchBusy) == 2; }));
    for (const auto& r : replies) {
        if (batchOp(r.second.value(0)) == HxBatchOps::BatchBusy) {
            EXPECT_EQ(r.second, HxMidiDataList_t{HxMidiData("F0 00 01 55 14 01 08 00 F7")});
        }
    }
    EXPECT_EQ(state(), int(HxConStatus::Fetch_WaitingForPresetChecksum));
    const int done = waitForFinal(HxBatchOps::ChangedPresetsDone);
    ASSERT_GE(done, 0);
    EXPECT_EQ(replies[done].second.mid(1), pedal()->presets());
    EXPECT_EQ(repliesLedBy(HxBatchOps::ChangedPresetsDone), 1);

    for (quint32 count : {0u, 0x80000000u}) {
        SCOPED_TRACE(count);
        replies.clear();
        pedal()->clearTraffic();
        queue(batch(HxBatchOps::FetchPresets, {0, count}));
        const int empty = waitForFinal(HxBatchOps::FetchDone);
        ASSERT_GE(empty, 0);
        EXPECT_EQ(replies[empty].second.value(0),
                  makeBatchStatusMsg(HxBatchOps::FetchDone, HxBatchStatus::NothingToDo));
        EXPECT_EQ(state(), int(HxConStatus::Ready));
        EXPECT_EQ(pedal()->receivedCount(), 0);
    }
}

// Numbers and counts beyond the pedal's presets (and its edit buffer, the
// number after them) are refused at once, whatever their size.
TEST_F(WorkerFetch, FetchesBeyondThePedalsPresetsAreRefused)
{
    ASSERT_TRUE(start());
    struct Case
    {
        HxBatchOps op;
        quint32 offset;
        quint32 count;
    };
    const Case refused[] = {
        {HxBatchOps::FetchPresets, 0, 302},         {HxBatchOps::FetchPresets, 299, 3},
        {HxBatchOps::FetchPresets, 0, 0x7FFFFFFF},  {HxBatchOps::FetchPresets, 0x7FFFFFF0, 100},
        {HxBatchOps::FetchPresets, 0xFFFFFFFB, 10}, {HxBatchOps::FetchOnePreset, 301, 1},
        {HxBatchOps::FetchOnePreset, 16383, 1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.count);
        replies.clear();
        pedal()->clearTraffic();
        LogCapture log;
        const HxBatchOps finished =
            c.op == HxBatchOps::FetchPresets ? HxBatchOps::FetchDone : HxBatchOps::FetchOneDone;
        queue(batch(c.op, {c.offset, c.count, 0}));
        const int done = waitForFinal(finished);
        ASSERT_GE(done, 0);
        EXPECT_EQ(replies[done].second,
                  HxMidiDataList_t{makeBatchStatusMsg(finished, HxBatchStatus::Failed)});
        EXPECT_TRUE(
            log.has(QStringLiteral("the Ostrel has presets 0 to 299 and the edit buffer 300")))
            << log.text();
        EXPECT_EQ(state(), int(HxConStatus::Ready));
        EXPECT_EQ(pedal()->receivedCount(), 0);
    }

    // The last two presets and the edit buffer are still there to read.
    replies.clear();
    pedal()->clearTraffic();
    queue(batch(HxBatchOps::FetchPresets, {298, 3, 0}));
    const int done = waitForFinal(HxBatchOps::FetchDone);
    ASSERT_GE(done, 0);
    EXPECT_EQ(replies[done].second.value(0),
              makeBatchStatusValueMsg(HxBatchOps::FetchDone, HxBatchStatus::Done, 1));
    EXPECT_EQ(readNumbers(pedal()->received()), range(298, 3));
}

// Closing the ports while a checksum reply is awaited: the close does not
// wait for the reply, and the time-out that fires after the connection is
// gone finds nothing to act on.
TEST_F(WorkerFetch, ClosingDuringTheChecksumPhase)
{
    constexpr int timeoutMs = 400;
    ASSERT_TRUE(start(timeoutMs));
    backUp();
    HxPedalSimFaults faults;
    faults.ignoreChecksum = HxPedalFaultPick::all();
    pedal()->setFaults(faults);
    QMetaObject::invokeMethod(
        worker, [this] { worker->timing().closeWaitMs = 100; }, Qt::BlockingQueuedConnection);
    queue(batch(HxBatchOps::FetchPresets, {0, 300}));
    QMetaObject::invokeMethod(worker, "closePorts", Qt::BlockingQueuedConnection);
    int open = -1;
    QMetaObject::invokeMethod(
        worker, [&] { open = worker->connectionCount(); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(open, 0);
    pedal()->clearTraffic();
    QElapsedTimer clock;
    clock.start();
    pumpUntil([&] { return clock.elapsed() > 2 * timeoutMs; });
    EXPECT_EQ(pedal()->receivedCount(), 0);
    EXPECT_EQ(repliesLedBy(HxBatchOps::FetchDone), 0);
}

// The checksum phase on a connection without ports: the handler alone,
// replies fed by hand.
class FetchHandler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HxDeviceConnection rec;
        HxPedalSimConfig config;
        config.product = ostrel;
        pedal = std::make_unique<HxPedalSim>(config);
        rec.setIdentityFromReply(pedal->identityReply());
        stat.setDeviceIdentity(rec.identity());
        stat.setBackupSegments(makeBackupSegments(pedal->presets(), stat.deviceLabel()));
        QObject::connect(&worker, &HxDeviceMgrWorker::batchResponce, &context,
                         [this](const HxMidiDataList_t& list, quint32) { replies << list; });
    }

    HxMidiData replyFor(int segment) const
    {
        HxMidiData md("F0 00 01 55 12 03 34");
        const quint32 crc = pedal->segmentChecksum(segment * 20, 20);
        for (int shift = 28; shift >= 0; shift -= 7) {
            md = HxMidiData::concatMidiData(md, QByteArray(1, char((crc >> shift) & 0x7F)));
        }
        return HxMidiData::concatMidiData(md, QByteArray(1, '\xF7'));
    }

    std::unique_ptr<HxPedalSim> pedal;
    HxConStatus stat;
    HxDeviceMgrWorker worker;
    QObject context;
    QList<HxMidiDataList_t> replies;
};

TEST_F(FetchHandler, RepliesWithoutASegmentAreIgnored)
{
    ASSERT_TRUE(worker.requestSegmentChecksums(&stat));
    EXPECT_EQ(stat.state(), int(HxConStatus::Fetch_WaitingForPresetChecksum));
    EXPECT_EQ(stat.commandCount(), 14);
    for (int i = 0; i < 3; ++i) {
        worker.handleRcvdPresetChecksum(&stat, replyFor(i));
    }
    EXPECT_EQ(stat.segmentCursor(), 3);

    // A cursor run past the list while a request is out compares nothing.
    LogCapture log;
    stat.setSegmentCursor(15);
    const int before = replies.size();
    worker.handleRcvdPresetChecksum(&stat, replyFor(3));
    EXPECT_EQ(stat.segmentCursor(), 15);
    EXPECT_EQ(replies.size(), before);
    EXPECT_TRUE(log.has(QStringLiteral("Segment checksum reply without a request ignored")))
        << log.text();

    // Answered to the end: the backup whole, and a repeat of the last reply
    // afterwards finds no request to belong to.
    stat.setSegmentCursor(3);
    for (int i = 3; i < 15; ++i) {
        worker.handleRcvdPresetChecksum(&stat, replyFor(i));
    }
    EXPECT_EQ(stat.state(), int(HxConStatus::Ready));
    ASSERT_FALSE(replies.isEmpty());
    EXPECT_EQ(replies.last().value(0).toHexString(' '),
              QStringLiteral("F0 00 01 55 14 01 14 01 00 00 00 00 00 F7"));
    EXPECT_EQ(replies.last().mid(1), pedal->presets());
    stat.setState(HxConStatus::Fetch_WaitingForPresetChecksum);
    const int after = replies.size();
    worker.handleRcvdPresetChecksum(&stat, replyFor(14));
    EXPECT_EQ(replies.size(), after);
    EXPECT_EQ(stat.segmentCursor(), 15);
}

TEST_F(FetchHandler, NoSegmentsNoChecksumPhase)
{
    stat.setBackupSegments({});
    EXPECT_FALSE(worker.requestSegmentChecksums(&stat));
    EXPECT_NE(stat.state(), int(HxConStatus::Fetch_WaitingForPresetChecksum));
    EXPECT_TRUE(replies.isEmpty());
}

// A re-read that did not deliver every preset of a changed segment fails;
// default presets are never handed on as the pedal's.
TEST_F(FetchHandler, ARereadThatLacksPresetsFails)
{
    HxPresetMidiDataList_t segments = stat.backupSegments();
    stat.readWorker()->reset(false);
    EXPECT_EQ(worker.changedPresetsResult(&stat),
              HxMidiDataList_t{
                  makeBatchStatusValueMsg(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Done, 1)} +
                  pedal->presets());

    segments[2].checksum = 0;
    stat.setBackupSegments(segments);
    LogCapture log;
    EXPECT_EQ(worker.changedPresetsResult(&stat),
              HxMidiDataList_t{
                  makeBatchStatusMsg(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Failed)});
    EXPECT_TRUE(log.has(QStringLiteral("lacks presets 40 41"))) << log.text();
}

} // namespace
