/*
 * Sends queued messages one at a time and waits for the reply to each before the next goes out.
 * The queue and the context must be set before go(), which otherwise returns without a signal. An
 * accepted reply or a timeout then leads to the next message, to a resend after a pause, or to
 * finish(), which emits xferComplete. NAKs, bad data and timeouts draw on one retry budget per
 * message. Cancelling sets a flag that these steps poll, so it takes effect at the next reply or
 * timer.
 */
#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"

#include "cmn/qt/qcmn/presetio/HxXferReplies.h"

#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiOut.h"

#include <utility>

HxPresetXferWorker::HxPresetXferWorker(QObject* parent)
    : QObject(parent), m_timer(this), m_pauseTimer(this)
{
    // One timer limits the wait for a reply, the other delays a resend. As children of the worker
    // they follow it when it is moved to another thread.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HxPresetXferWorker::xferTimeout);
    m_pauseTimer.setSingleShot(true);
    connect(&m_pauseTimer, &QTimer::timeout, this, &HxPresetXferWorker::resendNow);
}

void HxPresetXferWorker::cancel()
{
    // Nothing is stopped here; the step that next sees the flag calls finish(XferCancelled).
    m_cancel.exchange(true);
}

void HxPresetXferWorker::setContext(HxConStatus* context)
{
    m_context = context;
}

void HxPresetXferWorker::setReplyTimeout(int ms)
{
    // At least 1 ms, as a zero timer would fire on the next pass of the event loop, before a reply
    // could arrive.
    m_timeoutMs = qMax(1, ms);
}

void HxPresetXferWorker::setResendPause(int ms)
{
    // Zero is allowed and makes resendAfterPause() resend at once.
    m_resendPauseMs = qMax(0, ms);
}

void HxPresetXferWorker::go(const HxPresetDescription& desc, HxMidiOut* midiOut)
{
    if (m_commands.isEmpty()) {
        qCDebug(hxlib_dbg) << "Empty Preset List";
        return;
    }
    if (!m_context) {
        return;
    }
    m_description = desc;
    m_output = midiOut;
    // Drops a cancel left from an earlier run; a cancel made before go() therefore has no effect
    // on this one.
    m_cancel.exchange(false);
    m_retryBudget = defaultRetryBudget;
    m_retriesLeft = defaultRetryBudget;
    m_error = false;
    m_total = m_commands.size();
    m_count = 0;
    m_received.clear();
    m_running = true;
    // Ends through finish(), so that the caller still receives an xferComplete.
    if (!m_output) {
        qCWarning(hxlib_errors) << "Preset transfer without a MIDI output";
        finish(XferFailed);
        return;
    }
    processNextCommand();
}

void HxPresetXferWorker::processNextCommand()
{
    // A receiver of the progress report sent just before may have called reset().
    if (!m_running) {
        return;
    }
    // Tested before the empty queue, so a cancel made on the last report ends as XferCancelled and
    // not as XferCompleted.
    if (m_cancel.load()) {
        finish(XferCancelled);
        return;
    }
    if (m_commands.isEmpty()) {
        finish(XferCompleted);
        return;
    }
    sendNextCommand();
}

void HxPresetXferWorker::sendNextCommand()
{
    m_current = m_commands.takeFirst();
    const int op = m_description.opcodePosition;
    m_commandByte = m_current.size() > op ? m_current.at(op) : 0;
    // A full budget for each message: the failures of one preset do not count against the next.
    m_retryBudget = defaultRetryBudget;
    m_retriesLeft = defaultRetryBudget;
    send();
}

void HxPresetXferWorker::progressStep(const HxMidiData& md)
{
    ++m_count;
    // A read's next request goes out before the report of this one: the
    // pedal then works on it while the report's receivers run. The last
    // report still comes before the completion.
    if (m_running && !m_cancel.load() && !m_commands.isEmpty()) {
        // From here on m_current and m_commandByte describe the next request; only md still
        // belongs to the preset being reported.
        sendNextCommand();
        emit progressUpdate(m_context, m_count, m_total, md);
        return;
    }
    emit progressUpdate(m_context, m_count, m_total, md);
    processNextCommand();
}

