#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class HxMidiOut;
class HxState;
class HxXferProgress;
class QStateMachine;

/// The preset transfer of HxPresetXferWorker in the form of a Qt state
/// machine, reporting to a progress window. One state, "sendNext", is entered
/// once per message; events move the machine on to it again (1014) or to the
/// owner's done (1013), error (1015, 1016) or cancel (1018) state. A read
/// ends at the first refusal or bad preset; write refusals and silence are
/// retried with the output throttled back.
///
/// As in the worker, only the answer to the message in flight counts (same
/// opcode and preset number; for a write, the pedal's reply to that preset),
/// so a late answer can neither shift the presets read nor mark an unwritten
/// preset as written; and every transfer ends with exactly one xferComplete.
///
/// Never started: nothing in the program creates one, since the transfer
/// worker moves every preset. It is built and tested only.
class HxXferMachine : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultTimeout = 2000;
    static constexpr int defaultRetryBudget = 4;
    static constexpr int defaultResendPause = 100;

    static constexpr int allDoneEvent = 13;
    static constexpr int sentOkEvent = 14;
    static constexpr int badReplyEvent = 15;
    static constexpr int noReplyEvent = 16;
    static constexpr int cancelEvent = 18;

    explicit HxXferMachine(QObject* parent = nullptr);

    /// Milliseconds the GUI thread sleeps before a resend.
    void setResendPause(int ms) { m_resendPauseMs = qMax(0, ms); }
    bool isWriteMachine() const { return m_writeMachine; }
    bool isRunning() const { return m_running; }
    const HxMidiDataList_t& receivedPresets() const { return m_received; }
    const HxMidiDataList_t& writtenPresets() const { return m_written; }

signals:
    void xferComplete();

public slots:
    HxState* setupStateMachine(QStateMachine* m, HxMidiOut* out, HxState* doneState,
                               HxState* errorState, HxState* cancelState);
    void sendNext_entered();
    void replySlotForDataIn(HxMidiData data);
    bool verifyPresetData(HxMidiData data, HxXferProgress* progDialog,
                          const HxPresetDescription* devinfo);
    void replySlotForDataOut(HxMidiData data);
    void xferTimeout();
    int getTimeout() const { return m_timeoutMs; }
    void setTimeout(int val);
    void setCancel();
    /// \a progressDialog is not owned and must outlive the transfer.
    void setProgressDialog(HxXferProgress* progressDialog);
    void go(const HxPresetDescription& devDetails);
    bool hadErrorOrCancled() const { return m_error || m_cancelled; }
    void clearErrorStatus();
    void append(const HxMidiData& cmdStr);
    void reset(bool isWriteMachine);

private:
    bool isCancelled();
    void send();
    void resend(const char* throttleReason);
    void fail(int event, const char* shown);
    void finish(int event);
    void post(int event);
    void throttleOutput(const char* why);
    void showError(const QString& text);
    const char* directionName() const;

    int m_timeoutMs = defaultTimeout;
    QTimer m_timer;
    bool m_cancelled = false;
    bool m_error = false;
    HxXferProgress* m_progress = nullptr;
    QPointer<QStateMachine> m_machine;
    HxMidiOut* m_output = nullptr;
    HxMidiDataList_t m_commands;
    HxMidiDataList_t m_received;
    HxMidiData m_current;
    HxPresetDescription m_details;
    int m_retriesLeft = defaultRetryBudget;
    int m_retryBudget = defaultRetryBudget;
    bool m_writeMachine = false;
    HxMidiDataList_t m_written;
    int m_resendPauseMs = defaultResendPause;
    // From go() to the end event; outside it nothing is sent or taken.
    bool m_running = false;
    // A message is out and unanswered: only then do replies and time-outs count.
    bool m_inFlight = false;
};
