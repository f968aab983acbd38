// The device worker's message paths: every message from an input port is
// classified, matched to its connection and routed; every message to a pedal
// leaves through sendToDevice. Also the port scan, which replaces the
// connection list.

#include "connection/HxDeviceMgrWorker.h"

#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
#include "connection/HxConStatus.h"
#include "connection/HxMidiPortPair.h"
#include "connection/HxMidiPortScanner.h"
#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

namespace {

// Identity requests and replies, and preset read requests and replies, are
// too many to log as I/O.
bool isQuietTraffic(const HxMidiData& md)
{
    return md.matches("F0 7E .. 06") || md.matches("F0 00 01 55 12 .. 67");
}

// Accepts two forms, with and without a 21 byte before the eight data bytes. Only the fixed bytes
// are compared, so a match says nothing about the number itself.
bool isEsnReplyForm(const HxMidiData& md)
{
    return md.matches("F0 00 01 55 12 .. 21 .. .. .. .. .. .. .. .. F7") ||
           md.matches("F0 00 01 55 12 .. .. .. .. .. .. .. .. .. F7");
}

// Channels are left out on purpose of the comparison: two pedals of one model count as the same
// product even when set to different channels.
bool sameProduct(const HxConStatus* a, const HxConStatus* b)
{
    const HxMidiIdentity& x = a->identity().midiIdentity;
    const HxMidiIdentity& y = b->identity().midiIdentity;
    return x.familyCode() == y.familyCode() && x.memberId() == y.memberId();
}

} // namespace

// ---------------------------------------------------------------------------
// Out

void HxDeviceMgrWorker::sendToDevice(HxConStatus* stat, const HxMidiData& md)
{
    // Wrapping depends on the connection, so callers pass the plain message. The log and the port
    // both get the form that really goes out.
    const bool wrap = stat->wrapChannelMessages();
    const HxMidiData out = wrap ? stat->wrapOutgoing(md) : md;
    // This test affects logging only; the messages it leaves out are still sent.
    if (hxlib_io().isDebugEnabled() && !out.matches("F0 7E .. 06") &&
        !(wrap && out.matches("F000015512..670148F7"))) {
        qCDebug(hxlib_io).noquote() << QStringLiteral("O (") + stat->outPortName() +
                                           QStringLiteral(") ") + out.toHexString(128);
    }
    HxMidiPortPair* pair = stat->pair();
    if (!pair) {
        return;
    }
    // A send counts as activity on the port pair just as a received message does in midiDataIn,
    // even when the pair has no output to send through.
    pair->lastActivity = m_timing.now();
    stat->clearAwaitingReply();
    if (pair->output) {
        pair->output->dataOutThrottled(out);
    }
}

void HxDeviceMgrWorker::dataOut(int conid, const HxMidiData& md)
{
    // The id -1 addresses every open connection.
    if (conid == -1) {
        // The connections are gathered before anything is sent, so the sending loop does not walk
        // the map itself. Sorting gives a fixed order by signed id, which puts an id of 0x80000000
        // or above first because it turns negative.
        QList<QPair<qint32, HxConStatus*>> all;
        for (const auto& [id, stat] : m_conMap) {
            all.append({static_cast<qint32>(id), stat.get()});
        }
        std::sort(all.begin(), all.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : qAsConst(all)) {
            if (!isClosing(entry.second)) {
                sendToDevice(entry.second, md);
            }
        }
        return;
    }
    HxConStatus* stat = status(static_cast<quint32>(conid));
    if (!stat) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("dataOut: invalid connection ID:") << static_cast<quint32>(conid)
            << QStringLiteral("msg:") << md.toHexString(10);
        return;
    }
    if (!isClosing(stat)) {
        sendToDevice(stat, md);
    }
}

