// The transfer worker against the stand-in pedal over real MIDI ports: what
// the pedal holds and what the worker reports must agree byte for byte, with
// and without the faults real pedals and cables show.

#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "tests/cmn/qt/qcmn/presetio/XferTestSupport.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QSet>

#include <atomic>
#include <cctype>
#include <functional>
#include <memory>
#include <string>

namespace {

const bool jackRegistered = registerJackTestEnvironment();

// Short enough for fast fault runs, long enough for a JACK round trip on a
// busy machine (a spurious time-out only costs a resend, never data).
constexpr int kReplyTimeout = 250;
constexpr int kLate = kReplyTimeout + 150;
constexpr int kResendPause = 5;
constexpr int kRunLimit = 120000;

class XferPedalTest : public JackPortTest
{
protected:
    void SetUp() override
    {
        JackPortTest::SetUp();
        if (IsSkipped())
            return;
        HxMidiData::registerMetaTypes();
        quietXferLogs();
    }

    // A stand-in pedal on a pair of ports of its own, and the program's ports to it.
    void startPedal(int product)
    {
        static int pairs = 0;
        const QString name = QStringLiteral("xfer-%1-pedal").arg(++pairs);
        HxPedalSimConfig config;
        config.product = product;
        pedal = ports.addPedal(config);
        pedal->generatePresets();
        QString error;
        ASSERT_TRUE(ports.open(name, &error)) << error.toStdString();

        ASSERT_TRUE(in.init()) << in.errorText().toStdString();
        const int inIndex = findPort(in, ports.outputClientName() + QLatin1Char(':'));
        ASSERT_GE(inIndex, 0) << in.portNames().join(", ").toStdString();
        ASSERT_TRUE(in.open(inIndex)) << in.errorText().toStdString();
        ASSERT_TRUE(out.init()) << out.errorText().toStdString();
        const int outIndex = findPort(out, ports.inputClientName() + QLatin1Char(':'));
        ASSERT_GE(outIndex, 0) << out.portNames().join(", ").toStdString();
        ASSERT_TRUE(out.open(outIndex)) << out.errorText().toStdString();

        desc = HxPresetDescription(product, 0x12);
        ASSERT_EQ(desc.presetCount, pedal->presetCount());
        worker.setContext(fakeContext());
        record.attach(worker);
        // Everything that arrives goes to the worker, also after its end, so
        // the worker itself must keep stray replies out.
        QObject::connect(&in, &HxMidiIn::dataIn, &in, [this](HxMidiData) { ++arrived; },
                         Qt::DirectConnection);
        QObject::connect(
            &in, &HxMidiIn::dataIn, &worker,
            [this](HxMidiData md) {
                if (worker.isWriteMachine())
                    worker.replySlotForDataOut(md);
                else
                    worker.replySlotForDataIn(md);
            },
            Qt::QueuedConnection);
    }

    void run(bool write, const HxMidiDataList_t& commands, const HxPedalSimFaults& faults)
    {
        pedal->setFaults(faults);
        record.clear();
        worker.reset(write);
        worker.setReplyTimeout(kReplyTimeout);
        worker.setResendPause(kResendPause);
        worker.append(commands);
        worker.go(desc, &out);
        ASSERT_TRUE(record.waitForCompletion(kRunLimit)) << "no end of transfer";
        drain();
    }

