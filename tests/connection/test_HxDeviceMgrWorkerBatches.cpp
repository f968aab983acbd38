// Batch jobs of the device worker against stand-in pedals over real MIDI
// ports, the worker on its own thread and reached the way the device manager
// reaches it: batches blocking-queued, replies through its signals.

#include "connection/HxBatch.h"
#include "connection/HxConStatus.h"
#include "connection/HxDataReceiver.h"
#include "connection/HxDeviceMgr.h"
#include "connection/HxDeviceMgrWorker.h"
#include "connection/HxEditBuffer.h"
#include "devices/HxPresetDescription.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/support/JackTestServer.h"
#include "tests/support/LogCapture.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// What an editor registers with the device manager for batch replies.
class BatchReceiver : public QObject, public HxDataReceiver
{
    Q_OBJECT

public:
    QObject* receiverObject() override { return this; }
    void midiIn(const HxMidiData& md) override { messages << md; }
    void batchResponce(const HxMidiDataList_t& list) override { batches << list; }

    HxMidiDataList_t messages;
    QList<HxMidiDataList_t> batches;
};

QString hex(const HxMidiData& md)
{
    return md.toHexString(' ');
}

QStringList hexOf(const HxMidiDataList_t& list)
{
    QStringList out;
    for (const HxMidiData& md : list) {
        out << hex(md);
    }
    return out;
}

// A valid preset for slot number that the pedal does not hold yet.
HxMidiData freshPreset(int product, int number)
{
    const HxPresetDescription desc(product, 0x12);
    return desc.withPresetNumber(HxPedalSim::generatedPreset(product, 1000 + number), number);
}

int presetWrites(const HxMidiDataList_t& received)
{
    return countOf(received, 0x62) + countOf(received, 0x65);
}

// CPU time of the calling thread.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class WorkerBatches : public WorkerBatchTest
{
protected:
    void TearDown() override
    {
        if (mgr) {
            mgr->closePorts();
        }
        mgr.reset();
        WorkerBatchTest::TearDown();
    }

    // Opens the pedals (all on one pair), starts the worker and waits until
    // every pedal is announced.
    bool start(const QList<HxPedalSimConfig>& configs,
               const std::function<void(HxWorkerTiming&)>& adjust = nullptr)
    {
        ports = openPedalPortsOrFail(configs);
        if (!ports) {
            return false;
        }
        for (const std::shared_ptr<HxPedalSim>& pedal : ports->pedals()) {
            pedal->generatePresets();
            records << recordFor(*ports, *pedal);
        }
        startWorker([&](HxDeviceMgrWorker& w) {
            if (adjust) {
                adjust(w.timing());
            }
        });
        const bool up = pumpUntil([this] { return events->available.size() >= records.size(); });
        EXPECT_TRUE(up) << "pedals announced: " << events->available.size();
        // The announcement ends with the global-settings request; let it and
        // its answer pass before the test looks at the traffic.
        const bool settled = pumpUntil([this] {
            for (const std::shared_ptr<HxPedalSim>& pedal : ports->pedals()) {
                if (countOf(pedal->received(), 0x6B) == 0) {
                    return false;
                }
            }
            return true;
        });
        EXPECT_TRUE(settled);
        ports->waitUntilIdle(jackTestTimeoutMs());
        // Each answer the worker can attribute reaches this thread too (one of
        // two pedals of a product on the pair cannot be told from the other).
        int attributable = 0;
        for (const std::shared_ptr<HxPedalSim>& pedal : ports->pedals()) {
            int same = 0;
            for (const std::shared_ptr<HxPedalSim>& other : ports->pedals()) {
                same += other->product() == pedal->product() ? 1 : 0;
            }
            attributable += same == 1 ? 1 : 0;
        }
        EXPECT_TRUE(pumpUntil([&] {
            int answers = 0;
            for (const auto& in : events->dataIn) {
                answers += in.second.matchesAnchored("F0 00 01 55 12 .. 6B") ? 1 : 0;
            }
            return answers >= attributable;
        }));
        events->dataIn.clear();
        for (const std::shared_ptr<HxPedalSim>& pedal : ports->pedals()) {
            pedal->clearTraffic();
        }
        return up;
    }

    // Only for the tests that go through the device manager instead.
    std::unique_ptr<HxDeviceMgr> mgr;
};