// Takes one command off the queue and sends it. True means a command was taken, not that the pedal
// received it; false means the queue is empty or the connection is closing.
bool HxDeviceMgrWorker::sendNext(HxConStatus* stat)
{
    if (isClosing(stat) || !stat->hasCommands()) {
        return false;
    }
    const HxConCommand cmd = stat->takeNextCommand();
    // The command is stored and its expected answer recorded before the bytes leave, so the
    // connection is already prepared when a reply comes. The checksum code also reads the time-out
    // from this stored command.
    stat->setCurrentCommand(cmd);
    stat->expectResponse(cmd.awaitedState, stat->headerWithEnd(), cmd.timeoutMs, m_timing.now());
    qCDebug(hxlib_verbose).noquote() << QStringLiteral("sendNext: ") + cmd.message.toHexString();
    sendToDevice(stat, cmd.message);
    return true;
}

// ---------------------------------------------------------------------------
// In

bool HxDeviceMgrWorker::isClosing(HxConStatus* devConnection)
{
    // Asking has a side effect: a closing connection that is not at rest is put back to Ready,
    // which ends the job it was in. Callers should stop work on the connection when this returns
    // true.
    if (!devConnection->isClosing()) {
        return false;
    }
    if (!devConnection->isAtRest()) {
        devConnection->setState(HxConStatus::Ready);
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("PORT IS CLOSING ") + devConnection->deviceLabel();
    }
    return true;
}

bool HxDeviceMgrWorker::isOwnRequestEcho(const HxMidiData& md) const
{
    return m_ownRequests.isOwnRequestEcho(md);
}

// True when another open connection on the same port pair is of the same product. Such pedals send
// system exclusive messages that do not tell which of them spoke. Closing connections do not
// count.
bool HxDeviceMgrWorker::hasSameProductSibling(const HxConStatus* stat) const
{
    const HxMidiPortPair* pair = stat->pair();
    if (!pair) {
        return false;
    }
    for (const HxConStatus* other : pair->states()) {
        if (other != stat && !other->isClosing() && sameProduct(other, stat)) {
            return true;
        }
    }
    return false;
}

// The model is ignored here, since a channel message carries nothing but its channel: two
// different models on one channel are just as hard to tell apart.
bool HxDeviceMgrWorker::hasSameChannelSibling(const HxConStatus* stat) const
{
    const HxMidiPortPair* pair = stat->pair();
    if (!pair) {
        return false;
    }
    const int channel = stat->identity().midiIdentity.channel();
    for (const HxConStatus* other : pair->states()) {
        if (other != stat && !other->isClosing() &&
            other->identity().midiIdentity.channel() == channel) {
            return true;
        }
    }
    return false;
}

// Finds the connection a message belongs to, looking only at those on the port pair named by the
// tag. An exact identity reply is tried first, then the channel, then the product. Null means no
// open connection fits.
HxConStatus* HxDeviceMgrWorker::statusForMessage(const HxMidiData& md) const
{
    if (!md.source() || md.tag() == 0) {
        return nullptr;
    }
    // The tag names the state that owns the receiving pair; a message still
    // queued for a connection that has been closed finds none.
    const HxConStatus* tagged = m_registry.find(md.tag());
    const HxMidiPortPair* pair = tagged ? tagged->pair() : nullptr;

    // 0xFF stands for no channel in the message. A first byte of B3 gives channel 3, and a message
    // that starts F0 7E 05 gives 5.
    int channel = 0xFF;
    if (!md.isEmpty() && md.at(0) >= 0x80 && md.at(0) <= 0xEF) {
        channel = md.at(0) & 0x0F;
    } else if (md.matchesAnchored("F0 7E ..")) {
        channel = md.at(2);
    }
    // Zero means the message has no product header. Otherwise byte 4 goes above byte 5: 12
    // followed by 21 gives 0x120021, the same layout the loop below builds from family code and
    // member id.
    quint32 key = 0;
    if (md.matchesAnchored("F0 00 01 55 12 ..")) {
        key = (quint32(md.at(4)) << 16) | md.at(5);
    }

    // The connection named by the tag qualifies, and so does any other on its pair if the pair's
    // input is the port that sent the message. The test reads through the pair pointer, so both
    // loops using it run only when there is a pair.
    auto isCandidate = [&](const HxConStatus* stat) {
        return stat == tagged ||
               (stat->pair() == pair && pair->input && pair->input.get() == md.source());
    };
    // Pedals that share a device id on a pair answer the same identity
    // request; the reply itself tells them apart.
    if (pair && md.matchesAnchored("F0 7E .. 06 02")) {
        for (HxConStatus* stat : openStates()) {
            if (isCandidate(stat) && stat->identity().midiIdentity.reply() == md) {
                return stat;
            }
        }
    }
    if (pair) {
        // The first match wins, which is not proof when pedals share a channel or a product.
        // midiDataIn therefore checks for siblings before it acts on the result.
        for (HxConStatus* stat : openStates()) {
            if (!isCandidate(stat)) {
                continue;
            }
            const HxMidiIdentity& id = stat->identity().midiIdentity;
            if (channel != 0xFF && channel == id.channel()) {
                return stat;
            }
            if (key != 0 && key == ((quint32(id.familyCode() & 0xFF) << 16) | id.memberId())) {
                return stat;
            }
        }
    }
    // Both branches end in the same null result and differ only in what is logged.
    if (md.size() == 1 && md.at(0) == 0xF7) {
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("Ignoring Lone F7");
    } else {
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("JUNK MIDI?? ") + md.toHexString();
    }
    return nullptr;
}

