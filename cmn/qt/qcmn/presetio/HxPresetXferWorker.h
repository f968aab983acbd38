#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QObject>
#include <QTimer>

#include <atomic>

class HxMidiOut;

// The per-connection state of the connection layer. The worker never looks
// inside it; it only hands it back with every signal.
class HxConStatus;
Q_DECLARE_OPAQUE_POINTER(HxConStatus*)

enum HxXferCompleteReason
{
    XferCancelled = 1,
    XferCompleted = 2,
    XferTimedOut = 3,
    XferFailed = 4
};

/// Moves a list of presets between the program and one pedal, one message in
/// flight at a time. The read direction sends preset read requests and
/// collects the presets answered; the write direction sends 650-byte presets
/// and waits for each acknowledgement. Bad replies, refusals and silence are
/// retried after a pause. The pause runs on a timer of the worker, never by
/// sleeping: the thread is shared with every other pedal's transfers.
///
/// A reply counts only when it answers the message in flight: a read reply
/// must carry the requested preset number, a write acknowledgement or refusal
/// the number of the preset just sent. Anything else is ignored and costs no
/// retry, so a late answer to an earlier attempt can neither shift the
/// received presets nor mark an unwritten preset as written.
class HxPresetXferWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultReplyTimeout = 1000;
    static constexpr int defaultResendPause = 100;
    static constexpr int defaultRetryBudget = 8;

    explicit HxPresetXferWorker(QObject* parent = nullptr);

    /// Ends the running transfer at its next reply, time-out or step. Any thread.
    void cancel();
    void setContext(HxConStatus* context);
    HxConStatus* context() const { return m_context; }
    void progressStep(const HxMidiData& md);

    /// Milliseconds to wait for each reply.
    void setReplyTimeout(int ms);
    int replyTimeout() const { return m_timeoutMs; }
    /// Milliseconds to wait before a resend; 0 resends at once.
    void setResendPause(int ms);
    int resendPause() const { return m_resendPauseMs; }

    bool isWriteMachine() const { return m_writeMachine; }
    bool isRunning() const { return m_running; }
    /// Presets read so far in their 650-byte form; kept until the next reset().
    const HxMidiDataList_t& receivedPresets() const { return m_received; }

signals:
    void xferComplete(HxConStatus* context, HxXferCompleteReason reason);
    /// Declared for receivers that look for it; never emitted.
    void deviceACK();
    /// current counts from 1. lastPreset is the preset read (650-byte form) or
    /// the pedal's acknowledgement of the preset written.
    void progressUpdate(HxConStatus* context, int current, int total,
                        HxMidiData lastPreset = HxMidiData());

public slots:
    void processNextCommand();
    void replySlotForDataIn(const HxMidiData& data);
    /// The pedal's compact read reply leaves out the fixed filler in the middle
    /// of a preset; this restores the 650-byte preset dump. Empty when the
    /// reply is too short for the data-byte count it declares.
    HxMidiData produceDataForPresetRead(const HxMidiData& data);
    void replySlotForDataOut(const HxMidiData& data);
    bool verifyPresetData(const HxMidiData& data, const HxPresetDescription& desc);
    void xferTimeout();
    void go(const HxPresetDescription& desc, HxMidiOut* midiOut);
    void append(const HxMidiData& cmdStr, int idx = -1);
    void append(const HxMidiDataList_t& cmdList);
    void reset(bool isWriteMachine);
    /// Kept for callers that invoke it by name; has no effect.
    void midiDataList();

private:
    /// Takes the next command and sends it; there must be one.
    void sendNextCommand();
    void finish(HxXferCompleteReason reason);
    void send();
    /// Sends the message in flight again after the pause, throttling the
    /// output first when throttleWhy is given. Replies that come meanwhile
    /// are handled after the resend, as answers to it.
    void resendAfterPause(const char* throttleWhy);
    void resendNow();
    void throttleOutput(const char* why);
    /// False, with the reply kept for after the resend, while a pause runs.
    bool takeNow(const HxMidiData& data, bool write);
    const char* directionName() const;
    bool isReadRequest() const;
    int currentPresetNumber() const;
    HxMidiData writeReplyFor(quint8 code) const;

    QTimer m_timer;
    QTimer m_pauseTimer;
    const char* m_pauseThrottleWhy = nullptr;
    struct HeldReply
    {
        HxMidiData data;
        bool write = false;
    };
    QList<HeldReply> m_held;
    bool m_error = false;
    HxMidiOut* m_output = nullptr;
    int m_timeoutMs = defaultReplyTimeout;
    int m_resendPauseMs = defaultResendPause;
    HxMidiDataList_t m_commands;
    HxMidiDataList_t m_received;
    HxMidiData m_current;
    HxPresetDescription m_description;
    int m_retryBudget = defaultRetryBudget;
    bool m_writeMachine = false;
    std::atomic<bool> m_cancel{false};
    int m_total = 0;
    int m_count = 0;
    HxConStatus* m_context = nullptr;
    int m_retriesLeft = defaultRetryBudget;
    quint8 m_commandByte = 0;
    // From go() to xferComplete or reset(); outside it replies and time-outs
    // are ignored, so a stray reply can never complete a transfer twice.
    bool m_running = false;
};
