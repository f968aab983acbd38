#pragma once

#include <QtGlobal>

class HxConStatus;
class HxDeviceMgrWorker;

/// The device worker's watchdog: on every tick it pings the pedals that have
/// gone quiet, reports those whose ping stays unanswered, puts connections
/// that hang in the handshake back to waiting for their identity, and after
/// a late tick only resynchronises the waits. On a shared pair only the
/// owner is pinged. Worker thread only; the worker's timer drives tick().
class HxConWatchdog
{
public:
    explicit HxConWatchdog(HxDeviceMgrWorker& worker) : m_worker(worker) {}

    void tick();
    /// A connection that is not yet available.
    void checkAndFixHungDevState(HxConStatus* stat, qint64 now);
    /// Counts now as the last tick, so that the next one is not late.
    void resync(qint64 now) { m_lastTickTime = now; }
    bool isTickLate(qint64 now);
    void resyncDeadlines(qint64 now);
    /// Asked on a shared pair only: whether stat may be pinged.
    bool siblingsIdle(HxConStatus* stat, qint64 now);

private:
    void watchAvailable(HxConStatus* stat, qint64 now);
    void ping(HxConStatus* stat);
    /// Another pedal on stat's pair runs a batch job.
    static bool isSiblingBusy(const HxConStatus* stat);

    HxDeviceMgrWorker& m_worker;
    qint64 m_lastTickTime = 0;
};
