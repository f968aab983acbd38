#pragma once

#include "midilib/HxMidi.h"
#include "midilib/HxMidiData.h"

#include <memory>

class RtMidiOut;

/// A MIDI output port. Messages go out whole until setThrottle(true); from then
/// on in pieces of throttleSize() bytes, each followed by a pause of
/// throttleDelay() microseconds. The sending thread is blocked for the pauses.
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
    std::unique_ptr<RtMidiOut> m_rtMidiOut;
    int m_splitSize = 0;
    int m_splitDelay = 0;
    bool m_handshake = false;
};