// The order of the steps matters: messages nobody may act on go first, then the owner is found,
// then echoes and ambiguous messages are dropped. Only what is left reaches a running job, the
// handshake handlers or the listeners.
void HxDeviceMgrWorker::midiDataIn(HxMidiData md)
{
    // The port that sent the message may be gone by now; it is only looked at
    // through the live state its tag names.
    const HxConStatus* tagged = m_registry.find(md.tag());
    // The source pointer is only compared, not followed. The port is reached through the live
    // pair, and stays null when the two differ.
    const HxMidiIn* port = tagged && tagged->pair() && tagged->pair()->input.get() == md.source()
                               ? tagged->pair()->input.get()
                               : nullptr;
    if (md.isEmpty()) {
        if (hxlib_errors().isWarningEnabled()) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("Received Empty DataIn: ") +
                       (port ? port->portName() + QStringLiteral(" ") + port->errorText()
                             : QStringLiteral(" "));
        }
        return;
    }
    const QString prefix = md.source()
                               ? QStringLiteral("I (%1) ").arg(port ? port->portName() : QString())
                               : QString();

    // Batch and edit-buffer change messages are made by this program for its
    // editors and device models; one from a port is nobody's to act on.
    if (md.matchesAnchored("F0 00 01 55 14")) {
        qCWarning(hxlib_errors).noquote()
            << prefix + QStringLiteral("Internal message from a MIDI port dropped: ") +
                   md.toHexString(' ', 32);
        return;
    }

    HxConStatus* stat = statusForMessage(md);
    if (!stat) {
        qCDebug(hxlib_dbg).noquote()
            << prefix + QStringLiteral(" - no connection - ") + md.toHexString(16);
        return;
    }
    // No null test is needed: statusForMessage returns only connections that sit on an existing
    // pair.
    HxMidiPortPair* pair = stat->pair();
    // Counted ahead of the checks below, so echoes and messages that are dropped later still show
    // that the port is alive.
    pair->byteCount += md.size();
    pair->lastActivity = m_timing.receiveTime(md);
    stat->clearAwaitingReply();

    // This only logs; the message continues along the normal path.
    if (md.matches("F0 00 01 55 12 .. F7")) {
        qCWarning(hxlib_errors).noquote()
            << stat->deviceLabel() + QStringLiteral(" RECVD TIME MIDI");
    }
    if (isClosing(stat)) {
        return;
    }
    // A port that passes its input through hands the program's own requests back. They have to
    // stop here, or the code below would treat them as something the pedal said.
    if (isOwnRequestEcho(md)) {
        if (hxlib_io().isDebugEnabled() && !isQuietTraffic(md)) {
            qCDebug(hxlib_io).noquote()
                << prefix + md.toHexString() + QStringLiteral(" ** IGNORE 'THRU' **");
        }
        return;
    }
    if (hxlib_io().isDebugEnabled() && !isQuietTraffic(md)) {
        qCDebug(hxlib_io).noquote() << prefix + md.toHexString();
    }

    const bool channelMessage = md.at(0) >= 0x80 && md.at(0) <= 0xEF;
    // Each kind of message is tested for its own ambiguity. Two different models on channel 2 lose
    // their channel messages here, but their product messages still pass. This has to precede the
    // batch branch, or a job could take a reply that the other pedal sent.
    if ((channelMessage && hasSameChannelSibling(stat)) ||
        (md.matchesAnchored("F0 00 01 55 12 ..") && hasSameProductSibling(stat))) {
        dropUnattributable(stat, md);
        return;
    }

    // A job's replies pass on at once: in a batch state the handshake's
    // handlers would only drop an identity reply.
    if (stat->isBatchBusy()) {
        if (!md.matchesAnchored("F0 7E .. 06 02")) {
            routMIDIInput(stat, md);
        }
        return;
    }
    // Until the connection is Ready, its messages may belong to the handshake. A handler that
    // returns true has used the message up; after false it falls through to routMIDIInput like any
    // other.
    if (stat->state() != HxConStatus::Ready) {
        const bool inEsnWrite = stat->state() == HxConStatus::WatingForESNWriteResult;
        // A write answer that arrives outside the serial-number write matches this chain but is
        // not handled, so it skips the later tests and is routed as ordinary data.
        if (m_esnCheck.isWriteAck(md)) {
            if (inEsnWrite) {
                m_esnCheck.handleWriteAnswer(stat, true);
                return;
            }
        } else if (m_esnCheck.isWriteNak(md)) {
            if (inEsnWrite) {
                m_esnCheck.handleWriteAnswer(stat, false);
                return;
            }
        } else if (md.matches("F0 7E .. 06 02")) {
            if (advanceStateForIdentity(stat, md.bytes())) {
                return;
            }
        } else if (isEditBufferDump(stat->description(), md)) {
            if (trackEditBuffer(stat, md)) {
                return;
            }
        } else if (isEsnReplyForm(md)) {
            if (onEsnReply(stat, md)) {
                return;
            }
        }
    }
    routMIDIInput(stat, md);
}

