// The transfer worker against the stand-in pedal over real MIDI ports: what
// the pedal holds and what the worker reports must agree byte for byte, with
// and without the faults real pedals and cables show.

#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "tests/cmn/qt/qcmn/presetio/StandInPortRig.h"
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
#include <iostream>
#include <memory>
#include <string>

namespace {

// Drives real preset transfers between the worker and a simulated pedal over JACK MIDI ports, then
// compares both sides. XferRig queues each incoming message to the worker's reply slots, and its
// run sets the pedal's faults, resets and configures the worker, starts it and waits for the
// recorded end. The checks afterwards compare the worker's list, the recorded steps and the
// pedal's store. Plain transfers are tested one by one; faults come from a table whose rows state
// the expected ending, judged only when the transport lost nothing.
const bool jackRegistered = registerJackTestEnvironment();

// Short enough for fast fault runs, long enough for a JACK round trip on a
// busy machine.
constexpr int kReplyTimeout = 400;
// 550 ms: a late reply arrives about 150 ms after the worker has given up waiting at 400 ms, so it
// meets a request already sent again.
constexpr int kLate = kReplyTimeout + 150;
constexpr int kResendPause = 5;
constexpr int kRunLimit = 120000;
// A private JACK server on a loaded machine loses a message now and then (a
// client late for its cycle misses that cycle's events). The worker copes, but
// the fault counts of the stand-in pedal then shift, so a fault case that saw
// a loss is run again before its end reason is judged.
constexpr int kAttempts = 3;

/// The stand-in pedal's rig with a worker that gets everything arriving on
/// the ports.
class XferRig : public StandInPortRig
{
public:
    // The worker is the context object, so the queued lambda runs in the worker's thread from its
    // event loop. Qt drops the connection when the worker goes, which happens before the inherited
    // input port is destroyed.
    XferRig()
    {
        // Everything goes to the worker, also after its end, so the worker
        // itself must keep stray replies out.
        QObject::connect(
            &in, &HxMidiIn::dataIn, &worker,
            [this](HxMidiData md) {
                // The direction is asked at delivery, not at connection, so one rig can write a
                // list and then read it back.
                if (worker.isWriteMachine()) {
                    worker.replySlotForDataOut(md);
                } else {
                    worker.replySlotForDataIn(md);
                }
            },
            Qt::QueuedConnection);
        worker.setContext(fakeContext());
        record.attach(worker);
    }

    // An empty string means success; otherwise it is the reason, which the plain tests show by
    // comparing it with QString().
    QString start(int product) { return StandInPortRig::start(product, "xfer"); }

    /// False when the transfer did not end.
    bool run(bool write, const HxMidiDataList_t& commands, const HxPedalSimFaults& faults)
    {
        pedal->setFaults(faults);
        // A rig may run twice, and the checks expect exactly one completion, so what the run
        // before recorded must go first.
        record.clear();
        // The direction is set before the commands are appended and go starts them; the settings
        // in between must also be in place by then.
        worker.reset(write);
        worker.setReplyTimeout(kReplyTimeout);
        worker.setResendPause(kResendPause);
        worker.append(commands);
        worker.go(desc, &out);
        const bool ended = record.waitForCompletion(kRunLimit);
        drain();
        return ended;
    }

    // What was read is the pedal's, and reported step by step.
    void expectReadPrefix(int first) const
    {
        const HxMidiDataList_t got = worker.receivedPresets();
        expectStoredFrom(first, got);
        EXPECT_EQ(record.lastPresets(), got);
        for (int i = 0; i < record.steps.size(); ++i) {
            // Steps count from 1: the entry at index 0 must report 1. A repeated or skipped step
            // breaks the sequence.
            EXPECT_EQ(record.steps[i].current, i + 1);
        }
        EXPECT_EQ(record.completions.size(), 1);
        EXPECT_FALSE(record.wrongContext);
    }

    // Reported acknowledged presets are the first of the list, in order, and
    // the pedal holds exactly them.
    void expectWritten(const HxMidiDataList_t& before, const HxMidiDataList_t& written) const
    {
        const int acked = record.steps.size();
        // Guards written[i] in the loop below. The assertion leaves only this method, so the
        // caller goes on with its own checks.
        ASSERT_LE(acked, written.size());
        for (int i = 0; i < acked; ++i) {
            EXPECT_EQ(record.steps[i].current, i + 1);
            // An acknowledgement has no opcode byte before the number, so its number starts at
            // byte 6, in a preset dump at byte 7. Preset 199 is 01 47 in both.
            EXPECT_EQ(record.steps[i].lastPreset.get14(6), written[i].get14(7))
                << "acknowledgement";
        }
        // A transfer that ends early may leave the pedal with a preset whose acknowledgement was
        // not accepted, so the store check is told whether the end was a completion. On an empty
        // list value(0) gives a default instead of reading past the end.
        expectStoreAfterWrite(before, written, acked, record.completions.value(0) == XferCompleted);
        EXPECT_EQ(record.completions.size(), 1);
        EXPECT_FALSE(record.wrongContext);
    }

