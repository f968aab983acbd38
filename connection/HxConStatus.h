#pragma once

#include "connection/HxSegmentReplyTracker.h"
#include "devices/HxDeviceIdentity.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

class HxConStatusRegistry;
struct HxMidiPortPair;
class HxPresetXferWorker;

/// Presets of a backup, 20 to a segment. A checksum of 0 marks a segment
/// whose presets must be read from the pedal again.
struct HxPresetMidiData
{
    quint32 checksum = 0;
    HxMidiDataList_t presets;
};
using HxPresetMidiDataList_t = QList<HxPresetMidiData>;

/// The fetch to run once the backup segments have been checked.
struct HxPendingFetch
{
    int offset = 0;
    int count = 0;
    quint8 progressOp = 0;
    quint8 finishedOp = 0;
};

/// The device worker's state of one opened pedal: where it is in the
/// handshake, watchdog and batch machinery, the reply it waits for, its command
/// queue and its two preset transfer workers. Worker thread only.
class HxConStatus
{
public:
    /// Codes below BatchProcessingBusy are connection states, the rest batch states.
    enum State
    {
        /// Not opened yet.
        NotOpened = 0,
        /// The identity handshake found the pedal already available.
        IdentLogicError = 1,
        Closed = 2,
        Ready = 4,
        WaitingForIdent = 6,
        WaitingForESNRead = 7,
        WaitingForWritePresetResponce = 8,
        WaitingForWatchdogIdent = 9,
        WaitingForWatchdogReconnect = 10,
        WatingForESNWriteResult = 11,
        BatchProcessingBusy = 256,
        WritePresetBusy = 257,
        FetchEditBufferBusy = 258,
        FetchBusy = 259,
        Fetch_WaitingForPresetChecksum = 260,
        LastBatchProcessingState = 500
    };

    /// One request of the command queue.
    struct Command
    {
        HxMidiData message;
        State awaitedState = Ready;
        /// -1: nothing to wait for (and nothing to resend).
        int timeoutMs = -1;
    };

    /// In the identity handshake, the serial-number check or a watchdog wait.
    static bool isHandshakeState(State state)
    {
        return state >= WaitingForIdent && state <= WatingForESNWriteResult;
    }

    /// With a registry the state takes a handle from it for the tag of its
    /// messages and gives it back when destroyed; without one its handle is 0.
    explicit HxConStatus(HxConStatusRegistry* registry = nullptr);
    ~HxConStatus();
    HxConStatus(const HxConStatus&) = delete;
    HxConStatus& operator=(const HxConStatus&) = delete;

    /// "Unknown" for a code the table does not name.
    static QString stateName(int state);
    QString stateName() const { return stateName(m_state); }

    /// The tag of every message received on this connection's pair (when it
    /// owns the pair) and of its awaited message.
    quint32 handle() const { return m_handle; }

    State state() const { return m_state; }
    void setState(State state) { m_state = state; }
    bool isBatchBusy() const
    {
        return m_state >= BatchProcessingBusy && m_state <= LastBatchProcessingState;
    }
    /// Neither in the handshake, a watchdog wait nor a batch: what closing waits for.
    bool isAtRest() const { return m_state < WaitingForIdent; }

    HxMidiPortPair* pair() const { return m_pair; }
    void setPair(HxMidiPortPair* pair) { m_pair = pair; }

    void setDeviceIdentity(const HxDeviceIdentity& identity);
    const HxDeviceIdentity& identity() const { return m_identity; }
    /// Made from the identity's product and family.
    const HxPresetDescription& description() const { return m_description; }
    QString productName() const;
    /// "Drevon:ch0"
    QString deviceLabel() const;
    /// "Drevon.0": the product name and the MIDI channel.
    QString productAndChannel() const;
    QString inPortName() const;
    QString outPortName() const;
    /// F0 00 01 55 12 pp F7.
    HxMidiData headerWithEnd() const;

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    bool wrapChannelMessages() const { return m_wrapChannelMessages; }
    void setWrapChannelMessages(bool wrap) { m_wrapChannelMessages = wrap; }
    /// A control change, note or program change in the pedal's own sysex
    /// form (without its channel); any other message, or one too short for
    /// its kind, unchanged. Applied to what is sent when wrapping is on.
    HxMidiData wrapOutgoing(const HxMidiData& md) const;

    bool isAvailable() const { return m_available; }
    /// Keeps the pair's available count; becoming available clears the ready deadline.
    void setAvailable(bool available);
    bool isSharedBus() const;
    bool isClosing() const { return m_closing; }
    void setClosing(bool closing) { m_closing = closing; }
    /// -1: not set.
    qint64 readyDeadline() const { return m_readyDeadline; }
    void setReadyDeadline(qint64 ms) { m_readyDeadline = ms; }
    /// -1 for the pair's owner, else the pair's member count when it joined.
    int memberId() const { return m_memberId; }
    void setMemberId(int id) { m_memberId = id; }