    // Lets every answer still on its way (late ones included) reach the worker.
    void drain()
    {
        ASSERT_TRUE(ports.waitUntilIdle(5000));
        QDeadlineTimer deadline(5000);
        while (arrived.load() < pedal->sentCount() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        EXPECT_GE(arrived.load(), pedal->sentCount()) << "answers lost on the way";
        QCoreApplication::processEvents();
    }

    HxMidiDataList_t readRequests(int first, int count) const
    {
        HxMidiDataList_t list;
        for (int n = first; n < first + count; ++n)
            list.append(readRequest(desc, n));
        return list;
    }

    // A valid preset for slot number unlike anything the pedal holds.
    HxMidiData newPreset(int number) const
    {
        return desc.withPresetNumber(HxPedalSim::generatedPreset(desc.productId, 1000 + number),
                                     number);
    }

    // The presets read are the pedal's, in order, from first on: never
    // shifted, duplicated or substituted.
    void expectReadPrefix(int first)
    {
        const HxMidiDataList_t stored = pedal->presets();
        const HxMidiDataList_t got = worker.receivedPresets();
        for (int i = 0; i < got.size(); ++i) {
            ASSERT_LT(first + i, stored.size());
            EXPECT_EQ(got[i], stored[first + i]) << "preset " << first + i;
        }
        EXPECT_EQ(record.lastPresets(), got);
        for (int i = 0; i < record.steps.size(); ++i)
            EXPECT_EQ(record.steps[i].current, i + 1);
        EXPECT_EQ(record.completions.size(), 1);
        EXPECT_FALSE(record.wrongContext);
    }

    // Reported acknowledged presets are the first of the list, in order, and
    // the pedal holds exactly them; nothing else in its store changed, except
    // possibly the preset in flight when the write gave up.
    void expectWritten(const HxMidiDataList_t& before, const HxMidiDataList_t& written)
    {
        const HxMidiDataList_t after = pedal->presets();
        ASSERT_EQ(after.size(), before.size());
        const int acked = record.steps.size();
        ASSERT_LE(acked, written.size());
        QSet<int> touched;
        for (int i = 0; i < written.size(); ++i) {
            const int number = written[i].get14(7);
            touched.insert(number);
            if (i < acked) {
                EXPECT_EQ(record.steps[i].current, i + 1);
                EXPECT_EQ(record.steps[i].lastPreset.get14(6), number) << "acknowledgement";
                EXPECT_EQ(after[number], written[i]) << "acknowledged preset " << number;
            } else if (i == acked && record.completions.value(0) != XferCompleted) {
                EXPECT_TRUE(after[number] == written[i] || after[number] == before[number]);
            } else {
                EXPECT_EQ(after[number], before[number]) << "preset never sent " << number;
            }
        }
        for (int n = 0; n < after.size(); ++n) {
            if (!touched.contains(n)) {
                EXPECT_EQ(after[n], before[n]) << "preset " << n;
            }
        }
        EXPECT_EQ(record.completions.size(), 1);
        EXPECT_FALSE(record.wrongContext);
    }

    HxPedalSimPorts ports;
    std::shared_ptr<HxPedalSim> pedal;
    HxMidiIn in;
    HxMidiOut out;
    HxPresetDescription desc;
    HxPresetXferWorker worker;
    XferRecord record;
    std::atomic<int> arrived{0};
};

TEST_F(XferPedalTest, ReadingAllPresetsOfAnOstrelGivesExactlyItsStore)
{
    startPedal(3);
    run(false, readRequests(0, 300), HxPedalSimFaults());
    EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{XferCompleted});
    ASSERT_EQ(worker.receivedPresets().size(), 300);
    EXPECT_EQ(worker.receivedPresets(), pedal->presets());
    expectReadPrefix(0);
    EXPECT_EQ(record.steps.last().total, 300);
}

TEST_F(XferPedalTest, ReadingAllPresetsOfADrevonGivesExactlyItsStore)
{
    startPedal(1);
    run(false, readRequests(0, 200), HxPedalSimFaults());
    EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{XferCompleted});
    EXPECT_EQ(worker.receivedPresets(), pedal->presets());
    expectReadPrefix(0);
}

