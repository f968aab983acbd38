#pragma once

#include "midilib/HxMidi.h"
#include "midilib/HxMidiData.h"

#include <QElapsedTimer>
#include <QTimer>

#include <deque>
#include <memory>

class RtMidiOut;

/// A MIDI output port. Messages go out whole until setThrottle(true); from then
/// on in pieces of throttleSize() bytes, each followed by a pause of
/// throttleDelay() microseconds. The sending thread is blocked for the pauses,
/// unless the port is paced by its timer (setPacedByTimer).
class HxMidiOut : public HxMidi
{
    Q_OBJECT
public:
    explicit HxMidiOut(QObject* parent = nullptr);
    ~HxMidiOut() override;

    RtMidi* rtMidi() const override;
    bool createRtMidi() override;
    void destroyRtMidi() override;

    void setThrottle(bool on);
    /// Pieces then go out on a timer of the port, in order with every later
    /// message, and the sending thread (which needs an event loop) goes on
    /// at once: one slow pedal does not hold up the others on that thread.
    void setPacedByTimer(bool on) { m_pacedByTimer = on; }
    bool isPacedByTimer() const { return m_pacedByTimer; }
    /// Milliseconds until everything handed over has gone out, the pause
    /// after the last piece included; 0 when nothing waits.
    int pendingMs() const;

    void aboutToClose() override;
    bool handshakeEnabled() const { return m_handshake; }

    /// Piece size and pause (microseconds) in use; compare them with the
    /// throttle values to see whether the port already sends in pieces.
    int splitSize() const { return m_splitSize; }
    int splitDelay() const { return m_splitDelay; }
    static constexpr int throttleSize() { return 32; }
    static constexpr int throttleDelay() { return 20000; }

signals:
    /// Every message or piece handed to the MIDI system.
    void dataOutMonitor(HxMidiData data);

public slots:
    void dataOut(HxMidiData data);
    void dataOut(QString hexStr);
    void dataOut(const char* hexStr);
    void dataOutSplit(HxMidiData data, int maxMsg, int delayPerMsg);
    bool dataOutNoSplit(HxMidiData data);
    void dataOutThrottled(HxMidiData data);

private:
    struct Piece
    {
        HxMidiData bytes;
        quint64 message = 0;
        int pauseUs = 0;
    };

    void queue(const HxMidiDataList_t& pieces, int pauseUs);
    void sendDuePieces();

    std::unique_ptr<RtMidiOut> m_rtMidiOut;
    bool m_pacedByTimer = false;
    std::deque<Piece> m_queue;
    quint64 m_messages = 0;
    QTimer m_paceTimer;
    // When the pause after the piece sent last ends.
    QElapsedTimer m_clock;
    qint64 m_pauseEndsUs = 0;
    int m_splitSize = 0;
    int m_splitDelay = 0;
    bool m_handshake = false;
};