// A forced read of all presets: one progress reply per preset carrying it
// byte for byte as the pedal stores it, then the completion.
TEST_F(WorkerBatches, ForcedReadOfAllPresets)
{
    ASSERT_TRUE(start({pedalConfig(1, 0)}));
    const HxMidiDataList_t stored = pedal()->presets();
    ASSERT_EQ(stored.size(), 200);

    queue(batch(HxBatchOps::FetchPresets, {0, 200, 0}), id());
    const int done = waitForFinal(HxBatchOps::FetchDone);
    ASSERT_EQ(done, 200) << "replies: " << replies.size();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(replies[i].first, id());
        const HxMidiDataList_t& r = replies[i].second;
        ASSERT_EQ(r.size(), 4) << i;
        EXPECT_EQ(hex(r[0]), QStringLiteral("F0 00 01 55 14 01 12 00 F7"));
        EXPECT_EQ(r[1], stored[i]) << "preset " << i;
        EXPECT_EQ(r[2], makeBatchValueMsg(quint32(i + 1)));
        EXPECT_EQ(r[3], makeBatchValueMsg(200));
    }
    EXPECT_EQ(hexOf(replies[done].second),
              QStringList{QStringLiteral("F0 00 01 55 14 01 17 01 00 00 00 00 01 F7")});
    EXPECT_EQ(stateOf(id()), int(HxConStatus::Ready));
    EXPECT_EQ(countOf(pedal()->received(), 0x67), 200);
}

// The second read gets one reporter pair, not two: the first read's end
// took its own away.
TEST_F(WorkerBatches, ReadsOneAfterTheOtherReportOncePerPreset)
{
    ASSERT_TRUE(start({pedalConfig(3, 2)}));
    const HxMidiDataList_t stored = pedal()->presets();
    for (int round = 0; round < 2; ++round) {
        replies.clear();
        queue(batch(HxBatchOps::FetchPresets, {290, 10, 0}), id());
        ASSERT_EQ(waitForFinal(HxBatchOps::FetchDone), 10) << "round " << round;
        // Anything doubled would arrive right behind.
        ports->waitUntilIdle(jackTestTimeoutMs());
        QCoreApplication::processEvents();
        ASSERT_EQ(replies.size(), 11) << "round " << round;
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(replies[i].second.value(1), stored[290 + i]);
        }
    }
}

TEST_F(WorkerBatches, OnePresetAndTheEditBuffer)
{
    ASSERT_TRUE(start({pedalConfig(2, 1)}));
    const HxPresetDescription desc(2, 0x12);

    queue(batch(HxBatchOps::FetchOnePreset, {17, 1}), id());
    ASSERT_EQ(waitForFinal(HxBatchOps::FetchOneDone), 1);
    ASSERT_EQ(replies[0].second.size(), 4);
    EXPECT_EQ(hex(replies[0].second[0]), QStringLiteral("F0 00 01 55 14 01 16 00 F7"));
    EXPECT_EQ(replies[0].second[1], pedal()->preset(17));
    EXPECT_EQ(replies[0].second[2], makeBatchValueMsg(1));
    EXPECT_EQ(replies[0].second[3], makeBatchValueMsg(1));
    EXPECT_EQ(hexOf(replies[1].second),
              QStringList{QStringLiteral("F0 00 01 55 14 01 15 01 00 00 00 00 01 F7")});

    // Number 200 on a 200-preset pedal is its edit buffer.
    replies.clear();
    queue(batch(HxBatchOps::FetchOnePreset, {200, 1}), id());
    ASSERT_EQ(waitForFinal(HxBatchOps::FetchOneDone), 1);
    EXPECT_EQ(replies[0].second.value(1), pedal()->editBuffer());
    EXPECT_EQ(replies[0].second.value(1).get14(7), 200);
}

TEST_F(WorkerBatches, OnePresetThatTimesOutEndsReady)
{
    ASSERT_TRUE(start({pedalConfig(1, 0)}));
    HxPedalSimFaults faults;
    faults.drop = HxPedalFaultPick::all();
    pedal()->setFaults(faults);
    // Nine silent periods end the read; short ones keep the test short.
    onWorker([this] {
        worker->status(id())->readWorker()->setReplyTimeout(100);
        worker->status(id())->readWorker()->setResendPause(5);
        return true;
    });
    queue(batch(HxBatchOps::FetchOnePreset, {3, 1}), id());
    ASSERT_EQ(waitForFinal(HxBatchOps::FetchOneDone, 20000), 0);
    EXPECT_EQ(hexOf(replies[0].second), QStringList{QStringLiteral("F0 00 01 55 14 01 15 05 F7")});
    EXPECT_EQ(stateOf(id()), int(HxConStatus::Ready));
}

// The program's close blocks on closing the ports: with a pedal that fell
// silent in the middle of a read, that must not wait out the read's retries.
TEST_F(WorkerBatches, ClosingDuringAReadFromASilentPedalDoesNotWaitForTheRead)
{
    ASSERT_TRUE(start({pedalConfig(1, 0)}));
    constexpr int replyTimeoutMs = 2000;
    onWorker([this] {
        worker->status(id())->readWorker()->setReplyTimeout(replyTimeoutMs);
        return true;
    });
    const int before = int(pedal()->received().size());
    HxPedalSimFaults faults;
    faults.drop = HxPedalFaultPick::all();
    pedal()->setFaults(faults);
    queue(batch(HxBatchOps::FetchPresets, {0, 200, 0}), id());
    ASSERT_TRUE(pumpUntil([&] { return int(pedal()->received().size()) > before; }));

    QElapsedTimer closing;
    closing.start();
    closePortsOnThread(worker);
    // Only a hang fails: the read alone would take nine silent periods.
    EXPECT_LT(closing.elapsed(), replyTimeoutMs * 9 / 2);
    EXPECT_TRUE(pumpUntil([&] { return events->unavailable.contains(id()); }));
}