TEST_F(XferPedalTest, WritingAListChangesExactlyThosePresets)
{
    startPedal(1);
    const HxMidiDataList_t before = pedal->presets();
    HxMidiDataList_t written;
    for (int n : {0, 1, 57, 58, 120, 199})
        written.append(newPreset(n));
    run(true, written, HxPedalSimFaults());
    EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{XferCompleted});
    EXPECT_EQ(record.steps.size(), written.size());
    expectWritten(before, written);
    EXPECT_EQ(out.splitSize(), 0) << "no refusal, no throttling";

    // Read back through the worker, the pedal gives what was written.
    worker.reset(false);
    HxMidiDataList_t requests;
    for (const HxMidiData& p : written)
        requests.append(readRequest(desc, p.get14(7)));
    run(false, requests, HxPedalSimFaults());
    EXPECT_EQ(worker.receivedPresets(), written);
}

struct FaultCase
{
    const char* what;
    int product;
    bool write;
    int first;
    int count;
    HxPedalSimFaults faults;
    HxXferCompleteReason reason;
    // Presets read or acknowledged when the transfer ends.
    int done;
};

HxPedalSimFaults faults(std::function<void(HxPedalSimFaults&)> set)
{
    HxPedalSimFaults f;
    f.lateMs = kLate;
    set(f);
    return f;
}

using Pick = HxPedalFaultPick;

