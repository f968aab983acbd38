// The transfer worker fed by hand: its requests go out on a real MIDI port to
// a JACK client, and the test plays the pedal by calling the reply slots with
// messages a real pedal or cable can produce but the stand-in pedal cannot be
// told to (bad data-byte counts, look-alike acknowledgements, echoes).

#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
#include "midilib/HxMidiOut.h"
#include "tests/cmn/qt/qcmn/presetio/XferTestSupport.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackTestServer.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <thread>

namespace {

// Plays the pedal by hand to pin down how the transfer worker treats each reply, time-out and
// cancel. The fixture opens an output port to a JACK listener, notes every message start the
// worker sends, and gives each test or case a new worker and record. A test appends commands,
// calls go, then calls a reply slot directly and at once checks what was sent, reported and
// stored. This works without an event loop because the resend pause is 0 and the time-out long,
// except in the tests that set them otherwise and wait for the end.
const bool jackRegistered = registerJackTestEnvironment();

// Long enough that no time-out fires during a hand-fed test, so each resend counted there comes
// from a message the test passed in.
constexpr int kLongTimeout = 20000;

HxMidiData bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list) {
        b.append(static_cast<char>(v));
    }
    return HxMidiData(b);
}

// Gives F0, the five header bytes, then the tail, so the tail starts at byte 6. That is the
// opcode's place in read replies and the place of the number's high byte in write answers.
HxMidiData withHeader(const HxPresetDescription& desc, std::initializer_list<int> tail)
{
    QByteArray b(1, static_cast<char>(0xF0));
    b += desc.deviceHeader.bytes();
    b += bytes(tail).bytes();
    return HxMidiData(b);
}

// A distinct, valid preset dump: the factory default with its own name.
HxMidiData presetFor(const HxPresetDescription& desc, int number)
{
    // Number and name both differ from preset to preset, so a mix-up shows in the data and not
    // only in the number.
    const HxMidiData p = desc.withPresetNumber(desc.defaultPreset(), number);
    return desc.renamePreset(p, QStringLiteral("XFER %1").arg(number));
}

// The pedal's compact read reply, built here byte by byte: the dump's first
// nine bytes with opcode 67, six bytes holding the data-byte count at 11 and
// 12, the 83 data bytes, then the dump's last 20 bytes.
HxMidiData compactReply(const HxMidiData& preset, int declaredCount = 83)
{
    // The sizes are 9 + 6 + 83 + 20 = 118 bytes. Bytes 92 to 629 of the dump are left out, so the
    // worker has to supply them to get the 650 bytes back.
    QByteArray r = preset.mid(0, 9);
    r[6] = 0x67;
    r += QByteArray(6, '\0');
    // Two 7-bit halves, high one first: 83 becomes 00 53, 200 becomes 01 48 and 0x3FFF becomes 7F
    // 7F. Only the declared count changes; 83 data bytes follow in any case.
    r[11] = static_cast<char>((declaredCount >> 7) & 0x7F);
    r[12] = static_cast<char>(declaredCount & 0x7F);
    r += preset.mid(9, 83);
    r += preset.mid(630);
    return HxMidiData(r);
}

HxMidiData withBadChecksum(HxMidiData md)
{
    // The checksum stands just before the closing F7. Flipping its lowest bit makes it wrong for
    // certain and keeps it a valid 7-bit data byte.
    md[md.size() - 2] ^= 0x01;
    return md;
}