// Called when two pedals on a pair could have sent the message. A serial-number reply still moves
// the waiting pedals on, because otherwise they would wait for a number that cannot be assigned;
// anything else is logged and dropped.
void HxDeviceMgrWorker::dropUnattributable(HxConStatus* stat, const HxMidiData& md)
{
    // Both pedals answer every serial-number request alike, so neither
    // number can be kept. The pedals still take their channel messages, so
    // they are announced without one; their preset jobs are refused.
    if (isEsnReplyForm(md)) {
        // The loop runs over its own copy of the list, so changes to the pair during an
        // announcement do not disturb it.
        const QList<HxConStatus*> onPair = stat->pair()->states();
        for (HxConStatus* s : onPair) {
            // Only open pedals of this product that still wait for their number and are not yet
            // available are announced. The others on the pair are left as they are.
            if (!sameProduct(s, stat) || s->isClosing() || s->isAvailable() ||
                s->state() != HxConStatus::WaitingForESNRead) {
                continue;
            }
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("%1 shares the ports %2 with another %3; their serial numbers "
                                  "cannot be told apart, announced without one")
                       .arg(s->deviceLabel(), stat->pair()->label(), s->productName());
            announceDevice(s);
        }
        return;
    }
    // The wording follows the two cases midiDataIn tests: a first byte of F0 means a shared
    // product, any other a shared channel.
    const QString who = md.at(0) == 0xF0 ? QStringLiteral("two %1 pedals").arg(stat->productName())
                                         : QStringLiteral("two pedals on channel %1")
                                               .arg(stat->identity().midiIdentity.channel());
    qCWarning(hxlib_errors).noquote()
        << QStringLiteral("Dropped, %1 share %2 and either may have sent it: ")
                   .arg(who, stat->pair()->label()) +
               md.toHexString(' ', 16);
}