const FaultCase kFaultCases[] = {
    // Reads.
    {"read, no fault", 1, false, 10, 8, faults([](auto&) {}), XferCompleted, 8},
    {"read, third reply dropped", 1, false, 10, 8,
     faults([](auto& f) { f.drop = Pick::only(3); }), XferCompleted, 8},
    {"read, every third reply dropped", 1, false, 10, 8,
     faults([](auto& f) { f.drop = Pick::everyNth(3); }), XferCompleted, 8},
    {"read, replies delayed within the time-out", 1, false, 10, 8,
     faults([](auto& f) { f.replyDelayMs = 60; }), XferCompleted, 8},
    {"read, second reply late, after the time-out", 1, false, 10, 8,
     faults([](auto& f) { f.late = Pick::only(2); }), XferCompleted, 8},
    {"read, every reply late", 3, false, 200, 8,
     faults([](auto& f) { f.late = Pick::all(); }), XferCompleted, 8},
    {"read, every other reply late and the fifth dropped", 1, false, 10, 8,
     faults([](auto& f) {
         f.late = Pick::everyNth(2);
         f.drop = Pick::only(5);
     }),
     XferCompleted, 8},
    {"read, fourth request refused", 1, false, 10, 8,
     faults([](auto& f) { f.refuseRead = Pick::only(4); }), XferCompleted, 8},
    {"read, first request refused eight times", 1, false, 10, 3,
     faults([](auto& f) { f.refuseRead = Pick::range(1, 8); }), XferCompleted, 3},
    {"read, every request refused", 1, false, 10, 3,
     faults([](auto& f) { f.refuseRead = Pick::all(); }), XferFailed, 0},
    {"read, refused from the fourth request on", 2, false, 10, 8,
     faults([](auto& f) { f.refuseRead = Pick::from(4); }), XferFailed, 3},
    {"read, every request refused in the short form", 1, false, 10, 3,
     faults([](auto& f) {
         f.refuseRead = Pick::all();
         f.shortReadRefusal = true;
     }),
     XferTimedOut, 0},
    {"read, second checksum corrupt", 1, false, 10, 8,
     faults([](auto& f) { f.corruptChecksum = Pick::only(2); }), XferCompleted, 8},
    {"read, every other checksum corrupt", 3, false, 10, 8,
     faults([](auto& f) { f.corruptChecksum = Pick::everyNth(2); }), XferCompleted, 8},
    {"read, every checksum corrupt", 1, false, 10, 3,
     faults([](auto& f) { f.corruptChecksum = Pick::all(); }), XferFailed, 0},
    {"read, third reply for the preset before", 1, false, 10, 8,
     faults([](auto& f) { f.wrongNumber = Pick::only(3); }), XferCompleted, 8},
    {"read, every reply for the preset before", 1, false, 10, 3,
     faults([](auto& f) { f.wrongNumber = Pick::all(); }), XferTimedOut, 0},
    {"read, silent after four requests", 1, false, 10, 8,
     faults([](auto& f) { f.silentAfter = 4; }), XferTimedOut, 4},
    {"read, a notice before every reply", 2, false, 10, 8,
     faults([](auto& f) { f.noticeBefore = Pick::all(); }), XferCompleted, 8},
    {"read, all faults mixed over 60 presets", 3, false, 100, 60,
     faults([](auto& f) {
         f.drop = Pick::everyNth(11);
         f.late = Pick::everyNth(13);
         f.noticeBefore = Pick::everyNth(3);
         f.refuseRead = Pick::everyNth(7);
         f.corruptChecksum = Pick::everyNth(5);
         f.wrongNumber = Pick::everyNth(17);
     }),
     XferCompleted, 60},

    // Writes. The first refusal or time-out throttles the port, so from then
    // on each preset takes over 400 ms to send: short lists.
    {"write, no fault", 2, true, 3, 3, faults([](auto&) {}), XferCompleted, 3},
    {"write, second acknowledgement dropped", 2, true, 3, 3,
     faults([](auto& f) { f.drop = Pick::only(2); }), XferCompleted, 3},
    {"write, acknowledgements delayed within the time-out", 2, true, 3, 3,
     faults([](auto& f) { f.replyDelayMs = 60; }), XferCompleted, 3},
    {"write, first acknowledgement late, after the time-out", 2, true, 3, 3,
     faults([](auto& f) { f.late = Pick::only(1); }), XferCompleted, 3},
    {"write, every acknowledgement late", 1, true, 3, 3,
     faults([](auto& f) { f.late = Pick::all(); }), XferCompleted, 3},
    {"write, second preset refused", 2, true, 3, 3,
     faults([](auto& f) { f.refuseWrite = Pick::only(2); }), XferCompleted, 3},
    {"write, first preset refused eight times", 2, true, 3, 2,
     faults([](auto& f) { f.refuseWrite = Pick::range(1, 8); }), XferCompleted, 2},
    {"write, refused from the second preset on", 3, true, 3, 3,
     faults([](auto& f) { f.refuseWrite = Pick::from(2); }), XferFailed, 1},
    {"write, second acknowledgement for the preset before", 2, true, 3, 3,
     faults([](auto& f) { f.wrongNumber = Pick::only(2); }), XferCompleted, 3},
    {"write, every acknowledgement for the preset before", 2, true, 3, 2,
     faults([](auto& f) { f.wrongNumber = Pick::all(); }), XferTimedOut, 0},
    {"write, silent after two presets", 1, true, 3, 3,
     faults([](auto& f) { f.silentAfter = 2; }), XferTimedOut, 2},
    {"write, a notice before every acknowledgement", 2, true, 3, 3,
     faults([](auto& f) { f.noticeBefore = Pick::all(); }), XferCompleted, 3},
};

class XferPedalFaultTest : public XferPedalTest, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(XferPedalFaultTest, EndsWithTheExactDataOrTheStatedReason)
{
    const FaultCase& c = GetParam();
    startPedal(c.product);
    const HxMidiDataList_t before = pedal->presets();
    HxMidiDataList_t commands;
    for (int n = c.first; n < c.first + c.count; ++n)
        commands.append(c.write ? newPreset(n) : readRequest(desc, n));

    run(c.write, commands, c.faults);
    EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{c.reason});
    EXPECT_EQ(record.steps.size(), c.done);
    if (c.write) {
        expectWritten(before, commands);
    } else {
        EXPECT_EQ(worker.receivedPresets().size(), record.steps.size());
        expectReadPrefix(c.first);
    }
}

std::string caseName(const ::testing::TestParamInfo<FaultCase>& info)
{
    std::string name;
    for (const char* p = info.param.what; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, XferPedalFaultTest, ::testing::ValuesIn(kFaultCases), caseName);

} // namespace
