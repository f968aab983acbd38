// The state-machine form of the preset transfer against the stand-in pedal
// over real MIDI ports: it ends with the pedal's exact data or in its error
// or cancel state, never with shifted or substituted presets.

#include "cmn/qt/qcmn/presetio/HxState.h"
#include "cmn/qt/qcmn/presetio/HxXferMachine.h"
#include "cmn/qt/qcmn/presetio/HxXferProgress.h"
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
#include <QStateMachine>

#include <atomic>
#include <cctype>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Runs while the program's globals are initialised, before main(), so the call has been made by
// the time gtest starts its first test. The constant is there to carry the call.
const bool jackRegistered = registerJackTestEnvironment();

constexpr int kReplyTimeout = 400;
// 400 + 150 = 550, so a delayed reply arrives after the time-out of the request it answers. Keep
// it above kReplyTimeout, or the late cases would turn into ordinary, slow replies.
constexpr int kLate = kReplyTimeout + 150;
constexpr int kResendPause = 5;
// Milliseconds for one whole transfer. A machine that gets stuck makes run() return false instead
// of hanging the test program.
constexpr int kRunLimit = 60000;
constexpr int kAttempts = 3;

/// Records what the machine shows; cancels once cancelAfter steps were shown.
class ProgressRecord : public HxXferProgress
{
public:
    // The default cancelAfter of -1 means never. With 3, the answer is false at steps 0, 1 and 2
    // and true from 3 on. The count is the one inc(), setProgress() and reset() change, so it
    // follows what the window would show.
    bool cancled() override { return cancelAfter >= 0 && steps >= cancelAfter; }
    void setError(QString msg) override { errors << msg; }
    void inc() override { ++steps; }
    void setIoHealth(int badnessLvl) override { health = badnessLvl; }
    void setProgress(int v) override { steps = v; }
    void setMax(int max) override { maximum = max; }
    void reset() override { steps = 0; }
    void showProgressWindow() override { shown = true; }
    void hideProgressWindow() override { shown = false; }

    int steps = 0;
    int maximum = -1;
    int health = 0;
    int cancelAfter = -1;
    bool shown = false;
    QStringList errors;
};

enum class End
{
    Done,
    Error,
    Cancel,
};

const char* endName(End e)
{
    return e == End::Done ? "done" : e == End::Error ? "error" : "cancel";
}

/// The stand-in pedal's rig with a machine wired to its ports.
class MachineRig : public StandInPortRig
{
public:
    MachineRig()
    {
        // Queued with xfer as the receiver, so each reply is handled from the event loop of xfer's
        // thread and not inside the port's own signal. The direction is asked when the reply is
        // delivered, so one connection serves read and write runs alike.
        QObject::connect(
            &in, &HxMidiIn::dataIn, &xfer,
            [this](HxMidiData md) {
                if (xfer.isWriteMachine()) {
                    xfer.replySlotForDataOut(md);
                } else {
                    xfer.replySlotForDataIn(md);
                }
            },
            Qt::QueuedConnection);
        QObject::connect(&xfer, &HxXferMachine::xferComplete, &xfer, [this] { ++completions; });
    }

    QString start(int product) { return StandInPortRig::start(product, "machine"); }

