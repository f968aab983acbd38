/*
 * Keeps the state of one pedal's connection and the bookkeeping the device worker needs to move it
 * along. A wait starts with expectResponse, which stores the state, a prepared message and a
 * deadline; checkMidiInTimeout is then polled and, once the deadline is reached, queues that
 * message through the pair's input, so a timeout takes the same path as received MIDI. Commands
 * leave the queue in the order they entered it, while the pending fetch and the backup segments
 * are held beside it. The port pair can have several members, and setAvailable keeps its count of
 * available ones in step.
 */
#include "connection/HxConStatus.h"

#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
#include "connection/HxConStatusRegistry.h"
#include "connection/HxMidiPortPair.h"
#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaObject>

// Both workers point back at this object, so it has to stay at one address for as long as they
// live; the header deletes copying.
HxConStatus::HxConStatus(HxConStatusRegistry* registry) : m_registry(registry)
{
    if (m_registry) {
        m_handle = m_registry->add(this);
    }
    m_writeWorker = std::make_unique<HxPresetXferWorker>();
    m_writeWorker->reset(true);
    m_writeWorker->setContext(this);
    m_readWorker = std::make_unique<HxPresetXferWorker>();
    m_readWorker->reset(false);
    m_readWorker->setContext(this);
}

HxConStatus::~HxConStatus()
{
    // The workers go first: they point back at this state.
    m_writeWorker.reset();
    m_readWorker.reset();
    if (m_registry) {
        m_registry->remove(m_handle);
    }
}

QString HxConStatus::stateName(int state)
{
    // NotOpened and IdentLogicError have no case here, so they come out as "Unknown" too.
    switch (state) {
    case Closed:
        return QStringLiteral("Closed");
    case Ready:
        return QStringLiteral("Ready");
    case WaitingForIdent:
        return QStringLiteral("WaitingForIdent");
    case WaitingForESNRead:
        return QStringLiteral("WaitingForESNRead");
    case WaitingForWritePresetResponce:
        return QStringLiteral("WaitingForWritePresetResponce");
    case WaitingForWatchdogIdent:
        return QStringLiteral("WaitingForWatchdogIdent");
    case WaitingForWatchdogReconnect:
        return QStringLiteral("WaitingForWatchdogReconnect");
    case WatingForESNWriteResult:
        return QStringLiteral("WatingForESNWriteResult");
    case BatchProcessingBusy:
        return QStringLiteral("BatchProcessingBusy");
    case WritePresetBusy:
        return QStringLiteral("WritePresetBusy");
    case FetchEditBufferBusy:
        return QStringLiteral("FetchEditBufferBusy");
    case FetchBusy:
        return QStringLiteral("FetchBusy");
    case Fetch_WaitingForPresetChecksum:
        return QStringLiteral("Fetch_WaitingForPresetChecksum");
    case LastBatchProcessingState:
        return QStringLiteral("LastBatchProcessingState");
    default:
        return QStringLiteral("Unknown");
    }
}

void HxConStatus::setDeviceIdentity(const HxDeviceIdentity& identity)
{
    m_identity = identity;
    // The description is derived from the identity's product and family and has to be rebuilt with
    // it, or preset offsets and templates would belong to the previous pedal.
    m_description =
        HxPresetDescription(m_identity.midiIdentity.memberId(), m_identity.midiIdentity.familyId());
}

QString HxConStatus::productName() const
{
    return m_identity.midiIdentity.productName();
}

QString HxConStatus::productAndChannel() const
{
    return QStringLiteral("%1.%2").arg(productName()).arg(identity().midiIdentity.channel());
}

QString HxConStatus::deviceLabel() const
{
    return QStringLiteral("%1:ch%2").arg(productName()).arg(m_identity.midiIdentity.channel());
}

QString HxConStatus::inPortName() const
{
    // The pair and its port may each be null; the name is empty then.
    return m_pair && m_pair->input ? m_pair->input->portName() : QString();
}

QString HxConStatus::outPortName() const
{
    return m_pair && m_pair->output ? m_pair->output->portName() : QString();
}

HxMidiData HxConStatus::headerWithEnd() const
{
    return HxMidiData::concatMidiData(m_identity.midiIdentity.header(), QByteArray(1, '\xF7'));
}

void HxConStatus::setAvailable(bool available)
{
    // Only a real change may pass: a repeated setAvailable(true) would count this pedal twice in
    // its pair.
    if (available == m_available) {
        return;
    }
    m_available = available;
    // The count goes to the pair set at this moment. Changing the pair while the pedal is
    // available would leave the old pair's count one too high.
    if (m_pair) {
        m_pair->availableCount += available ? 1 : -1;
    }
    if (available) {
        m_readyDeadline = -1;
    }
}