// A read reported with any progress op but the two plain ones (the re-read of
// changed segments): each reply names the preset by number and by its place
// on the pedal in a text, instead of carrying the preset.
TEST_F(WorkerBatches, ReadProgressWithTextAndNumber)
{
    ASSERT_TRUE(start({pedalConfig(3, 0), pedalConfig(1, 1)}));
    const QString value1 = QStringLiteral("F0 00 01 55 14 01 1B 00 00 00 00 01 F7");
    const QString value2 = QStringLiteral("F0 00 01 55 14 01 1B 00 00 00 00 02 F7");
    const QString value3 = QStringLiteral("F0 00 01 55 14 01 1B 00 00 00 00 03 F7");
    struct Case
    {
        int pedal;
        QList<int> numbers;
        QList<QStringList> progress;
    };
    const Case cases[] = {
        // Ostrel, three presets a bank: "Reading Ostrel preset 1-B", "50-B", "99-C".
        {0,
         {4, 151, 299},
         {{QStringLiteral("F0 00 01 55 14 01 13 04 00 00 00 00 04 F7"),
           QStringLiteral("F0 00 01 55 14 01 0A 52 65 61 64 69 6E 67 20 4F 73 74 72 65 6C 20 70 "
                          "72 65 73 65 74 20 31 2D 42 F7"),
           value1, value3},
          {QStringLiteral("F0 00 01 55 14 01 13 04 00 00 00 01 17 F7"),
           QStringLiteral("F0 00 01 55 14 01 0A 52 65 61 64 69 6E 67 20 4F 73 74 72 65 6C 20 70 "
                          "72 65 73 65 74 20 35 30 2D 42 F7"),
           value2, value3},
          {QStringLiteral("F0 00 01 55 14 01 13 04 00 00 00 02 2B F7"),
           QStringLiteral("F0 00 01 55 14 01 0A 52 65 61 64 69 6E 67 20 4F 73 74 72 65 6C 20 70 "
                          "72 65 73 65 74 20 39 39 2D 43 F7"),
           value3, value3}}},
        // Drevon, two a bank: "Reading Drevon preset 0-A", "99-B".
        {1,
         {0, 199},
         {{QStringLiteral("F0 00 01 55 14 01 13 04 00 00 00 00 00 F7"),
           QStringLiteral("F0 00 01 55 14 01 0A 52 65 61 64 69 6E 67 20 44 72 65 76 6F 6E 20 70 "
                          "72 65 73 65 74 20 30 2D 41 F7"),
           value1, value2},
          {QStringLiteral("F0 00 01 55 14 01 13 04 00 00 00 01 47 F7"),
           QStringLiteral("F0 00 01 55 14 01 0A 52 65 61 64 69 6E 67 20 44 72 65 76 6F 6E 20 70 "
                          "72 65 73 65 74 20 39 39 2D 42 F7"),
           value2, value2}}},
    };
    for (const Case& c : cases) {
        replies.clear();
        const quint32 conid = id(c.pedal);
        onWorker([&] {
            HxConStatus* stat = worker->status(conid);
            stat->readWorker()->reset(false);
            for (int n : c.numbers) {
                worker->appendReadPresetCommand(stat, n, 1);
            }
            worker->programXferWorkerAndStart(stat, HxBatchOps::ChangedPresetsProgress,
                                              HxBatchOps::FetchDone);
            // Progress without a preset is logged, not reported.
            emit stat->readWorker()->progressUpdate(stat, 0, c.numbers.size(), HxMidiData());
            return true;
        });
        const int done = waitForFinal(HxBatchOps::FetchDone);
        ASSERT_EQ(done, c.numbers.size()) << "pedal " << c.pedal;
        for (int i = 0; i < done; ++i) {
            EXPECT_EQ(replies[i].first, conid);
            EXPECT_EQ(hexOf(replies[i].second), c.progress[i]) << "pedal " << c.pedal << " " << i;
        }
        EXPECT_EQ(hexOf(replies[done].second),
                  QStringList{QStringLiteral("F0 00 01 55 14 01 17 01 00 00 00 00 01 F7")});
        EXPECT_EQ(stateOf(conid), int(HxConStatus::Ready));
        ports->waitUntilIdle(jackTestTimeoutMs());
        QCoreApplication::processEvents();
        EXPECT_EQ(replies.size(), done + 1);
    }
}