// The connection's state alone picks the receiver, so a job must set its state before it sends its
// first request.
void HxDeviceMgrWorker::routMIDIInput(HxConStatus* stat, HxMidiData md)
{
    switch (stat->state()) {
    case HxConStatus::FetchBusy:
        stat->readWorker()->replySlotForDataIn(md);
        return;
    // The handler gets everything that arrives in this state, not just checksum replies, and sorts
    // out the rest itself.
    case HxConStatus::Fetch_WaitingForPresetChecksum:
        handleRcvdPresetChecksum(stat, md);
        return;
    case HxConStatus::WritePresetBusy:
        stat->writeWorker()->replySlotForDataOut(md);
        return;
    // Outside the three job states the message goes to the listeners, marked with its connection
    // id. That includes handshake messages which no handler used up.
    default:
        qCDebug(hxlib_verbose).noquote() << md.toHexString();
        emit dataIn(connectionId(stat), md);
    }
}

// ---------------------------------------------------------------------------
// Port scan

void HxDeviceMgrWorker::setExclusions(QSet<int> excludeIn, QSet<int> excludeOut)
{
    // The sets are only stored here. scanPorts hands them to a new scanner on each pass, so a
    // change takes effect with the next pass.
    m_excludedIn = excludeIn;
    m_excludedOut = excludeOut;
}

void HxDeviceMgrWorker::setNameExclusions(QSet<QString> excludeIn, QSet<QString> excludeOut)
{
    // Kept apart from the numbered exclusions: setting one kind leaves the other in force, and the
    // scanner is given both.
    m_excludedInNames = excludeIn;
    m_excludedOutNames = excludeOut;
}

void HxDeviceMgrWorker::scanPorts()
{
    // A call made while a scan is running does not start a second one. It leaves a note and
    // returns at once, and the running loop makes another pass. Several such calls during one pass
    // lead to a single extra pass.
    if (m_scanning) {
        m_scanPending = true;
        return;
    }
    m_scanning = true;
    do {
        // Cleared at the start of the pass, not at its end, so that a request arriving during the
        // pass is still seen by the loop condition.
        m_scanPending = false;
        // Every open port of the known connections is closed before the scanner starts. Only the
        // ports are closed here; the connections and their pairs stay in place.
        for (HxConStatus* stat : openStates()) {
            HxMidiPortPair* pair = stat->pair();
            if (!pair) {
                continue;
            }
            qCDebug(hxlib_dbg).noquote() << QStringLiteral("scanPorts with ") + pair->label() +
                                                QStringLiteral(" ports in conStatus list");
            if (pair->input && pair->input->isOpen()) {
                qCDebug(hxlib_dbg).noquote()
                    << QStringLiteral("ScanPort is closing: ") + pair->input->portName();
                pair->input->close();
            }
            if (pair->output && pair->output->isOpen()) {
                qCDebug(hxlib_dbg).noquote()
                    << QStringLiteral("ScanPort is closing: ") + pair->output->portName();
                pair->output->close();
            }
        }
        {
            // The lock covers just the clearing, so a reader that takes it during the scan is not
            // held up and finds an empty list, not the old one.
            QMutexLocker locker(&m_conListLock);
            m_conList.clear();
        }
        HxDeviceConnectionList_t found;
        {
            HxMidiPortScanner scanner;
            scanner.setExcludedInputs(m_excludedIn);
            scanner.setExcludedOutputs(m_excludedOut);
            scanner.setExcludedInputNames(m_excludedInNames);
            scanner.setExcludedOutputNames(m_excludedOutNames);
            scanner.setTiming(m_scanTiming);
            // The result goes into a local first, which keeps the lock free for the length of the
            // scan. It is then held only for the assignment.
            found = scanner.scanPortsForDevice();
            {
                QMutexLocker locker(&m_conListLock);
                m_conList = found;
            }
            qCDebug(hxlib_dbg).noquote() << QStringLiteral("Ports Dump:");
            for (const HxDeviceConnection& rec : qAsConst(found)) {
                qCDebug(hxlib_dbg).noquote() << rec.inPortName();
            }
            // Emitted after the lock is released: a slot connected directly that takes the same
            // lock would otherwise block for good. Each pass emits its own result, so a scan with
            // one repeat signals twice and the later list is the current one.
            emit scanComplete(found);
        }
    } while (m_scanPending);
    // Reset only once no further pass is wanted; from here on a new call starts a scan of its own.
    m_scanning = false;
}