void HxPresetXferWorker::replySlotForDataIn(const HxMidiData& data)
{
    if (!m_running || !takeNow(data, false)) {
        return;
    }
    if (m_cancel.load()) {
        finish(XferCancelled);
        return;
    }
    const int op = m_description.opcodePosition;
    // Messages ignored from here down to the number test leave the reply timer running, so
    // unrelated traffic does not prolong the wait. The size test guards the opcode lookup.
    if (data.size() <= op || data.at(op) != m_commandByte ||
        !data.contains(m_description.deviceHeader)) {
        qCDebug(hxlib_dbg).noquote() << "ignoring: " + data.toHexString();
        return;
    }
    // The request itself may come back, and it carries the expected opcode.
    if (data == m_current) {
        return;
    }
    // Stands before the pattern tests, so a NAK too must carry the number of the preset in flight
    // to be counted.
    if (isReadRequest() && data.get14(m_description.numberOffset, -1) != currentPresetNumber()) {
        qCDebug(hxlib_dbg).noquote() << "ignoring reply for another preset: " + data.toHexString();
        return;
    }

    m_timer.stop();
    m_error = false;
    if (data.matches(m_description.readNakPattern, false)) {
        qCWarning(hxlib_errors) << "Preset read NAK detected, notify user and bail";
        m_error = true;
    } else if (data.matches(m_description.readReplyPattern, false)) {
        const HxMidiData preset = produceDataForPresetRead(data);
        if (verifyPresetData(preset, m_description)) {
            m_received.append(preset);
            progressStep(preset);
        } else {
            m_error = true;
        }
    } else {
        qCDebug(hxlib_dbg) << "Unexpected data received after preset read";
        m_error = true;
    }
    if (!m_error) {
        return;
    }

    // Decrements before testing: a budget of 3 would allow three resends, and the fourth failure
    // reaches -1 and ends the transfer.
    if (--m_retriesLeft < 0) {
        qCDebug(hxlib_dbg).noquote()
            << "Read Preset Error, retries exhausted: " + data.toHexString();
        finish(XferFailed);
        return;
    }
    qCDebug(hxlib_dbg).noquote() << "Read Preset Error, retry: " + data.toHexString();
    // Without a throttle reason the output keeps its current pace for the resend.
    resendAfterPause(nullptr);
}

HxMidiData HxPresetXferWorker::produceDataForPresetRead(const HxMidiData& data)
{
    return HxXferReplies::expandReadReply(m_description, m_current, data);
}

bool HxPresetXferWorker::verifyPresetData(const HxMidiData& data, const HxPresetDescription& desc)
{
    if (data.isEmpty()) {
        return false;
    }
    if (data.at(data.size() - 1) != 0xF7) {
        qCDebug(hxlib_dbg) << "Data transfer IN - incomplete preset received, never saw EOX";
        return false;
    }
    if (data.size() != desc.presetSize) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Data transfer IN - packet size mismatch: expected %1 "
                              "got %2")
                   .arg(desc.presetSize)
                   .arg(data.size());
        qCDebug(hxlib_dbg).noquote() << "Bad Packet: " + data.toHexString();
        return false;
    }
    // The size test above comes first, so the checksum range and position from the description are
    // applied to a record of the length they were given for.
    if (data.checksum(desc.checksumStart, desc.checksumLength) == data.at(desc.checksumPosition)) {
        return true;
    }
    qCDebug(hxlib_dbg) << "The preset data received is corrupt, checksum Error.";
    qCDebug(hxlib_dbg).noquote() << data.toHexString();
    return false;
}

void HxPresetXferWorker::replySlotForDataOut(const HxMidiData& data)
{
    if (!m_running || !takeNow(data, true)) {
        return;
    }
    if (m_cancel.load()) {
        finish(XferCancelled);
        return;
    }
    if (!data.contains(m_description.deviceHeader)) {
        return;
    }

    // Only the pedal's answer for the preset in flight counts; other messages
    // can match the patterns too (a notice, a late answer to an earlier preset).
    const bool nak = data.matches(m_description.writeNakPattern, false) &&
                     data == writeReplyFor(HxXferReplies::writeNakCode);
    const bool ack = !nak && data.matches(m_description.writeAckPattern, false) &&
                     data == writeReplyFor(HxXferReplies::writeAckCode);
    if (!nak && !ack) {
        // An echo of the sent message is dropped without the log lines below.
        if (data == m_current) {
            return;
        }
        qCDebug(hxlib_dbg) << "Ignoring unexpected/invalid Velmari Sysex message";
        qCDebug(hxlib_dbg).noquote() << "    Sent: " + m_current.toHexString();
        qCDebug(hxlib_dbg).noquote() << "Received: " + data.toHexString();
        return;
    }

    // Only a matching answer ends the wait; the returns above leave the timer running.
    m_timer.stop();
    if (nak) {
        if (--m_retriesLeft < 0) {
            qCDebug(hxlib_dbg) << "NAK - retries exhausted - notify user and bail";
            m_error = true;
            finish(XferFailed);
            return;
        }
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("NAK - retry count at %1").arg(m_retriesLeft);
        // Unlike a failed read, a refused write passes a reason, so the output is throttled before
        // the resend.
        resendAfterPause("Throttling back MIDI output rate");
        return;
    }

    if (m_retriesLeft < m_retryBudget) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Success after %1 retries").arg(m_retryBudget - m_retriesLeft);
    }
    // Reported before the next preset goes out, so that a cancel made on the
    // report writes nothing more.
    ++m_count;
    // The data reported here is the pedal's acknowledgement, whereas a read reports the preset
    // itself.
    emit progressUpdate(m_context, m_count, m_total, data);
    processNextCommand();
}