// A write of three presets: progress per acknowledged preset with its number,
// then done; the pedal holds exactly what was written.
TEST_F(WorkerBatches, WriteOfThreePresets)
{
    ASSERT_TRUE(start({pedalConfig(3, 0)}));
    const HxMidiDataList_t before = pedal()->presets();
    const HxMidiDataList_t presets{freshPreset(3, 5), freshPreset(3, 150), freshPreset(3, 299)};

    HxMidiDataList_t cmd{makeBatchMsg(HxBatchOps::WritePresets)};
    cmd << presets;
    queue(cmd, id());
    const int done = waitForFinal(HxBatchOps::WriteResult);
    ASSERT_EQ(done, 3);
    const int numbers[] = {5, 150, 299};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hexOf(replies[i].second),
                  hexOf({makeBatchStatusValuesMsg(HxBatchOps::WriteResult,
                                                  HxBatchStatus::InProgress, numbers[i], 1),
                         makeBatchValueMsg(quint32(i + 1)), makeBatchValueMsg(3)}))
            << i;
    }
    EXPECT_EQ(hexOf(replies[done].second),
              QStringList{QStringLiteral("F0 00 01 55 14 01 19 01 F7")});
    EXPECT_EQ(stateOf(id()), int(HxConStatus::Ready));

    const HxMidiDataList_t after = pedal()->presets();
    for (int n = 0; n < after.size(); ++n) {
        const int written = n == 5 ? 0 : n == 150 ? 1 : n == 299 ? 2 : -1;
        EXPECT_EQ(after[n], written >= 0 ? presets[written] : before[n]) << n;
    }
}

// A write cancelled while it runs (the transfer worker's cancel, which closing
// the ports also uses) ends at the step after the cancel with status 7 and the
// connection Ready; what follows the cancel never reaches the pedal.
TEST_F(WorkerBatches, CancelledWriteEndsReady)
{
    ASSERT_TRUE(start({pedalConfig(2, 3)}));
    const HxMidiDataList_t before = pedal()->presets();
    const int numbers[] = {3, 60, 61, 120, 199};
    HxMidiDataList_t presets;
    for (int n : numbers) {
        presets << freshPreset(2, n);
    }

    HxMidiDataList_t cmd{makeBatchMsg(HxBatchOps::WritePresets)};
    cmd << presets;
    // Cancelled on the worker's thread as the second acknowledgement is
    // reported, so the cancel point is exact; hooked up in the same call that
    // starts the write, before any acknowledgement can arrive.
    onWorker([&] {
        worker->queueBatchCmds(cmd, id());
        HxPresetXferWorker* xfer = worker->status(id())->writeWorker();
        QObject::connect(xfer, &HxPresetXferWorker::progressUpdate, xfer,
                         [xfer](HxConStatus*, int current, int, const HxMidiData&) {
                             if (current == 2) {
                                 xfer->cancel();
                             }
                         });
        return true;
    });
    const int done = waitForFinal(HxBatchOps::WriteResult);
    ASSERT_EQ(done, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(hexOf(replies[i].second),
                  hexOf({makeBatchStatusValuesMsg(HxBatchOps::WriteResult,
                                                  HxBatchStatus::InProgress, numbers[i], 1),
                         makeBatchValueMsg(quint32(i + 1)), makeBatchValueMsg(5)}))
            << i;
    }
    EXPECT_EQ(hexOf(replies[done].second),
              QStringList{QStringLiteral("F0 00 01 55 14 01 19 07 F7")});
    EXPECT_EQ(stateOf(id()), int(HxConStatus::Ready));
    ports->waitUntilIdle(jackTestTimeoutMs());
    QCoreApplication::processEvents();
    EXPECT_EQ(replies.size(), 3) << "nothing after the cancelled write's end";
    EXPECT_EQ(presetWrites(pedal()->received()), 2);
    HxMidiDataList_t after = pedal()->presets();
    for (int n = 0; n < after.size(); ++n) {
        const int written = n == 3 ? 0 : n == 60 ? 1 : -1;
        EXPECT_EQ(after[n], written >= 0 ? presets[written] : before[n]) << n;
    }

    // The connection takes the rest as a new write, reported once per preset.
    replies.clear();
    pedal()->clearTraffic();
    queue(HxMidiDataList_t{makeBatchMsg(HxBatchOps::WritePresets)} << presets.mid(2), id());
    ASSERT_EQ(waitForFinal(HxBatchOps::WriteResult), 3);
    EXPECT_EQ(hex(replies[3].second.value(0)), QStringLiteral("F0 00 01 55 14 01 19 01 F7"));
    ports->waitUntilIdle(jackTestTimeoutMs());
    QCoreApplication::processEvents();
    EXPECT_EQ(replies.size(), 4);
    EXPECT_EQ(presetWrites(pedal()->received()), 3);
    after = pedal()->presets();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(after[numbers[i]], presets[i]) << numbers[i];
    }
    EXPECT_EQ(stateOf(id()), int(HxConStatus::Ready));
}