class XferWorkerTest : public XferPortTest
{
protected:
    void SetUp() override
    {
        XferPortTest::SetUp();
        // A skip in the base SetUp returns only from that method, so without this check the ports
        // would be opened all the same.
        if (IsSkipped()) {
            return;
        }
        peer = std::make_unique<JackMidiPeer>(QStringLiteral("xfer-listener"));
        ASSERT_TRUE(peer->isOpen());
        sink = peer->addSink(QStringLiteral("requests"));
        ASSERT_FALSE(sink.isEmpty());
        ASSERT_TRUE(out.init()) << out.errorText().toStdString();
        const int index = findPort(out, sink);
        ASSERT_GE(index, 0) << out.portNames().join(", ").toStdString();
        ASSERT_TRUE(out.open(index)) << out.errorText().toStdString();
        // Sender and receiver are the same object, so a message sent from the test's thread is
        // noted before the worker's call returns. The tests rely on this when they check sent
        // straight after a reply.
        QObject::connect(&out, &HxMidiOut::dataOutMonitor, &out, [this](HxMidiData md) {
            // Of a message sent in pieces only the first begins with F0; the later pieces are left
            // out. The empty check has to come before at(0).
            if (!md.isEmpty() && md.at(0) == 0xF0) {
                sent.append(md);
            }
        });
        newWorker(false);
    }

    void newWorker(bool write, int timeoutMs = kLongTimeout)
    {
        worker = std::make_unique<HxPresetXferWorker>();
        // The record is replaced after the old worker is gone and before the new one is attached;
        // attaching earlier would tie the worker to a record about to be overwritten.
        record = XferRecord();
        record.attach(*worker);
        worker->setContext(fakeContext());
        worker->setReplyTimeout(timeoutMs);
        // With no pause the resend goes out inside the reply slot, so it can be counted at once.
        worker->setResendPause(0);
        worker->reset(write);
        sent.clear();
    }

    void startRead(std::initializer_list<int> numbers)
    {
        for (int n : numbers) {
            worker->append(readRequest(drevon, n));
        }
        // Sends only the first request; each later one waits until the one before is answered.
        worker->go(drevon, &out);
    }

    const HxPresetDescription drevon{1, 0x12};
    // Differs from drevon in the product alone, which is enough to give its messages a header the
    // worker must not accept.
    const HxPresetDescription kelvane{2, 0x12};
    std::unique_ptr<JackMidiPeer> peer;
    QString sink;
    // Declared before the worker and so destroyed after it, since go hands the worker this port's
    // address.
    HxMidiOut out;
    std::unique_ptr<HxPresetXferWorker> worker;
    XferRecord record;
    // Beginnings of messages sent, so a throttled preset counts once.
    HxMidiDataList_t sent;
};

TEST_F(XferWorkerTest, CompactReadReplyBecomesTheWholePresetDump)
{
    const HxMidiData preset = presetFor(drevon, 5);
    const HxMidiData reply = compactReply(preset);
    ASSERT_EQ(reply.size(), 118);

    startRead({5});
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first(), readRequest(drevon, 5));
    // sent shows what was handed to the port; the listener shows that the same bytes came through
    // JACK.
    ASSERT_TRUE(peer->waitForEvents(sink, 1, 5000));
    EXPECT_EQ(peer->events(sink).first(), readRequest(drevon, 5).bytes());

    worker->replySlotForDataIn(reply);
    ASSERT_EQ(record.completions, QList<HxXferCompleteReason>{XferCompleted});
    ASSERT_EQ(record.steps.size(), 1);
    EXPECT_EQ(record.steps[0].current, 1);
    EXPECT_EQ(record.steps[0].total, 1);
    const HxMidiData expanded = record.steps[0].lastPreset;
    EXPECT_EQ(expanded.size(), 650);
    // The compact form's opcode 67 must turn back into the dump's 62. The comparison with preset
    // below then covers the bytes the reply did not carry.
    EXPECT_EQ(expanded.at(6), 0x62);
    EXPECT_EQ(expanded.get14(7), 5);
    EXPECT_EQ(expanded, preset);
    EXPECT_EQ(worker->receivedPresets(), HxMidiDataList_t{preset});
    EXPECT_FALSE(record.wrongContext);
}