    bool checkEsn() const { return m_checkEsn; }
    void setCheckEsn(bool check) { m_checkEsn = check; }
    int retries() const { return m_retries; }
    void setRetries(int retries) { m_retries = retries; }
    const HxMidiData& esnWriteMessage() const { return m_esnWriteMessage; }
    void setEsnWriteMessage(const HxMidiData& md) { m_esnWriteMessage = md; }

    HxPresetXferWorker* readWorker() const { return m_readWorker.get(); }
    HxPresetXferWorker* writeWorker() const { return m_writeWorker.get(); }

    /// Records the reply the connection waits for in the given state: at the
    /// deadline (now + timeoutMs; now -1 is the current clock) msg is
    /// delivered through the pair's input as if the pedal had sent it.
    void expectResponse(State state, const HxMidiData& msg, qint64 timeoutMs, qint64 now = -1);
    /// False unless a reply is awaited in the current state. At the deadline
    /// the awaited message goes out (queued, as received input does); true
    /// then and while the wait is still running.
    bool checkMidiInTimeout(qint64 now);
    bool isAwaitingReply() const { return m_awaitingReply; }
    void clearAwaitingReply() { m_awaitingReply = false; }
    State awaitedState() const { return m_awaitedState; }
    const HxMidiData& awaitedMessage() const { return m_awaitedMessage; }
    qint64 replyDeadline() const { return m_replyDeadline; }
    void setReplyDeadline(qint64 ms) { m_replyDeadline = ms; }
    qint64 replyTimeout() const { return m_replyTimeout; }

    void queueCommand(const HxMidiData& msg, State state, int timeoutMs);
    /// The queue must not be empty.
    Command takeNextCommand();
    bool hasCommands() const { return !m_commands.isEmpty(); }
    int commandCount() const { return m_commands.size(); }
    /// Also resets the segment cursor and the current command.
    void clearCommands();
    Command currentCommand() const { return m_currentCommand; }
    void setCurrentCommand(const Command& cmd) { m_currentCommand = cmd; }

    void setPendingFetch(int offset, int count, quint8 progressOp, quint8 finishedOp);
    const HxPendingFetch& pendingFetch() const { return m_pendingFetch; }
    void setBackupSegments(const HxPresetMidiDataList_t& segments) { m_backupSegments = segments; }
    const HxPresetMidiDataList_t& backupSegments() const { return m_backupSegments; }
    HxPresetMidiDataList_t& backupSegments() { return m_backupSegments; }
    /// Every preset of every segment, in segment order.
    HxMidiDataList_t backupPresets() const;
    bool hasStaleSegments() const;
    int segmentCursor() const { return m_segmentCursor; }
    void setSegmentCursor(int cursor) { m_segmentCursor = cursor; }
    HxSegmentReplyTracker& segmentReplies() { return m_segmentReplies; }

    HxMidiData lastEditBuffer() const { return m_lastEditBuffer; }
    void setLastEditBuffer(const HxMidiData& md) { m_lastEditBuffer = md; }

    /// Sets the first ping time unless one is set.
    void setFirstPingOnce(qint64 now);
    /// 0 when no ping is pending.
    qint64 sinceFirstPing(qint64 now) const;
    qint64 firstPingTime() const { return m_firstPingTime; }
    void clearFirstPing() { m_firstPingTime = 0; }

private:
    HxConStatusRegistry* m_registry = nullptr;
    quint32 m_handle = 0;
    qint64 m_readyDeadline = -1;
    HxMidiPortPair* m_pair = nullptr;
    HxPresetDescription m_description;
    bool m_wrapChannelMessages = false;
    State m_state = NotOpened;
    bool m_checkEsn = true;
    int m_retries = 2;
    HxMidiData m_esnWriteMessage;
    bool m_available = false;
    bool m_closing = false;
    HxDeviceIdentity m_identity;
    int m_index = -1;
    std::unique_ptr<HxPresetXferWorker> m_readWorker;
    std::unique_ptr<HxPresetXferWorker> m_writeWorker;
    HxPresetMidiDataList_t m_backupSegments;
    HxPendingFetch m_pendingFetch;
    bool m_awaitingReply = false;
    State m_awaitedState = NotOpened;
    HxMidiData m_awaitedMessage;
    qint64 m_replyDeadline = 0;
    qint64 m_replyTimeout = 0;
    QList<Command> m_commands;
    int m_segmentCursor = 0;
    HxSegmentReplyTracker m_segmentReplies;
    Command m_currentCommand;
    int m_memberId = -1;
    HxMidiData m_lastEditBuffer;
    qint64 m_firstPingTime = 0;
};

using HxConCommand = HxConStatus::Command;