TEST_F(WorkerBatches, WriteWithoutPresetsIsDoneAtOnce)
{
    ASSERT_TRUE(start({pedalConfig(1, 0)}));
    queue(batch(HxBatchOps::WritePresets), id());
    // Emitted before the blocking call returned.
    QCoreApplication::processEvents();
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(hexOf(replies[0].second), QStringList{QStringLiteral("F0 00 01 55 14 01 19 01 F7")});
    EXPECT_EQ(pedal()->receivedCount(), 0);
}

// Anything in a write list that is not a whole, intact preset of the
// connection's own product refuses the whole list: nothing reaches the pedal.
TEST_F(WorkerBatches, WriteListWithAnInvalidPresetIsRefused)
{
    ASSERT_TRUE(start({pedalConfig(1, 0)}));
    const HxMidiDataList_t before = pedal()->presets();
    const HxMidiData good = freshPreset(1, 10);
    HxMidiData badChecksum = freshPreset(1, 11);
    badChecksum[badChecksum.size() - 2] =
        quint8((badChecksum.at(badChecksum.size() - 2) + 1) & 0x7F);
    HxMidiData wrongSize(freshPreset(1, 12).bytes().left(648) + QByteArray(1, '\xF7'));
    HxMidiData readRequest;
    readRequest.format(QStringLiteral("F0 00 01 55 12 01 67 p14 F7"), 4);
    struct Case
    {
        const char* what;
        HxMidiData entry;
    };
    const Case cases[] = {
        {"wrong checksum", badChecksum},
        {"Kelvane preset", freshPreset(2, 13)},
        {"one byte short", wrongSize},
        {"read request", readRequest},
        {"control change", HxMidiData("B0 0E 40")},
        {"batch message", makeBatchValueMsg(1)},
        {"empty", HxMidiData()},
        // The number sits outside the checksum, so only its range shows it.
        {"number 200", HxPresetDescription(1, 0x12).withPresetNumber(freshPreset(1, 15), 200)},
        {"number 16383", HxPresetDescription(1, 0x12).withPresetNumber(freshPreset(1, 16), 16383)},
    };
    for (const Case& c : cases) {
        replies.clear();
        LogCapture log;
        queue({makeBatchMsg(HxBatchOps::WritePresets), good, c.entry}, id());
        QCoreApplication::processEvents();
        ASSERT_EQ(replies.size(), 1) << c.what;
        if (QByteArray(c.what).startsWith("number")) {
            EXPECT_TRUE(
                log.has(QStringLiteral("Write refused: entry 1 of 2 is numbered %1, outside "
                                       "the Drevon's presets 0 to 199")
                            .arg(c.entry.get14(7, -1))))
                << log.text();
        }
        EXPECT_EQ(hexOf(replies[0].second),
                  QStringList{QStringLiteral("F0 00 01 55 14 01 19 09 F7")})
            << c.what;
        EXPECT_EQ(stateOf(id()), int(HxConStatus::Ready)) << c.what;
    }
    ports->waitUntilIdle(jackTestTimeoutMs());
    EXPECT_EQ(presetWrites(pedal()->received()), 0);
    EXPECT_EQ(pedal()->presets(), before);

    // A factory dump of the product is a preset like any other.
    HxMidiData factory = freshPreset(1, 14);
    factory[6] = 0x65;
    replies.clear();
    queue({makeBatchMsg(HxBatchOps::WritePresets), factory}, id());
    ASSERT_EQ(waitForFinal(HxBatchOps::WriteResult), 1);
    EXPECT_EQ(hex(replies[1].second.value(0)), QStringLiteral("F0 00 01 55 14 01 19 01 F7"));
}

// The dispatcher's switches and the replies that go back as single messages.
TEST_F(WorkerBatches, SwitchesAndSingleMessageReplies)
{
    ASSERT_TRUE(start({pedalConfig(1, 0)}));

    queue(batch(HxBatchOps::SetBatchBusy), id());
    EXPECT_EQ(stateOf(id()), int(HxConStatus::BatchProcessingBusy));
    // A fetch in a batch state is refused and changes nothing.
    queue(batch(HxBatchOps::FetchPresets, {0, 200, 0}), id());
    queue(batch(HxBatchOps::LogState), id());
    queue(batch(HxBatchOps::SetReady), id());
    EXPECT_EQ(stateOf(id()), int(HxConStatus::Ready));
    // Reply codes and the firmware command.
    queue(batch(HxBatchOps::FetchProgress), id());
    queue(batch(HxBatchOps::DownloadFirmware), id());
    queue({makeBatchMsg(HxBatchOps::DownloadFirmware), HxMidiData("F0 00 01 55 42 01 F7")}, id());
    // Nothing answers these.
    queue({HxMidiData("F0 00 01 55 12 01 0C 00 F7")}, id());
    queue({HxMidiData("F0 00 01 55 14 01 F7")}, id());
    queue({}, id());
    queue(batch(HxBatchOps::SetReady), id() + 1);
    QCoreApplication::processEvents();

    QStringList single;
    for (const auto& in : events->dataIn) {
        EXPECT_EQ(in.first, id());
        single << hex(in.second);
    }
    EXPECT_EQ(
        single,
        QStringList({hex(makeBatchTextMsg(QStringLiteral("State set to BatchProcessingBusy"))),
                     hex(makeBatchTextMsg(QStringLiteral("State set to Ready"))),
                     QStringLiteral("F0 00 01 55 14 01 02 F7")}));
    QStringList lists;
    for (const auto& r : replies) {
        lists << hexOf(r.second).join(QLatin1Char('|'));
    }
    EXPECT_EQ(lists, QStringList({QStringLiteral("F0 00 01 55 14 01 08 00 F7"),
                                  QStringLiteral("F0 00 01 55 14 01 18 02 F7")}));
    EXPECT_EQ(pedal()->receivedCount(), 0);
}