// What one message does to the read of preset 5 in flight: ignored messages
// leave the request waiting (no resend, no retry spent); bad answers send it
// again. Either way the right reply that follows is taken, and only it.
TEST_F(XferWorkerTest, ReadTakesOnlyTheReplyForThePresetRequested)
{
    struct Case
    {
        const char* what;
        std::function<HxMidiData()> message;
        bool resends;
    };
    const HxMidiData good = presetFor(drevon, 5);
    // The messages that cause a resend all carry drevon's header, opcode 67 and number 5, so they
    // answer this request but are unusable. The others before them do not answer it: the number is
    // 4 or 200, the header is kelvane's, or there is no number at all.
    const Case cases[] = {
        {"the request's own echo", [&] { return readRequest(drevon, 5); }, false},
        {"short refusal, header 47 F7",
         [&] {
             return withHeader(drevon, {0x47, 0xF7});
         },
         false},
        {"late reply for the preset before", [&] { return compactReply(presetFor(drevon, 4)); },
         false},
        {"refusal of the request before",
         [&] {
             return withHeader(drevon, {0x67, 0x00, 0x04, 0x47, 0xF7});
         },
         false},
        {"edit buffer (number = preset count)",
         [&] { return compactReply(presetFor(drevon, drevon.presetCount)); }, false},
        {"another product's reply for preset 5",
         [&] { return compactReply(presetFor(kelvane, 5)); }, false},
        {"a notice",
         [&] {
             return withHeader(drevon, {0x61, 0x01, 0xF7});
         },
         false},
        {"refusal of this request",
         [&] {
             return withHeader(drevon, {0x67, 0x00, 0x05, 0x47, 0xF7});
         },
         true},
        {"wrong checksum", [&] { return withBadChecksum(compactReply(good)); }, true},
        {"data-byte count past the end", [&] { return compactReply(good, 200); }, true},
        {"data-byte count far past the end", [&] { return compactReply(good, 0x3FFF); }, true},
        {"data-byte count one short", [&] { return compactReply(good, 82); }, true},
        {"data-byte count one more", [&] { return compactReply(good, 84); }, true},
        {"no end of exclusive", [&] { return HxMidiData(compactReply(good).mid(0, 117)); }, true},
        {"reply too short for a data-byte count",
         [&] {
             // Eleven bytes in all, so bytes 11 and 12 with the count do not exist. The number 5
             // is there, which makes it a bad answer and not a stray one.
             return withHeader(drevon, {0x67, 0x00, 0x05, 0x00, 0xF7});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newWorker(false);
        startRead({5});
        ASSERT_EQ(sent.size(), 1);

        worker->replySlotForDataIn(c.message());
        EXPECT_EQ(sent.size(), c.resends ? 2 : 1);
        EXPECT_TRUE(record.completions.isEmpty());
        EXPECT_TRUE(worker->receivedPresets().isEmpty());
        // A resend must repeat the same request; moving on to another preset would leave a gap in
        // the list.
        for (const HxMidiData& s : sent) {
            EXPECT_EQ(s, readRequest(drevon, 5));
        }

        worker->replySlotForDataIn(compactReply(good));
        EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{XferCompleted});
        EXPECT_EQ(worker->receivedPresets(), HxMidiDataList_t{good});
    }
}

TEST_F(XferWorkerTest, ReplyDeclaringMoreDataThanItHoldsIsRetriedUntilTheReadFails)
{
    startRead({7});
    const HxMidiData bad = compactReply(presetFor(drevon, 7), 0x3FFF);
    // The first eight bad replies each use a retry, and the ninth finds none left and ends the
    // read. That makes 9 sends: the request and eight resends.
    for (int i = 0; i < 9; ++i) {
        worker->replySlotForDataIn(bad);
    }
    EXPECT_EQ(sent.size(), 9);
    EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{XferFailed});
    EXPECT_TRUE(worker->receivedPresets().isEmpty());
    EXPECT_EQ(out.splitSize(), 0) << "read errors only pause";
}

