#pragma once

#include <QtGlobal>

#include <functional>

class HxMidiData;

/// The times the device worker's handshake and watchdog go by, and the clock
/// they are read against. The defaults are the pedals' own; tests shorten
/// them or drive a clock of their own so that they need not wait in real time.
class HxWorkerTiming
{
public:
    using Clock = std::function<qint64()>;

    /// Period of the watchdog tick.
    int tickIntervalMs = 200;
    /// A tick later than this after the one before only resynchronises the waits.
    int lateTickMs = 300;
    /// How long a ping may stay unanswered before the pedal counts as missing.
    int missingTimeoutMs = 2000;
    /// A Ready pedal quiet for longer is pinged.
    int pingQuietMs = 1000;
    /// A pending ping is sent again when the pair has been quiet for longer.
    int pingRepeatMs = 400;
    /// After its identity reply a pedal must be Ready within this time.
    int readyDeadlineMs = 2000;
    /// Deadline for a pedal found hung in the handshake without one.
    int hungDeadlineMs = 1500;
    /// Length of a recorded reply expectation.
    int replyTimeoutMs = 500;
    /// How long closing waits for a busy connection to come to rest.
    int closeWaitMs = 1000;
    /// A pedal that is not available and has not answered its identity
    /// request is asked again after this long.
    int identityRetryMs = 1000;

    /// Milliseconds since the epoch, or the test's clock when one is set.
    qint64 now() const;
    /// The clock is read on the worker thread only; an empty clock restores the system's.
    void setClock(const Clock& clock) { m_clock = clock; }
    /// When a message arrived, on this clock. Input ports stamp messages with
    /// the system clock, so under a test clock the time of handling stands in.
    qint64 receiveTime(const HxMidiData& md) const;

private:
    Clock m_clock;
};
