/*
 * Works through a queue of messages by posting events to a QStateMachine. The calls have an order:
 * setupStateMachine() once, then reset() to set the direction and empty the queue, append() for
 * the messages, go() to arm the run, and only then the entry into sendNext. From there a reply
 * slot or the time-out posts the event that re-enters sendNext, sends the same message again, or
 * ends the run. m_running covers the whole run and m_inFlight one unanswered message.
 */
#include "cmn/qt/qcmn/presetio/HxXferMachine.h"

#include "cmn/qt/qcmn/presetio/HxCustomTransition.h"
#include "cmn/qt/qcmn/presetio/HxSimpleEvent.h"
#include "cmn/qt/qcmn/presetio/HxState.h"
#include "cmn/qt/qcmn/presetio/HxXferProgress.h"
#include "cmn/qt/qcmn/presetio/HxXferReplies.h"
#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiOut.h"

#include <QStateMachine>
#include <QThread>

namespace {

// The event type is a template argument, so a run-time number needs a case of its own; a number
// not listed becomes a cancel event. The object goes to postEvent(), which takes ownership.
QEvent* makeEvent(int n)
{
    switch (n) {
    case HxXferMachine::allDoneEvent:
        return new HxSimpleEvent<HxXferMachine::allDoneEvent>;
    case HxXferMachine::sentOkEvent:
        return new HxSimpleEvent<HxXferMachine::sentOkEvent>;
    case HxXferMachine::badReplyEvent:
        return new HxSimpleEvent<HxXferMachine::badReplyEvent>;
    case HxXferMachine::noReplyEvent:
        return new HxSimpleEvent<HxXferMachine::noReplyEvent>;
    default:
        return new HxSimpleEvent<HxXferMachine::cancelEvent>;
    }
}

// Must give the same type as HxSimpleEvent, or the transitions would not fire: 14 becomes 1000 +
// 14 = 1014 in both.
QEvent::Type eventType(int n)
{
    return static_cast<QEvent::Type>(QEvent::User + n);
}

} // namespace

HxXferMachine::HxXferMachine(QObject* parent) : QObject(parent), m_timer(this)
{
    m_timer.setSingleShot(true);
}

// The machine owns sendNext once it is added. It is not made the initial state here; that is left
// to the caller, who gets it back.
HxState* HxXferMachine::setupStateMachine(QStateMachine* m, HxMidiOut* out, HxState* doneState,
                                          HxState* errorState, HxState* cancelState)
{
    m_machine = m;
    m_output = out;
    auto* sendNext = new HxState(QStringLiteral("sendNext"));
    m->addState(sendNext);
    connect(sendNext, &QState::entered, this, &HxXferMachine::sendNext_entered);
    // Without this, a second setup would connect the time-out twice, and one silence would cost
    // two retries and send the message twice.
    m_timer.disconnect(this);
    connect(&m_timer, &QTimer::timeout, this, &HxXferMachine::xferTimeout);
    // sentOkEvent leads from sendNext back to itself: the state is left and entered again, so
    // entered fires and the next command goes out.
    const struct
    {
        int event;
        QAbstractState* target;
    } transitions[] = {
        {sentOkEvent, sendNext},    {badReplyEvent, errorState}, {allDoneEvent, doneState},
        {noReplyEvent, errorState}, {cancelEvent, cancelState},
    };
    for (const auto& t : transitions) {
        (new HxCustomTransition(eventType(t.event), sendNext))->setTargetState(t.target);
    }
    return sendNext;
}

// Sends nothing itself; the first message goes out when sendNext is entered, which has no effect
// before this call. The queue is kept, but the time-out returns to its default and an earlier
// setCancel() is dropped, so call setTimeout() after go().
void HxXferMachine::go(const HxPresetDescription& devDetails)
{
    m_details = devDetails;
    m_written.clear();
    m_received.clear();
    m_timeoutMs = defaultTimeout;
    m_error = false;
    m_cancelled = false;
    m_retryBudget = defaultRetryBudget;
    m_running = m_output && m_machine;
    // On this path no event is posted and xferComplete is not emitted; the caller learns of it
    // from hadErrorOrCancled().
    if (!m_running) {
        qCWarning(hxlib_errors) << "Preset transfer without a state machine or MIDI output";
        m_error = true;
        return;
    }
    if (m_progress) {
        m_progress->setProgress(0);
        m_progress->setMax(m_commands.size());
        m_progress->showProgressWindow();
        // The output may still be throttled from before this run. throttleOutput() returns early
        // in that case, so the dialog has to be told here.
        if (m_output->splitSize() == HxMidiOut::throttleSize() &&
            m_output->splitDelay() == HxMidiOut::throttleDelay()) {
            m_progress->setIoHealth(1);
        }
    }
}