// Eight retries in all: a late duplicate of the previous reply spends none.
TEST_F(XferWorkerTest, LateReplyForAnEarlierPresetCostsNoRetry)
{
    const HxMidiData p5 = presetFor(drevon, 5);
    const HxMidiData p6 = presetFor(drevon, 6);
    startRead({5, 6});
    worker->replySlotForDataIn(compactReply(p5));
    ASSERT_EQ(sent.size(), 2);

    const HxMidiData corrupt = withBadChecksum(compactReply(p6));
    // Each round gives a late reply for preset 5, which must cost nothing, and a corrupt one for
    // preset 6, which costs a retry. After eight rounds the retries are just used up, and sent
    // stands at 2 + 8 = 10.
    for (int i = 0; i < 8; ++i) {
        worker->replySlotForDataIn(compactReply(p5));
        worker->replySlotForDataIn(corrupt);
    }
    EXPECT_TRUE(record.completions.isEmpty()) << "the late replies cost retries";
    EXPECT_EQ(sent.size(), 10);

    // With no retry left, a late reply that counted as an error would end the transfer here.
    worker->replySlotForDataIn(compactReply(p5));
    worker->replySlotForDataIn(compactReply(p6));
    EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{XferCompleted});
    EXPECT_EQ(worker->receivedPresets(), (HxMidiDataList_t{p5, p6}));
    ASSERT_EQ(record.steps.size(), 2);
    EXPECT_EQ(record.steps[1].current, 2);
}

TEST_F(XferWorkerTest, SilenceIsResentEightTimesWithThrottlingThenTimesOut)
{
    newWorker(false, 20);
    startRead({3});
    ASSERT_TRUE(record.waitForCompletion(10000));
    EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{XferTimedOut});
    // The first request and eight resends; the ninth time-out ends the transfer.
    EXPECT_EQ(sent.size(), 9);
    // Time-outs throttle the port, whereas unusable read replies leave the split size at 0.
    EXPECT_EQ(out.splitSize(), HxMidiOut::throttleSize());
    EXPECT_EQ(out.splitDelay(), HxMidiOut::throttleDelay());
    ASSERT_TRUE(peer->waitForEvents(sink, 9, 5000));
    for (const QByteArray& e : peer->events(sink)) {
        EXPECT_EQ(e, readRequest(drevon, 3).bytes());
    }
}

TEST_F(XferWorkerTest, WriteIsAcknowledgedOnlyByTheAnswerForThePresetSent)
{
    struct Case
    {
        const char* what;
        HxMidiData message;
    };
    const HxMidiData preset = presetFor(drevon, 5);
    const HxMidiData ack = withHeader(drevon, {0x00, 0x05, 0x45, 0xF7});
    // Acknowledgements are matched at a fixed place, with the number at bytes 6 and 7 and 45 at
    // byte 8. The notice fits that pattern, but its 61 01 reads as number 12417. The long message
    // holds the right bytes too late, from byte 12 on.
    const Case ignored[] = {
        {"the preset's own echo", preset},
        {"acknowledgement for the preset before", withHeader(drevon, {0x00, 0x04, 0x45, 0xF7})},
        {"refusal for the preset before", withHeader(drevon, {0x00, 0x04, 0x46, 0xF7})},
        {"a notice that matches the acknowledgement pattern",
         withHeader(drevon, {0x61, 0x01, 0x45, 0xF7})},
        {"another product's acknowledgement", withHeader(kelvane, {0x00, 0x05, 0x45, 0xF7})},
        {"a message ending in an acknowledgement's bytes",
         withHeader(drevon, {0x36, 0x00, 0x01, 0x55, 0x12, 0x01, 0x00, 0x05, 0x45, 0xF7})},
        {"a read reply", compactReply(preset)},
    };
    for (const Case& c : ignored) {
        SCOPED_TRACE(c.what);
        newWorker(true);
        worker->append(preset);
        worker->go(drevon, &out);
        ASSERT_EQ(sent.size(), 1);

        worker->replySlotForDataOut(c.message);
        EXPECT_TRUE(record.steps.isEmpty());
        EXPECT_TRUE(record.completions.isEmpty());
        EXPECT_EQ(sent.size(), 1);

        worker->replySlotForDataOut(ack);
        EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{XferCompleted});
        ASSERT_EQ(record.steps.size(), 1);
        EXPECT_EQ(record.steps[0].lastPreset, ack);
    }
    // Ignored messages must not count as refusals, which would have throttled the port.
    EXPECT_EQ(out.splitSize(), 0);
}