// A write waits for a busy connection with its thread's events running (the
// job that makes it Ready gets through) and without spinning.
TEST_F(WorkerBatches, WriteWaitsForReadyWithoutSpinning)
{
    ASSERT_TRUE(start({pedalConfig(1, 0)}));
    const HxMidiData preset = freshPreset(1, 42);

    queue(batch(HxBatchOps::SetBatchBusy), id());
    const qint64 cpuBefore = onWorker([] { return threadCpuNs(); });
    QElapsedTimer wall;
    wall.start();
    queue({makeBatchMsg(HxBatchOps::WritePresets), preset}, id());
    const qint64 waited = wall.elapsed();
    const qint64 cpu = onWorker([] { return threadCpuNs(); }) - cpuBefore;
    QCoreApplication::processEvents();
    EXPECT_GE(waited, 1000);
    EXPECT_LT(cpu, waited * 1000000 / 2) << "worker thread busy for " << cpu / 1000000 << " ms";
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(hexOf(replies[0].second), QStringList{QStringLiteral("F0 00 01 55 14 01 19 06 F7")});
    EXPECT_EQ(presetWrites(pedal()->received()), 0);

    // Ready again 200 ms into the wait: the write goes ahead.
    replies.clear();
    QMetaObject::invokeMethod(
        worker,
        [this] {
            QTimer::singleShot(200, worker,
                               [this] { worker->status(id())->setState(HxConStatus::Ready); });
        },
        Qt::BlockingQueuedConnection);
    wall.restart();
    queue({makeBatchMsg(HxBatchOps::WritePresets), preset}, id());
    EXPECT_LT(wall.elapsed(), 1000);
    ASSERT_EQ(waitForFinal(HxBatchOps::WriteResult), 1);
    EXPECT_EQ(hex(replies[1].second.value(0)), QStringLiteral("F0 00 01 55 14 01 19 01 F7"));
    EXPECT_EQ(pedal()->preset(42), preset);
}

TEST_F(WorkerBatches, WrapModeNeedsItsValue)
{
    ASSERT_TRUE(start({pedalConfig(1, 5)}));
    auto wrapping = [this] {
        return onWorker([this] { return worker->status(id())->wrapChannelMessages(); });
    };
    EXPECT_FALSE(wrapping());
    queue(batch(HxBatchOps::SetWrapMode, {7}), id());
    EXPECT_TRUE(wrapping());
    // Refused, not read as "off".
    queue(batch(HxBatchOps::SetWrapMode), id());
    EXPECT_TRUE(wrapping());
    queue({makeBatchMsg(HxBatchOps::SetWrapMode), HxMidiData("F0 00 01 55 14 01 1B 00 F7")}, id());
    EXPECT_TRUE(wrapping());

    // What goes out while wrapping is on.
    QMetaObject::invokeMethod(worker, "dataOut", Qt::BlockingQueuedConnection,
                              Q_ARG(int, int(id())), Q_ARG(HxMidiData, HxMidiData("B5 0E 40")));
    ASSERT_TRUE(pedal()->waitForReceived(1, jackTestTimeoutMs()));
    EXPECT_EQ(hex(pedal()->received().value(0)), QStringLiteral("F0 00 01 55 12 01 30 0E 40 F7"));

    queue(batch(HxBatchOps::SetWrapMode, {0}), id());
    EXPECT_FALSE(wrapping());
    QMetaObject::invokeMethod(worker, "dataOut", Qt::BlockingQueuedConnection,
                              Q_ARG(int, int(id())), Q_ARG(HxMidiData, HxMidiData("B5 0E 41")));
    ASSERT_TRUE(pedal()->waitForReceived(2, jackTestTimeoutMs()));
    EXPECT_EQ(hex(pedal()->received().value(1)), QStringLiteral("B5 0E 41"));
}

TEST_F(WorkerBatches, ThrottleSwitchesTheOutputToPieces)
{
    ASSERT_TRUE(start({pedalConfig(1, 0)}));
    auto pieces = [this] {
        return onWorker([this] {
            const HxMidiOut* out = worker->status(id())->pair()->output.get();
            return out->splitSize() == HxMidiOut::throttleSize() &&
                   out->splitDelay() == HxMidiOut::throttleDelay();
        });
    };
    EXPECT_FALSE(pieces());
    queue(batch(HxBatchOps::SetThrottle, {0}), id());
    EXPECT_TRUE(pieces());
}