    /// Runs one transfer on a fresh state machine; false when it did not end.
    bool run(bool write, const HxMidiDataList_t& commands, const HxPedalSimFaults& faults)
    {
        // The pedal is used at once, so the tests call start() and check its result before the
        // first run().
        pedal->setFaults(faults);
        // A rig may run several transfers. Without this, ended() could take the completion of an
        // earlier run for that of the new one.
        completions = 0;
        // Replacing the machine deletes the former one together with the end states it owned. The
        // three raw pointers are therefore renewed directly below, before anything can read them.
        machine = std::make_unique<QStateMachine>();
        done = new HxState(QStringLiteral("done"));
        error = new HxState(QStringLiteral("error"));
        cancel = new HxState(QStringLiteral("cancel"));
        for (HxState* s : {done, error, cancel}) {
            machine->addState(s);
        }
        // The end states must already belong to the machine here, as the transfer's own states are
        // set up to lead to them. The state returned is where the machine starts.
        HxState* sendNext = xfer.setupStateMachine(machine.get(), &out, done, error, cancel);
        machine->setInitialState(sendNext);
        xfer.reset(write);
        for (const HxMidiData& md : commands) {
            xfer.append(md);
        }
        xfer.setProgressDialog(&progress);
        xfer.go(desc);
        xfer.setTimeout(kReplyTimeout);
        xfer.setResendPause(kResendPause);
        machine->start();
        QDeadlineTimer deadline(kRunLimit);
        // Queued replies, timers and state transitions are delivered by the event loop, so the
        // wait has to process events. A plain sleep would keep the transfer from moving.
        while (!ended() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        drain();
        // Asked again after drain(), so the result describes the machine as it stands then. It is
        // false when the time limit ran out first.
        return ended();
    }

    // Needs both the completion signal and an active end state. Either may come before the other,
    // and stopping at the first would let a test look at a half-finished end.
    bool ended() const
    {
        const auto states = machine->configuration();
        return completions > 0 &&
               (states.contains(done) || states.contains(error) || states.contains(cancel));
    }

    // Cancel is what remains when neither done nor error is active, so the answer means something
    // only after run() has returned true.
    End end() const
    {
        const auto states = machine->configuration();
        return states.contains(done)    ? End::Done
               : states.contains(error) ? End::Error
                                        : End::Cancel;
    }

    // Presets read are the pedal's, in order, from first on.
    void expectReadPrefix(int first) const
    {
        const HxMidiDataList_t got = xfer.receivedPresets();
        expectStoredFrom(first, got);
        // One step per preset received: a repeated request or a discarded reply must not move the
        // progress.
        EXPECT_EQ(progress.steps, got.size());
        EXPECT_EQ(completions, 1);
    }

    // Presets reported written are the first of the list, and the pedal holds
    // exactly them.
    void expectWritten(const HxMidiDataList_t& before, const HxMidiDataList_t& written) const
    {
        const HxMidiDataList_t acked = xfer.writtenPresets();
        // A failed ASSERT leaves this helper only, not the test that called it. It stops here
        // because a longer report than the list would make the comparisons below meaningless.
        ASSERT_LE(acked.size(), written.size());
        EXPECT_EQ(acked, written.mid(0, acked.size()));
        expectStoreAfterWrite(before, written, acked.size(), end() == End::Done);
        EXPECT_EQ(completions, 1);
    }

    ProgressRecord progress;
    HxXferMachine xfer;
    // Declared after progress and xfer, so it is destroyed before them and its states never
    // outlive the objects they work with.
    std::unique_ptr<QStateMachine> machine;
    // The end states belong to the machine, which took them over in addState(). These pointers are
    // valid until the next run() replaces it.
    HxState* done = nullptr;
    HxState* error = nullptr;
    HxState* cancel = nullptr;
    int completions = 0;
};

using XferMachineTest = XferPortTest;

TEST_F(XferMachineTest, ReadsAllPresetsOfAnOstrelExactly)
{
    MachineRig rig;
    ASSERT_EQ(rig.start(3), QString());
    HxMidiDataList_t requests;
    for (int n = 0; n < 300; ++n) {
        requests.append(readRequest(rig.desc, n));
    }
    QStringList log;
    // The log is a pointer to a local list, so it must be taken out again before the list goes.
    // That happens before the first ASSERT after the run, which could leave the test early.
    HxState::installStateLog(&log);
    const bool ended = rig.run(false, requests, HxPedalSimFaults());
    HxState::installStateLog(nullptr);
    ASSERT_TRUE(ended);
    EXPECT_EQ(rig.end(), End::Done)
        << rig.progress.errors.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(rig.xfer.receivedPresets(), rig.pedal->presets());
    EXPECT_EQ(rig.progress.maximum, 300);
    EXPECT_FALSE(rig.progress.shown);
    EXPECT_FALSE(rig.xfer.hadErrorOrCancled());
    // One entry for each of the 300 requests and one more that finds nothing left to send and
    // leads to done.
    EXPECT_EQ(log.count(QStringLiteral(" Enter: sendNext")), 301);
    EXPECT_EQ(log.last(), QStringLiteral(" Enter: done"));
}

TEST_F(XferMachineTest, WritesAListAndReadsItBack)
{
    MachineRig rig;
    ASSERT_EQ(rig.start(1), QString());
    const HxMidiDataList_t before = rig.pedal->presets();
    HxMidiDataList_t written;
    // Neighbouring and widely spaced numbers, so a write that ignored the number and simply filled
    // the store in order would show.
    for (int n : {0, 1, 57, 120, 199}) {
        written.append(rig.newPreset(n));
    }
    ASSERT_TRUE(rig.run(true, written, HxPedalSimFaults()));
    EXPECT_EQ(rig.end(), End::Done);
    rig.expectWritten(before, written);
    EXPECT_EQ(rig.xfer.writtenPresets(), written);

    HxMidiDataList_t requests;
    for (const HxMidiData& p : written) {
        // The preset number is taken from the preset's own data, a 14-bit value at offset 7, so
        // the read asks for exactly the places that were written.
        requests.append(readRequest(rig.desc, p.get14(7)));
    }
    ASSERT_TRUE(rig.run(false, requests, HxPedalSimFaults()));
    EXPECT_EQ(rig.xfer.receivedPresets(), written);
}

TEST_F(XferMachineTest, CancelFromTheProgressWindowEndsInTheCancelState)
{
    MachineRig rig;
    ASSERT_EQ(rig.start(2), QString());
    HxMidiDataList_t requests;
    for (int n = 0; n < 10; ++n) {
        requests.append(readRequest(rig.desc, n));
    }
    // After three presets the window reports a cancel, so three of the ten requests are answered
    // and the rest are given up. The check below also demands that these are presets 0 to 2.
    rig.progress.cancelAfter = 3;
    ASSERT_TRUE(rig.run(false, requests, HxPedalSimFaults()));
    EXPECT_EQ(rig.end(), End::Cancel);
    EXPECT_TRUE(rig.xfer.hadErrorOrCancled());
    EXPECT_EQ(rig.xfer.receivedPresets().size(), 3);
    rig.expectReadPrefix(0);
}

// One row of the fault table: a transfer of count presets from number first on, the faults the
// pedal plays, and the expected end.
struct MachineCase
{
    // Serves as the printed value and, through caseName(), as the test's name, so it must stay
    // unique after punctuation is replaced.
    const char* what;
    int product;
    bool write;
    int first;
    int count;
    HxPedalSimFaults faults;
    End end;
    // Presets expected as received or written by the end, which on an error is the number finished
    // before it.
    int done;
    // An error text that must be among those shown, or null where none is checked.
    const char* shown;
};

// gtest finds this by argument lookup and prints the description. Without it a failure would show
// the raw bytes of the struct.
void PrintTo(const MachineCase& c, std::ostream* os)
{
    *os << c.what;
}

HxPedalSimFaults faults(const std::function<void(HxPedalSimFaults&)>& set)
{
    return lateFaults(kLate, set);
}

using Pick = HxPedalFaultPick;

// Picks count from 1: refusing read request 4 leaves 3 presets and an error. The write rows mark
// the retry limit: a preset refused four times still gets through on the fifth send, while five
// refusals end in the error state with nothing written.
const MachineCase kCases[] = {
    {"read, third reply dropped", 1, false, 10, 6, faults([](auto& f) { f.drop = Pick::only(3); }),
     End::Done, 6, nullptr},
    {"read, second reply late, after the time-out", 1, false, 10, 6,
     faults([](auto& f) { f.late = Pick::only(2); }), End::Done, 6, nullptr},
    {"read, every reply late", 3, false, 200, 5, faults([](auto& f) { f.late = Pick::all(); }),
     End::Done, 5, nullptr},
    {"read, third reply for the preset before", 1, false, 10, 6,
     faults([](auto& f) { f.wrongNumber = Pick::only(3); }), End::Done, 6, nullptr},
    {"read, a notice before every reply", 2, false, 10, 6,
     faults([](auto& f) { f.noticeBefore = Pick::all(); }), End::Done, 6, nullptr},
    {"read, fourth request refused", 1, false, 10, 6,
     faults([](auto& f) { f.refuseRead = Pick::only(4); }), End::Error, 3,
     "Device Rejected Command"},
    {"read, second checksum corrupt", 1, false, 10, 6,
     faults([](auto& f) { f.corruptChecksum = Pick::only(2); }), End::Error, 1,
     "The preset data received is corrupt, checksum Error."},
    {"read, every request refused in the short form", 1, false, 10, 2, faults([](auto& f) {
         // A refusal in the short form is expected to end like silence, with the communication
         // error and not with the rejection text of the row for the fourth request.
         f.refuseRead = Pick::all();
         f.shortReadRefusal = true;
     }),
     End::Error, 0, "Unable to communicate with the device."},
    {"read, every reply for the preset before", 1, false, 10, 2,
     faults([](auto& f) { f.wrongNumber = Pick::all(); }), End::Error, 0,
     "Unable to communicate with the device."},
    {"read, silent after four requests", 1, false, 10, 6,
     faults([](auto& f) { f.silentAfter = 4; }), End::Error, 4,
     "Unable to communicate with the device."},
    {"read, drops, late replies, notices and wrong numbers over 30 presets", 3, false, 100, 30,
     faults([](auto& f) {
         // The periods 11, 13 and 7 share no factor, so the reply faults are spread over the run
         // instead of falling on the same counts again and again.
         f.drop = Pick::everyNth(11);
         f.late = Pick::everyNth(13);
         f.noticeBefore = Pick::everyNth(3);
         f.wrongNumber = Pick::everyNth(7);
     }),
     End::Done, 30, nullptr},

    {"write, second acknowledgement dropped", 2, true, 3, 3,
     faults([](auto& f) { f.drop = Pick::only(2); }), End::Done, 3, nullptr},
    {"write, first acknowledgement late, after the time-out", 2, true, 3, 3,
     faults([](auto& f) { f.late = Pick::only(1); }), End::Done, 3, nullptr},
    {"write, second preset refused", 2, true, 3, 3,
     faults([](auto& f) { f.refuseWrite = Pick::only(2); }), End::Done, 3, nullptr},
    {"write, first preset refused four times", 2, true, 3, 2,
     faults([](auto& f) { f.refuseWrite = Pick::range(1, 4); }), End::Done, 2, nullptr},
    {"write, first preset refused five times", 3, true, 3, 2,
     faults([](auto& f) { f.refuseWrite = Pick::range(1, 5); }), End::Error, 0,
     "Device Rejected Write Command"},
    {"write, second acknowledgement for the preset before", 2, true, 3, 3,
     faults([](auto& f) { f.wrongNumber = Pick::only(2); }), End::Done, 3, nullptr},
    {"write, silent after two presets", 1, true, 3, 3, faults([](auto& f) { f.silentAfter = 2; }),
     End::Error, 2, "Unable to communicate with the device."},
    {"write, a notice before every acknowledgement", 2, true, 3, 3,
     faults([](auto& f) { f.noticeBefore = Pick::all(); }), End::Done, 3, nullptr},
};

class XferMachineFaultTest : public XferMachineTest,
                             public ::testing::WithParamInterface<MachineCase>
{};

// Tries up to kAttempts times on a fresh rig. The data checks apply to every transfer, even when
// the ports lost messages, since a loss may stop a transfer but must not falsify presets. The
// exact end state and count are compared only after a run with a clean transport, and the first
// such run decides.
TEST_P(XferMachineFaultTest, EndsWithTheExactDataOrInTheErrorState)
{
    const MachineCase& c = GetParam();
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        MachineRig rig;
        const QString failure = rig.start(c.product);
        // A rig that does not come up costs one attempt but is no failure of the machine.
        if (!failure.isEmpty()) {
            std::cerr << "attempt " << attempt << ": " << failure.toStdString() << "\n";
            continue;
        }
        const HxMidiDataList_t before = rig.pedal->presets();
        HxMidiDataList_t commands;
        for (int n = c.first; n < c.first + c.count; ++n) {
            commands.append(c.write ? rig.newPreset(n) : readRequest(rig.desc, n));
        }
        ASSERT_TRUE(rig.run(c.write, commands, c.faults)) << "no end of transfer";
        if (c.write) {
            rig.expectWritten(before, commands);
        } else {
            rig.expectReadPrefix(c.first);
        }
        // A lost message acts like one more fault, so the end expected for this case no longer has
        // to be reached.
        if (!rig.transportClean()) {
            std::cerr << "attempt " << attempt << ": the MIDI transport lost messages\n";
            continue;
        }
        EXPECT_EQ(rig.end(), c.end) << endName(rig.end());
        EXPECT_EQ(rig.xfer.hadErrorOrCancled(), c.end != End::Done);
        EXPECT_EQ(c.write ? rig.xfer.writtenPresets().size() : rig.xfer.receivedPresets().size(),
                  c.done);
        if (c.shown) {
            EXPECT_TRUE(rig.progress.errors.contains(QLatin1String(c.shown)))
                << rig.progress.errors.join(QStringLiteral(" | ")).toStdString();
        }
        return;
    }
    GTEST_SKIP() << "no attempt without lost MIDI messages; the data checks held in each";
}

// Test names may hold only letters, digits and underscores, so each run of other characters
// becomes one underscore: "read, third reply dropped" gives read_third_reply_dropped. The comma
// adds the underscore and the space after it finds one already there.
std::string caseName(const ::testing::TestParamInfo<MachineCase>& info)
{
    std::string name;
    for (const char* p = info.param.what; *p; ++p) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can have.
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += *p;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, XferMachineFaultTest, ::testing::ValuesIn(kCases), caseName);

} // namespace