TEST_F(XferWorkerTest, WriteRefusalsThrottleTheOutputAndCountDown)
{
    LogCapture log(LogCapture::HxlibOn);
    const HxMidiData preset = presetFor(drevon, 9);
    newWorker(true);
    worker->append(preset);
    worker->go(drevon, &out);
    EXPECT_EQ(out.splitSize(), 0);

    const HxMidiData nak = withHeader(drevon, {0x00, 0x09, 0x46, 0xF7});
    // The first refusal throttles the port, so the two resends go out in pieces while the first
    // send was whole.
    worker->replySlotForDataOut(nak);
    EXPECT_EQ(out.splitSize(), HxMidiOut::throttleSize());
    worker->replySlotForDataOut(nak);
    worker->replySlotForDataOut(withHeader(drevon, {0x00, 0x09, 0x45, 0xF7}));

    EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{XferCompleted});
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], preset);
    // The monitor saw every piece, but only the one beginning with F0 was kept, so each resend
    // shows as the preset's first 32 bytes.
    EXPECT_EQ(sent[1].bytes(), preset.mid(0, 32)) << "resent in 32-byte pieces";
    EXPECT_EQ(sent[2].bytes(), preset.mid(0, 32));
    // The count is logged after it has gone down from 8, so two refusals give 7 and 6.
    EXPECT_EQ(log.textsStartingWith(QStringLiteral("NAK - retry count at ")),
              (QStringList{QStringLiteral("NAK - retry count at 7"),
                           QStringLiteral("NAK - retry count at 6")}));
    // One line for two refusals: a port already throttled is not throttled again.
    EXPECT_EQ(log.textsStartingWith(QStringLiteral("Throttling back")).size(), 1);
    EXPECT_TRUE(log.texts().contains(QStringLiteral("Success after 2 retries")));
}

// The pause before a resend runs on the worker's timer: the thread, shared
// with every other pedal's transfers, goes on at once. A reply during the
// pause counts for the resend; a cancel during it ends the transfer at its end.
TEST_F(XferWorkerTest, ThePauseBeforeAResendLeavesTheThreadFree)
{
    const HxMidiData preset = presetFor(drevon, 9);
    const HxMidiData nak = withHeader(drevon, {0x00, 0x09, 0x46, 0xF7});
    const HxMidiData ack = withHeader(drevon, {0x00, 0x09, 0x45, 0xF7});
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "acknowledged");
        newWorker(true);
        // Overrides the 0 set by newWorker, so that there is a pause in which to act.
        worker->setResendPause(300);
        worker->append(preset);
        worker->go(drevon, &out);
        ASSERT_EQ(sent.size(), 1);

        QElapsedTimer clock;
        clock.start();
        worker->replySlotForDataOut(nak);
        // Half the pause: a slot that slept through the 300 ms would go well past it.
        EXPECT_LT(clock.elapsed(), 150) << "the thread slept";
        EXPECT_EQ(sent.size(), 1);
        if (cancelled) {
            worker->cancel();
        } else {
            worker->replySlotForDataOut(ack);
        }
        // Neither the acknowledgement nor the cancel may end the transfer during the pause; that
        // happens when the timer runs out.
        EXPECT_TRUE(record.completions.isEmpty());
        ASSERT_TRUE(record.waitForCompletion(5000));
        // Only after the pause; a coarse timer may end a little early.
        EXPECT_GE(clock.elapsed(), 250);
        EXPECT_EQ(record.completions,
                  QList<HxXferCompleteReason>{cancelled ? XferCancelled : XferCompleted});
        // After the pause the acknowledged preset is still sent a second time, while a cancelled
        // transfer sends nothing more.
        EXPECT_EQ(sent.size(), cancelled ? 1 : 2);
        EXPECT_EQ(record.steps.size(), cancelled ? 0 : 1);
    }
}