// Two pedals of one product on one pair both answer preset requests and both
// store a write: their replies cannot be told apart, so the jobs fail at once.
TEST_F(WorkerBatches, JobsOnAPairWithTwoPedalsOfOneProductFail)
{
    ASSERT_TRUE(start({pedalConfig(1, 0), pedalConfig(1, 1), pedalConfig(3, 2)}));
    const HxMidiDataList_t before0 = pedal(0)->presets();
    const HxMidiDataList_t before1 = pedal(1)->presets();

    queue(batch(HxBatchOps::FetchPresets, {0, 200, 0}), id(0));
    queue(batch(HxBatchOps::FetchOnePreset, {3, 1}), id(1));
    queue({makeBatchMsg(HxBatchOps::WritePresets), freshPreset(1, 3)}, id(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(hexOf({replies.value(0).second.value(0), replies.value(1).second.value(0),
                     replies.value(2).second.value(0)}),
              QStringList({QStringLiteral("F0 00 01 55 14 01 17 09 F7"),
                           QStringLiteral("F0 00 01 55 14 01 15 09 F7"),
                           QStringLiteral("F0 00 01 55 14 01 19 09 F7")}));
    EXPECT_EQ(stateOf(id(0)), int(HxConStatus::Ready));
    ports->waitUntilIdle(jackTestTimeoutMs());
    EXPECT_EQ(pedal(0)->receivedCount(), 0);
    EXPECT_EQ(pedal(1)->receivedCount(), 0);
    EXPECT_EQ(pedal(0)->presets(), before0);
    EXPECT_EQ(pedal(1)->presets(), before1);

    // The Ostrel on the same pair is the only one of its kind.
    replies.clear();
    queue(batch(HxBatchOps::FetchOnePreset, {7, 1}), id(2));
    ASSERT_EQ(waitForFinal(HxBatchOps::FetchOneDone), 1);
    EXPECT_EQ(replies[0].second.value(1), pedal(2)->preset(7));
}

// From a scan on, the way an editor writes: the manager finds and opens the
// pedal, the editor registers for its id and queues the write through the
// manager, and the write's replies reach the editor.
TEST_F(WorkerBatches, WriteThroughTheDeviceManager)
{
    QString error;
    ports = openPedalPorts({pedalConfig(3, 4)}, &error);
    ASSERT_TRUE(ports) << error.toStdString();
    pedal()->generatePresets();
    const HxMidiDataList_t before = pedal()->presets();

    HxWorkerTiming timing;
    timing.pingQuietMs = 60000;
    mgr = std::make_unique<HxDeviceMgr>(timing, HxScanTiming{300, 200});
    QObject context;
    QList<HxDeviceConnectionList_t> scans;
    QList<quint32> available;
    QObject::connect(mgr.get(), &HxDeviceMgr::scanComplete, &context,
                     [&](const HxDeviceConnectionList_t& list) { scans << list; });
    QObject::connect(mgr.get(), &HxDeviceMgr::deviceAvailable, &context,
                     [&](quint32 conid) { available << conid; });

    mgr->scanPorts();
    ASSERT_TRUE(pumpUntil([&] { return !scans.isEmpty(); }, jackTestTimeoutMs() + 5000));
    quint32 conid = 0;
    for (const HxDeviceConnection& con : scans.last()) {
        if (con.midiIdentity().memberId() == 3 && con.midiIdentity().channel() == 4) {
            conid = con.id();
        }
    }
    ASSERT_NE(conid, 0u) << "the scan did not find the Ostrel";
    mgr->openPorts();
    ASSERT_TRUE(pumpUntil([&] { return available.contains(conid); }));

    BatchReceiver editor;
    mgr->addDataReciver(conid, &editor);
    const HxMidiData preset = freshPreset(3, 77);
    ASSERT_TRUE(mgr->queueBatchCmds({makeBatchMsg(HxBatchOps::WritePresets), preset}, conid));
    ASSERT_TRUE(pumpUntil([&] {
        return !editor.batches.isEmpty() &&
               editor.batches.last().value(0).at(7) != quint8(HxBatchStatus::InProgress);
    }));
    ASSERT_EQ(editor.batches.size(), 2);
    EXPECT_EQ(
        hexOf(editor.batches[0]),
        hexOf({makeBatchStatusValuesMsg(HxBatchOps::WriteResult, HxBatchStatus::InProgress, 77, 1),
               makeBatchValueMsg(1), makeBatchValueMsg(1)}));
    EXPECT_EQ(hexOf(editor.batches[1]), QStringList{QStringLiteral("F0 00 01 55 14 01 19 01 F7")});

    const HxMidiDataList_t after = pedal()->presets();
    ASSERT_EQ(after.size(), 300);
    for (int n = 0; n < after.size(); ++n) {
        EXPECT_EQ(after[n], n == 77 ? preset : before[n]) << n;
    }
}

// The pedal's edit buffer, sent while the watchdog waits for its ping reply,
// reaches the editors as the changes it holds against the dump before.
TEST_F(WorkerBatches, EditBufferDumpWhileWaitingForThePing)
{
    ASSERT_TRUE(start({pedalConfig(1, 2)}, [](HxWorkerTiming& timing) {
        // Nothing but the dumps may answer the ping.
        timing.pingRepeatMs = 60000;
        timing.missingTimeoutMs = 60000;
    }));
    auto awaitPing = [this] {
        return onWorker([this] {
            worker->status(id())->setState(HxConStatus::WaitingForWatchdogIdent);
            return true;
        });
    };
    const HxMidiData first = HxPedalSim::compactReply(pedal()->editBuffer());
    HxMidiData second = first;
    second[20] = 0x40;
    second[58] = 0x22;

    awaitPing();
    ports->sendUnasked(pedal(), first);
    ASSERT_TRUE(pumpUntil([&] { return stateOf(id()) == HxConStatus::Ready; }));
    EXPECT_TRUE(events->dataIn.isEmpty());

    awaitPing();
    ports->sendUnasked(pedal(), second);
    ASSERT_TRUE(pumpUntil([&] { return events->dataIn.size() >= 2; }));
    ports->waitUntilIdle(jackTestTimeoutMs());
    QCoreApplication::processEvents();
    QStringList got;
    for (const auto& in : events->dataIn) {
        EXPECT_EQ(in.first, id());
        got << hex(in.second);
    }
    EXPECT_EQ(got, QStringList({QStringLiteral("F0 00 01 55 14 02 01 00 02 22 01 F7"),
                                QStringLiteral("B2 10 40")}));
    EXPECT_EQ(stateOf(id()), int(HxConStatus::Ready));

    // Ready: the dump goes to the editors whole.
    events->dataIn.clear();
    ports->sendUnasked(pedal(), second);
    ASSERT_TRUE(pumpUntil([&] { return !events->dataIn.isEmpty(); }));
    EXPECT_EQ(events->dataIn.value(0).second, second);
}

// The worker's own side of edit-buffer tracking, on a connection the test
// puts into each state.
TEST(WorkerEditBuffer, DumpWhileWaitingForThePingBecomesItsChanges)
{
    HxDeviceMgrWorker worker;
    WorkerSignals events(&worker);
    HxConStatus stat;
    HxDeviceConnection rec;
    rec.setIdentityFromReply(HxMidiData("F0 7E 02 06 02 00 01 55 12 00 01 00 30 31 38 34 F7"));
    stat.setDeviceIdentity(rec.identity());
    const HxPresetDescription& desc = stat.description();
    const HxMidiData first = HxPedalSim::compactReply(
        desc.withPresetNumber(HxPedalSim::generatedPreset(1, 4), desc.presetCount));
    ASSERT_TRUE(HxDeviceMgrWorker::isEditBufferDump(desc, first));

    // Not yet available: logged, passed on, nothing kept.
    stat.setState(HxConStatus::WaitingForWatchdogIdent);
    EXPECT_FALSE(worker.trackEditBuffer(&stat, first));
    EXPECT_TRUE(stat.lastEditBuffer().isEmpty());
    EXPECT_EQ(stat.state(), int(HxConStatus::WaitingForWatchdogIdent));

    // The first dump only becomes the reference, and answers the ping.
    stat.setAvailable(true);
    EXPECT_TRUE(worker.trackEditBuffer(&stat, first));
    EXPECT_EQ(stat.state(), int(HxConStatus::Ready));
    EXPECT_EQ(stat.lastEditBuffer(), first);
    EXPECT_TRUE(events.dataIn.isEmpty());

    // Ready: not tracked, the editors get the whole dump.
    HxMidiData second = first;
    second[20] = 0x40;
    second[58] = 0x22;
    EXPECT_FALSE(worker.trackEditBuffer(&stat, second));
    EXPECT_EQ(stat.lastEditBuffer(), first);

    // Two changed parameters: exactly two changes, assignment first.
    stat.setState(HxConStatus::WaitingForWatchdogIdent);
    EXPECT_TRUE(worker.trackEditBuffer(&stat, second));
    QCoreApplication::processEvents();
    QStringList got;
    for (const auto& in : events.dataIn) {
        got << hex(in.second);
    }
    EXPECT_EQ(got, QStringList({QStringLiteral("F0 00 01 55 14 02 01 00 02 22 01 F7"),
                                QStringLiteral("B2 10 40")}));
    EXPECT_EQ(stat.lastEditBuffer(), second);
    EXPECT_EQ(stat.state(), int(HxConStatus::Ready));
}

} // namespace

#include "test_HxDeviceMgrWorkerBatches.moc"