void HxXferMachine::sendNext_entered()
{
    if (!m_running) {
        return;
    }
    // Checked before the empty queue, so a cancel that arrives during the last message ends as a
    // cancel and not as done. Setting m_cancelled makes a cancel from the dialog visible in
    // hadErrorOrCancled().
    if (isCancelled()) {
        m_cancelled = true;
        finish(cancelEvent);
        return;
    }
    if (m_commands.isEmpty()) {
        if (m_progress) {
            m_progress->hideProgressWindow();
        }
        finish(allDoneEvent);
        return;
    }
    m_current = m_commands.takeFirst();
    // The budget is per message. With 4, the count runs 3, 2, 1, 0 over four resends and the next
    // failure gives -1, so a message is sent at most five times.
    m_retriesLeft = m_retryBudget;
    send();
}

void HxXferMachine::replySlotForDataIn(HxMidiData data)
{
    // An echo of the request has the same opcode and number and could pass answersRead(), hence
    // the comparison with m_current. Ignored data leaves the timer running.
    if (!m_inFlight || m_writeMachine || data == m_current ||
        !HxXferReplies::answersRead(m_details, m_current, data)) {
        return;
    }
    m_timer.stop();
    m_inFlight = false;
    if (data.matches(m_details.readNakPattern, false)) {
        qCWarning(hxlib_errors) << "Preset read NAK detected, notify user and bail";
        fail(badReplyEvent, "Device Rejected Command");
        return;
    }
    if (!data.matches(m_details.readReplyPattern, false)) {
        qCDebug(hxlib_dbg).noquote()
            << "Unexpected data received after preset read " + data.toHexString();
        fail(badReplyEvent, "Unexpected data received after requesting the preset.");
        return;
    }
    // The pattern above is matched against the reply as received, the checks below against the
    // expanded preset. A reply with a wrong byte count expands to nothing and is then rejected as
    // incomplete.
    const HxMidiData preset = HxXferReplies::expandReadReply(m_details, m_current, data);
    if (!verifyPresetData(preset, m_progress, &m_details)) {
        // Not done through fail(), whose text would replace the more exact one verifyPresetData()
        // has just shown.
        m_error = true;
        finish(badReplyEvent);
        return;
    }
    if (m_progress) {
        m_progress->inc();
    }
    m_received.append(preset);
    post(sentOkEvent);
}

// progDialog may be null, devinfo may not. The size is settled before the checksum because the
// checksum positions only fit a dump of exactly presetSize bytes; with 650 expected, 649 bytes
// ending in F7 are reported as too small.
bool HxXferMachine::verifyPresetData(HxMidiData data, HxXferProgress* progDialog,
                                     const HxPresetDescription* devinfo)
{
    const auto show = [progDialog](const char* text) {
        if (progDialog) {
            progDialog->setError(QLatin1String(text));
        }
    };
    if (data.isEmpty() || data.at(data.size() - 1) != 0xF7) {
        qCDebug(hxlib_dbg) << "Data transfer IN - incomplete preset received, never saw EOX";
        show("Received incomplete preset data");
        return false;
    }
    if (data.size() == devinfo->presetSize) {
        if (data.checksum(devinfo->checksumStart, devinfo->checksumLength) ==
            data.at(devinfo->checksumPosition)) {
            return true;
        }
        qCDebug(hxlib_dbg).noquote()
            << "The preset data received is corrupt, checksum Error. " + data.toHexString();
        show("The preset data received is corrupt, checksum Error.");
        return false;
    }
    qCDebug(hxlib_dbg).noquote() << QStringLiteral(
                                        "Data transfer IN - packet size mismatch: expected %1 "
                                        "got %2")
                                        .arg(devinfo->presetSize)
                                        .arg(data.size());
    qCDebug(hxlib_dbg).noquote() << "Bad Packet: " + data.toHexString();
    show(data.size() > devinfo->presetSize ? "The preset data received is too large"
                                           : "The preset data received is corrupt and too small");
    return false;
}

void HxXferMachine::replySlotForDataOut(HxMidiData data)
{
    if (!m_inFlight || !m_writeMachine || !data.contains(m_details.deviceHeader)) {
        return;
    }
    // Comparing the whole message with one built from m_current ties the answer to the preset just
    // sent.
    const bool nak =
        data.matches(m_details.writeNakPattern, false) &&
        data == HxXferReplies::writeReply(m_details, m_current, HxXferReplies::writeNakCode);
    const bool ack =
        !nak && data.matches(m_details.writeAckPattern, false) &&
        data == HxXferReplies::writeReply(m_details, m_current, HxXferReplies::writeAckCode);
    if (!nak && !ack) {
        // An echo of the sent preset is dropped without a log entry. Neither it nor other
        // unexpected data stops the timer, so the wait goes on.
        if (data == m_current) {
            return;
        }
        qCDebug(hxlib_dbg) << "Ignoring unexpected/invalid Velmari Sysex message";
        qCDebug(hxlib_dbg).noquote() << "    Sent: " + m_current.toHexString();
        qCDebug(hxlib_dbg).noquote() << "Received: " + data.toHexString();
        return;
    }
    m_timer.stop();
    m_inFlight = false;
    if (nak) {
        // Refusals and time-outs draw on the same count: two of each use up a budget of 4.
        if (--m_retriesLeft < 0) {
            qCDebug(hxlib_dbg) << "NAK - retries exhausted - notify user and bail";
            fail(badReplyEvent, "Device Rejected Write Command");
            return;
        }
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("NAK - retry count at %1").arg(m_retriesLeft);
        resend("Throttling back MIDI output rate");
        return;
    }
    if (m_progress) {
        m_progress->inc();
        m_progress->setError(QString());
    }
    if (m_retriesLeft < m_retryBudget) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Success after %1 retries").arg(m_retryBudget - m_retriesLeft);
    }
    m_written.append(m_current);
    post(sentOkEvent);
}