TEST_F(XferWorkerTest, CancelEndsTheTransferOnceAtTheNextEvent)
{
    startRead({1, 2, 3});
    // Cancel is called from another thread, as it only leaves a mark for the worker to find.
    // Joining first makes sure the mark is there before the reply arrives.
    std::thread other([this] { worker->cancel(); });
    other.join();
    worker->replySlotForDataIn(compactReply(presetFor(drevon, 1)));
    EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{XferCancelled});
    // The reply that brings the cancel to light is a good one, yet it is not reported as a step.
    EXPECT_TRUE(record.steps.isEmpty());

    // Now no reply comes at all: the 20 ms time-out is the event at which the cancel takes effect.
    newWorker(false, 20);
    startRead({1, 2, 3});
    worker->cancel();
    ASSERT_TRUE(record.waitForCompletion(5000));
    EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{XferCancelled});

    // Nothing after the end: no resend, no second completion.
    worker->replySlotForDataIn(compactReply(presetFor(drevon, 1)));
    // Called by hand to stand for a timer event that was already on its way when the transfer
    // ended.
    worker->xferTimeout();
    EXPECT_EQ(record.completions.size(), 1);
    EXPECT_EQ(sent.size(), 1);

    // go clears the flag.
    worker->reset(false);
    startRead({2});
    worker->replySlotForDataIn(compactReply(presetFor(drevon, 2)));
    // The record was not renewed, so the cancelled end is still its first entry and the new one is
    // the last.
    EXPECT_EQ(record.completions.last(), XferCompleted);
}

TEST_F(XferWorkerTest, NothingHappensAfterTheTransferEnded)
{
    const HxMidiData p4 = presetFor(drevon, 4);
    startRead({4});
    worker->replySlotForDataIn(compactReply(p4));
    ASSERT_EQ(record.completions, QList<HxXferCompleteReason>{XferCompleted});

    // A late duplicate of the last reply, after the end.
    worker->replySlotForDataIn(compactReply(p4));
    // A cancel after the end must not turn the next reply or time-out into a second completion.
    worker->cancel();
    worker->replySlotForDataIn(compactReply(p4));
    worker->xferTimeout();
    EXPECT_EQ(record.completions.size(), 1);
    EXPECT_EQ(record.steps.size(), 1);
    EXPECT_EQ(worker->receivedPresets(), HxMidiDataList_t{p4});
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(XferWorkerTest, GoWithoutCommandsContextOrOutput)
{
    LogCapture log(LogCapture::HxlibOn);
    // An empty list is only logged; the check further down that no completion was recorded covers
    // this call too.
    worker->go(drevon, &out);
    EXPECT_TRUE(log.texts().contains(QStringLiteral("Empty Preset List")));

    worker->setContext(nullptr);
    worker->append(readRequest(drevon, 0));
    worker->go(drevon, &out);
    EXPECT_FALSE(worker->isRunning());
    // Gives anything queued by go the chance to run, so that the empty lists below are not just
    // too early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(record.completions.isEmpty());

    // Without an output port there is nothing to send through: one failure.
    worker->setContext(fakeContext());
    // The request appended above is still in the list, as nothing has reset the worker. So this go
    // gets past the empty-list check and fails for want of a port.
    worker->go(drevon, nullptr);
    EXPECT_EQ(record.completions, QList<HxXferCompleteReason>{XferFailed});
    EXPECT_FALSE(worker->isRunning());
}

} // namespace