    HxPresetXferWorker worker;
    XferRecord record;
};

using XferPedalTest = XferPortTest;

// Lost messages cost these plain transfers retries, never data.
TEST_F(XferPedalTest, ReadingAllPresetsOfAnOstrelGivesExactlyItsStore)
{
    XferRig rig;
    ASSERT_EQ(rig.start(3), QString());
    ASSERT_TRUE(rig.run(false, rig.readRequests(0, 300), HxPedalSimFaults()));
    EXPECT_EQ(rig.record.completions, QList<HxXferCompleteReason>{XferCompleted});
    // Stops here on a short read, before the step list is asked for its last entry, which must not
    // be done on an empty list.
    ASSERT_EQ(rig.worker.receivedPresets().size(), 300);
    EXPECT_EQ(rig.worker.receivedPresets(), rig.pedal->presets());
    rig.expectReadPrefix(0);
    EXPECT_EQ(rig.record.steps.last().total, 300);
}

TEST_F(XferPedalTest, ReadingAllPresetsOfADrevonGivesExactlyItsStore)
{
    XferRig rig;
    ASSERT_EQ(rig.start(1), QString());
    ASSERT_TRUE(rig.run(false, rig.readRequests(0, 200), HxPedalSimFaults()));
    EXPECT_EQ(rig.record.completions, QList<HxXferCompleteReason>{XferCompleted});
    EXPECT_EQ(rig.worker.receivedPresets(), rig.pedal->presets());
    rig.expectReadPrefix(0);
}

TEST_F(XferPedalTest, WritingAListChangesExactlyThosePresets)
{
    XferRig rig;
    ASSERT_EQ(rig.start(1), QString());
    const HxMidiDataList_t before = rig.pedal->presets();
    HxMidiDataList_t written;
    // Both ends of the 200 presets, two neighbouring pairs and one on its own: a write landing one
    // place off would show up in the store check.
    for (int n : {0, 1, 57, 58, 120, 199}) {
        written.append(rig.newPreset(n));
    }
    ASSERT_TRUE(rig.run(true, written, HxPedalSimFaults()));
    EXPECT_EQ(rig.record.completions, QList<HxXferCompleteReason>{XferCompleted});
    EXPECT_EQ(rig.record.steps.size(), written.size());
    rig.expectWritten(before, written);

    // Read back through the worker, the pedal gives what was written.
    HxMidiDataList_t requests;
    for (const HxMidiData& p : written) {
        requests.append(readRequest(rig.desc, p.get14(7)));
    }
    ASSERT_TRUE(rig.run(false, requests, HxPedalSimFaults()));
    EXPECT_EQ(rig.worker.receivedPresets(), written);
}

// One row of the fault table. The transfer covers presets first to first + count - 1, so 10 and 8
// mean presets 10 to 17.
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

// GoogleTest finds this through the namespace of FaultCase and prints the row's text; without it a
// failure would show the struct's raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.what;
}

// Lets a row name only the faults it changes, while the lateness of 550 ms is handed over for all
// rows alike.
HxPedalSimFaults faults(const std::function<void(HxPedalSimFaults&)>& set)
{
    return lateFaults(kLate, set);
}

using Pick = HxPedalFaultPick;