void HxPresetXferWorker::xferTimeout()
{
    m_timer.stop();
    if (!m_running) {
        return;
    }
    if (m_cancel.load()) {
        qCDebug(hxlib_dbg).noquote() << QString::fromLatin1(directionName()) + " cancled";
        finish(XferCancelled);
        return;
    }
    qCDebug(hxlib_dbg).noquote() << QString::fromLatin1(directionName()) + " Transfer Timeout";
    // The last failure decides the reason given: running out here ends as XferTimedOut, running
    // out on a NAK as XferFailed.
    if (--m_retriesLeft < 0) {
        qCDebug(hxlib_dbg) << "No more retries, notify user";
        finish(XferTimedOut);
        return;
    }
    qCDebug(hxlib_verbose).noquote() << "xferTimeout resend MIDI: " + m_current.toHexString();
    resendAfterPause("Throttling back MIDI out data rate");
}

void HxPresetXferWorker::append(const HxMidiData& cmdStr, int idx)
{
    Q_UNUSED(idx)
    m_commands.append(cmdStr);
}

void HxPresetXferWorker::append(const HxMidiDataList_t& cmdList)
{
    m_commands.append(cmdList);
}

void HxPresetXferWorker::reset(bool isWriteMachine)
{
    m_writeMachine = isWriteMachine;
    m_commands.clear();
    m_received.clear();
    m_error = false;
    m_total = 0;
    m_count = 0;
    // Stopped timers and an empty hold list keep the earlier transfer from acting on the new
    // queue. Unlike finish(), this ends a running transfer without a signal.
    m_timer.stop();
    m_pauseTimer.stop();
    m_held.clear();
    m_running = false;
}

void HxPresetXferWorker::midiDataList() {}

// The signal comes last, once the timers are stopped and m_running is false, so a receiver can set
// up another transfer from it. Messages not yet sent stay queued until reset().
void HxPresetXferWorker::finish(HxXferCompleteReason reason)
{
    m_timer.stop();
    m_pauseTimer.stop();
    m_held.clear();
    m_running = false;
    emit xferComplete(m_context, reason);
}

void HxPresetXferWorker::send()
{
    // Goes before the timer start, so that pendingMs() covers this message: a 500 ms timeout with
    // 200 ms pending waits 700 ms.
    m_output->dataOutThrottled(m_current);
    // From when the message is out: a paced output may still be sending it.
    m_timer.start(m_timeoutMs + m_output->pendingMs());
}

void HxPresetXferWorker::resendAfterPause(const char* throttleWhy)
{
    m_pauseThrottleWhy = throttleWhy;
    if (m_resendPauseMs > 0) {
        // While this timer is active, takeNow() holds replies back.
        m_pauseTimer.start(m_resendPauseMs);
        return;
    }
    resendNow();
}

void HxPresetXferWorker::resendNow()
{
    if (!m_running) {
        return;
    }
    if (m_cancel.load()) {
        finish(XferCancelled);
        return;
    }
    if (m_pauseThrottleWhy) {
        throttleOutput(m_pauseThrottleWhy);
    }
    send();
    // The list is emptied before the replay because a replayed reply may start another pause, and
    // takeNow() then puts the remaining ones back into m_held. Replaying after send() lets a late
    // answer stop the reply timer just started.
    const QList<HeldReply> held = std::exchange(m_held, {});
    for (const HeldReply& reply : held) {
        if (reply.write) {
            replySlotForDataOut(reply.data);
        } else {
            replySlotForDataIn(reply.data);
        }
    }
}

// True when the reply can be handled at once. During a pause it is stored with its direction, so
// that resendNow() can pass it to the right slot in order of arrival.
bool HxPresetXferWorker::takeNow(const HxMidiData& data, bool write)
{
    if (!m_pauseTimer.isActive()) {
        return true;
    }
    m_held.append(HeldReply{data, write});
    return false;
}

void HxPresetXferWorker::throttleOutput(const char* why)
{
    // With size and delay already at the throttled values, there is nothing to change or log
    // again.
    if (m_output->splitSize() == m_output->throttleSize() &&
        m_output->splitDelay() == m_output->throttleDelay()) {
        return;
    }
    qCDebug(hxlib_dbg) << why;
    m_output->setThrottle(true);
}

const char* HxPresetXferWorker::directionName() const
{
    return m_writeMachine ? "Write Preset" : "Read Preset";
}

// Decided by the opcode of the message in flight, not by the flag given to reset().
bool HxPresetXferWorker::isReadRequest() const
{
    return m_commandByte == m_description.messageOpcodes[0];
}

int HxPresetXferWorker::currentPresetNumber() const
{
    return m_current.get14(m_description.numberOffset, -1);
}

// Built from m_current, so the expected answer changes with each preset sent.
HxMidiData HxPresetXferWorker::writeReplyFor(quint8 code) const
{
    return HxXferReplies::writeReply(m_description, m_current, code);
}