void HxXferMachine::xferTimeout()
{
    m_timer.stop();
    if (!m_inFlight) {
        return;
    }
    m_inFlight = false;
    // Looked at before the retry count, so a cancelled run ends as cancelled even when no retries
    // are left.
    if (isCancelled()) {
        qCDebug(hxlib_dbg).noquote() << QString::fromLatin1(directionName()) + " cancled";
        m_cancelled = true;
        finish(cancelEvent);
        return;
    }
    qCDebug(hxlib_dbg).noquote() << QString::fromLatin1(directionName()) + " Transfer Timeout";
    if (--m_retriesLeft < 0) {
        qCDebug(hxlib_dbg) << "No more retries, notify user";
        fail(noReplyEvent, "Unable to communicate with the device.");
        return;
    }
    resend("Throttling back MIDI out data rate");
}

// Applies from the next send; a wait already running keeps its length. A value of 0 would let the
// timer fire at once and treat messages as unanswered.
void HxXferMachine::setTimeout(int val)
{
    m_timeoutMs = qMax(1, val);
}

// Only sets the flag. The run ends at the next time-out or entry into sendNext.
void HxXferMachine::setCancel()
{
    m_cancelled = true;
}

void HxXferMachine::setProgressDialog(HxXferProgress* progressDialog)
{
    m_progress = progressDialog;
    if (m_progress) {
        m_progress->reset();
        m_progress->setMax(m_commands.size());
    }
}

// Also withdraws a setCancel() that has not been acted on yet.
void HxXferMachine::clearErrorStatus()
{
    m_error = false;
    m_cancelled = false;
}

// A command added during a run is still sent in it, since sendNext_entered() takes from the queue
// until it is empty.
void HxXferMachine::append(const HxMidiData& cmdStr)
{
    m_commands.append(cmdStr);
}

// Drops a run silently, without an event or xferComplete. m_error stays as it was until go() or
// clearErrorStatus().
void HxXferMachine::reset(bool isWriteMachine)
{
    m_writeMachine = isWriteMachine;
    m_written.clear();
    m_commands.clear();
    m_received.clear();
    m_cancelled = false;
    m_timer.stop();
    m_running = false;
    m_inFlight = false;
}

bool HxXferMachine::isCancelled()
{
    return m_cancelled || (m_progress && m_progress->cancled());
}

void HxXferMachine::send()
{
    m_output->dataOutThrottled(m_current);
    m_inFlight = true;
    m_timer.start(m_timeoutMs);
}

void HxXferMachine::resend(const char* throttleReason)
{
    if (m_resendPauseMs > 0) {
        QThread::msleep(static_cast<unsigned long>(m_resendPauseMs));
    }
    // Throttled before sending, so this attempt already goes out at the lower rate.
    throttleOutput(throttleReason);
    send();
}

void HxXferMachine::fail(int event, const char* shown)
{
    showError(QLatin1String(shown));
    // Set before finish(), so that a receiver of xferComplete already sees the error.
    m_error = true;
    finish(event);
}

// The flags are cleared first, so receivers of xferComplete find the run over. The posted event
// waits for the event loop, so directly connected receivers run before the machine leaves
// sendNext.
void HxXferMachine::finish(int event)
{
    m_timer.stop();
    m_running = false;
    m_inFlight = false;
    post(event);
    emit xferComplete();
}

void HxXferMachine::post(int event)
{
    // The machine may have been deleted during the run; the event is then dropped, and finish()
    // still emits xferComplete.
    if (m_machine) {
        m_machine->postEvent(makeEvent(event));
    }
}

// Does nothing when the throttle values are already set, so the log line and the dialog notice
// come once. This class does not lift the throttle again.
void HxXferMachine::throttleOutput(const char* why)
{
    if (m_output->splitSize() == HxMidiOut::throttleSize() &&
        m_output->splitDelay() == HxMidiOut::throttleDelay()) {
        return;
    }
    qCDebug(hxlib_dbg) << why;
    m_output->setThrottle(true);
    if (m_progress) {
        m_progress->setIoHealth(1);
    }
}

void HxXferMachine::showError(const QString& text)
{
    if (m_progress) {
        m_progress->setError(text);
    }
}

const char* HxXferMachine::directionName() const
{
    return m_writeMachine ? "Write Preset" : "Read Preset";
}