// Picks count from 1 and resends count too, which decides the last column. With reads refused from
// the fourth request on, requests 1 to 3 succeed; the fourth and its eight resends, 5 to 12, are
// refused, so the transfer fails with 3 done. Refusing just requests 1 to 8 leaves the ninth to
// succeed.
const FaultCase kFaultCases[] = {
    // Reads.
    {"read, no fault", 1, false, 10, 8, faults([](auto&) {}), XferCompleted, 8},
    {"read, third reply dropped", 1, false, 10, 8, faults([](auto& f) { f.drop = Pick::only(3); }),
     XferCompleted, 8},
    {"read, every third reply dropped", 1, false, 10, 8,
     faults([](auto& f) { f.drop = Pick::everyNth(3); }), XferCompleted, 8},
    {"read, replies delayed within the time-out", 1, false, 10, 8,
     faults([](auto& f) { f.replyDelayMs = 60; }), XferCompleted, 8},
    {"read, second reply late, after the time-out", 1, false, 10, 8,
     faults([](auto& f) { f.late = Pick::only(2); }), XferCompleted, 8},
    {"read, every reply late", 3, false, 200, 8, faults([](auto& f) { f.late = Pick::all(); }),
     XferCompleted, 8},
    {"read, every other reply late and the fifth dropped", 1, false, 10, 8, faults([](auto& f) {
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
    {"read, every request refused in the short form", 1, false, 10, 3, faults([](auto& f) {
         f.refuseRead = Pick::all();
         // The short refusal names no preset, so the worker ignores it and keeps waiting. Hence
         // the end is a time-out and not a failure, after nine sends of 400 ms each.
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
    {"read, all faults mixed over 60 presets", 3, false, 100, 60, faults([](auto& f) {
         // The periods are different primes, so the faults drift against each other instead of
         // striking together each time. Completion needs every preset to get through within its
         // eight retries.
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
    {"write, silent after two presets", 1, true, 3, 3, faults([](auto& f) { f.silentAfter = 2; }),
     XferTimedOut, 2},
    {"write, a notice before every acknowledgement", 2, true, 3, 3,
     faults([](auto& f) { f.noticeBefore = Pick::all(); }), XferCompleted, 3},
};

// WithParamInterface only adds the parameter to the existing fixture. TestWithParam would bring in
// a second ::testing::Test base.
class XferPedalFaultTest : public XferPedalTest, public ::testing::WithParamInterface<FaultCase>
{};

TEST_P(XferPedalFaultTest, EndsWithTheExactDataOrTheStatedReason)
{
    const FaultCase& c = GetParam();
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // A new rig for each attempt, so that the pedal's store, its fault counts and the worker
        // start afresh.
        XferRig rig;
        const QString failure = rig.start(c.product);
        // A rig that does not start uses up an attempt without failing the test.
        if (!failure.isEmpty()) {
            std::cerr << "attempt " << attempt << ": " << failure.toStdString() << "\n";
            continue;
        }
        const HxMidiDataList_t before = rig.pedal->presets();
        HxMidiDataList_t commands;
        for (int n = c.first; n < c.first + c.count; ++n) {
            commands.append(c.write ? rig.newPreset(n) : readRequest(rig.desc, n));
        }

        // Not retried: even when messages are lost, the worker's time-outs must bring the transfer
        // to an end.
        ASSERT_TRUE(rig.run(c.write, commands, c.faults)) << "no end of transfer";
        // The data checks come before the transport is looked at, because lost messages may change
        // how far a transfer gets but not what it delivers.
        if (c.write) {
            rig.expectWritten(before, commands);
        } else {
            EXPECT_EQ(rig.worker.receivedPresets().size(), rig.record.steps.size());
            rig.expectReadPrefix(c.first);
        }
        if (!rig.transportClean()) {
            std::cerr << "attempt " << attempt << ": the MIDI transport lost messages ("
                      << rig.requests << " sent, " << rig.pedal->receivedCount()
                      << " reached the pedal; " << rig.pedal->sentCount() << " answered, "
                      << rig.arrived.load() << " arrived)\n";
            continue;
        }
        // Judged only on a clean transport. If the pedal falls silent after four requests and one
        // answer is lost on the way, the repeated request uses up one of the four and only 3
        // presets are done.
        EXPECT_EQ(rig.record.completions, QList<HxXferCompleteReason>{c.reason});
        EXPECT_EQ(rig.record.steps.size(), c.done);
        return;
    }
    // An EXPECT that failed in an earlier attempt still makes the test fail; the skip shows only
    // when none did.
    GTEST_SKIP() << "no attempt without lost MIDI messages; the data checks held in each";
}

// GoogleTest accepts only letters, digits and underscores in a case name, and the names must
// differ. Each run of other characters becomes one underscore: "read, no fault" gives
// read_no_fault. Rows that differ only in punctuation would clash.
std::string caseName(const ::testing::TestParamInfo<FaultCase>& info)
{
    std::string name;
    for (const char* p = info.param.what; *p; ++p) {
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += *p;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    return name;
}

// Must stay below kFaultCases: that table is filled at start-up, in order of definition, and
// ValuesIn copies it here.
INSTANTIATE_TEST_SUITE_P(Faults, XferPedalFaultTest, ::testing::ValuesIn(kFaultCases), caseName);

} // namespace