HxMidiData HxConStatus::wrapOutgoing(const HxMidiData& md) const
{
    if (md.isEmpty()) {
        return md;
    }
    // Template and number of data bytes by the status byte's high nibble.
    int index = -1;
    int dataBytes = 2;
    // The mask removes the channel in the low nibble, so B0 to BF all select template 0.
    switch (md.at(0) & 0xF0) {
    case 0xB0:
        index = 0;
        break;
    case 0x90:
        index = 1;
        break;
    case 0x80:
        index = 2;
        break;
    case 0xC0:
        index = 3;
        dataBytes = 1;
        break;
    default:
        return md;
    }
    const QString& fmt = m_description.channelMessageTemplates[size_t(index)];
    // The message must hold its status byte and all its data bytes: at least three bytes for a
    // note or control change, two for a program change. A description with no template for the
    // kind also leaves the message as it is.
    if (fmt.isEmpty() || md.size() <= dataBytes) {
        return md;
    }
    HxMidiData wrapped;
    if (dataBytes == 1) {
        wrapped.format(fmt, md.at(1));
    } else {
        wrapped.format(fmt, md.at(1), md.at(2));
    }
    return wrapped;
}

bool HxConStatus::isSharedBus() const
{
    // An unavailable pedal does not count as sharing the bus, even when its pair has other
    // members.
    return m_available && m_pair && m_pair->memberCount() > 1;
}

void HxConStatus::expectResponse(State state, const HxMidiData& msg, qint64 timeoutMs, qint64 now)
{
    if (now == -1) {
        now = QDateTime::currentMSecsSinceEpoch();
    }
    m_awaitedState = state;
    m_awaitedMessage = msg;
    // Source and tag mark the prepared message as input of this connection, since it is later
    // delivered through the port like received data.
    m_awaitedMessage.setSource(m_pair ? m_pair->input.get() : nullptr);
    m_awaitedMessage.setTag(m_handle);
    m_replyTimeout = timeoutMs;
    // With now at 10000 and a timeout of 500 the deadline is 10500. A second call replaces the
    // earlier wait, as only one is held.
    m_replyDeadline = now + timeoutMs;
    m_awaitingReply = true;
}

bool HxConStatus::checkMidiInTimeout(qint64 now)
{
    // A wait whose state the connection has left is ignored but not cancelled: the flag stays set,
    // and the wait counts again if that state returns before it is cleared.
    if (!m_awaitingReply || m_state != m_awaitedState) {
        return false;
    }
    if (now == -1) {
        now = QDateTime::currentMSecsSinceEpoch();
    }
    // The deadline itself already counts as expired: for 10500, a tick at 10499 is still in
    // progress and one at 10500 fires.
    if (now < m_replyDeadline) {
        qCDebug(hxlib_verbose).noquote()
            << deviceLabel() << "MIDI IN" << stateName() << "IN Progress";
        return true;
    }
    // Cleared before delivery, so that the next tick does not send the same timeout again.
    m_awaitingReply = false;
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("MIDI IN TIMEOUT: ") + stateName();
    // The queued call captures this copy by value, because m_awaitedMessage may already belong to
    // another wait when it runs.
    HxMidiData md = m_awaitedMessage;
    md.setTimestamp(now);
    // Queued like a message from the MIDI callback thread, so the input
    // handler never runs inside the watchdog tick that fired it; the call is
    // dropped if the port goes away first.
    if (HxMidiIn* input = m_pair ? m_pair->input.get() : nullptr) {
        QMetaObject::invokeMethod(
            input, [input, md] { emit input->dataIn(md); }, Qt::QueuedConnection);
    }
    return true;
}

void HxConStatus::queueCommand(const HxMidiData& msg, State state, int timeoutMs)
{
    m_commands.append(Command{msg, state, timeoutMs});
}

HxConStatus::Command HxConStatus::takeNextCommand()
{
    return m_commands.takeFirst();
}

void HxConStatus::clearCommands()
{
    m_commands.clear();
    m_segmentCursor = 0;
    // Ready with a timeout of -1 is the idle command: nothing to wait for and nothing to resend.
    m_currentCommand = HxConCommand{HxMidiData(), Ready, -1};
}

void HxConStatus::setPendingFetch(int offset, int count, quint8 progressOp, quint8 finishedOp)
{
    // Only one fetch is held, so a new one overwrites a fetch still pending.
    m_pendingFetch = HxPendingFetch{offset, count, progressOp, finishedOp};
}

HxMidiDataList_t HxConStatus::backupPresets() const
{
    HxMidiDataList_t presets;
    for (const HxPresetMidiData& segment : m_backupSegments) {
        presets += segment.presets;
    }
    return presets;
}

bool HxConStatus::hasStaleSegments() const
{
    for (const HxPresetMidiData& segment : m_backupSegments) {
        if (segment.checksum == 0) {
            return true;
        }
    }
    return false;
}

void HxConStatus::setFirstPingOnce(qint64 now)
{
    // Later pings leave the first time in place until clearFirstPing: with pings at 1000 and 3000,
    // sinceFirstPing(4000) gives 3000.
    if (m_firstPingTime == 0) {
        m_firstPingTime = now;
    }
}

qint64 HxConStatus::sinceFirstPing(qint64 now) const
{
    // Without the test for 0, the whole clock value would come back as elapsed time when no ping
    // is pending.
    return m_firstPingTime == 0 ? 0 : now - m_firstPingTime;
}
