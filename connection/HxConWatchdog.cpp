/*
 * Supervises the open connections from a periodic tick. A tick first checks that it came on time;
 * a late one only restarts the running waits. Otherwise connections that are closing, busy or
 * timed out on input are passed over, those not yet available go through the handshake check, and
 * available ones are pinged when quiet. A ping moves the state from Ready to
 * WaitingForWatchdogIdent, and an unanswered one ends in the worker's reportDeviceMissing, after
 * which the handshake check takes over. The pair's lastActivity is shared by its members.
 */
#include "connection/HxConWatchdog.h"

#include "connection/HxConStatus.h"
#include "connection/HxDeviceMgrWorker.h"
#include "connection/HxMidiPortPair.h"
#include "midilib/HxLogCategories.h"

#include <QDebug>

void HxConWatchdog::tick()
{
    // Returning here leaves m_lastTickTime old, which is why openPorts calls resync before the
    // next tick with connections.
    if (m_worker.connectionCount() == 0) {
        return;
    }
    const qint64 now = m_worker.timing().now();
    if (isTickLate(now)) {
        resyncDeadlines(now);
        return;
    }
    // The ids are a copy and are looked up again one by one, because reporting a pedal missing
    // emits a signal while the loop runs.
    for (quint32 id : m_worker.connectionIds()) {
        HxConStatus* stat = m_worker.status(id);
        if (!stat) {
            continue;
        }
        if (m_worker.isClosing(stat)) {
            qCDebug(hxlib_dbg).noquote()
                << stat->productAndChannel() << QStringLiteral("Watchdog will ignore, closing");
            continue;
        }
        if (stat->isBatchBusy()) {
            continue;
        }
        if (stat->checkMidiInTimeout(now)) {
            qCDebug(hxlib_verbose).noquote()
                << stat->deviceLabel() << QStringLiteral("Watchdog will ignore, MIDI IN T.O.");
            continue;
        }
        if (!stat->isAvailable()) {
            checkAndFixHungDevState(stat, now);
            continue;
        }
        watchAvailable(stat, now);
    }
}

void HxConWatchdog::watchAvailable(HxConStatus* stat, qint64 now)
{
    HxMidiPortPair* pair = stat->pair();
    const qint64 quiet = now - pair->lastActivity;
    // On a shared pair the measurement comes first: asking for saturation also starts or advances
    // the rate window, and that must happen even when a busy sibling ends the check below.
    if (stat->isSharedBus()) {
        const bool saturated = m_worker.isBusSaturated(stat, now);
        if (!siblingsIdle(stat, now)) {
            return;
        }
        const HxConStatus::State state = stat->state();
        if (saturated && (state == HxConStatus::Ready || state == HxConStatus::WaitingForIdent ||
                          state == HxConStatus::WaitingForWatchdogIdent)) {
            qCDebug(hxlib_verbose).noquote()
                << stat->productName() + QStringLiteral(" on saturated BUS, do nothing ")
                << pair->inputRate;
            // A saturated pair gets no ping, and one still pending is dropped by going back to
            // Ready, so it cannot run into the missing timeout.
            stat->setState(HxConStatus::Ready);
            pair->lastActivity = now;
            stat->clearAwaitingReply();
            return;
        }
    }

    switch (stat->state()) {
    case HxConStatus::Ready:
        stat->clearFirstPing();
        if (quiet > m_worker.timing().pingQuietMs) {
            // The quiet time starts again with the ping, so the repeat below is measured from here
            // and not from the last message.
            pair->lastActivity = now;
            stat->clearAwaitingReply();
            ping(stat);
        }
        break;
    case HxConStatus::WaitingForWatchdogIdent: {
        stat->setFirstPingOnce(now);
        // Counted from the first ping of the series, not the latest, so repeats do not postpone
        // the verdict. With a missing timeout of 5000 ms and 3200 ms gone, a late reply logs 1800
        // ms left.
        const qint64 since = stat->sinceFirstPing(now);
        if (since > m_worker.timing().missingTimeoutMs) {
            qCDebug(hxlib_dbg).noquote()
                << stat->deviceLabel()
                << QStringLiteral("TIMEOUT waiting for 'ping' return; DEVICE HAS GONE MISSING");
            if (!stat->isSharedBus()) {
                m_worker.reportDeviceMissing(stat);
                break;
            }
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("SHARED BUS DEVICE, assume everyone is gone");
            // Only one member is pinged for the whole pair, so its silence stands for all of them
            // and every connection on the same pair is reported.
            for (quint32 id : m_worker.connectionIds()) {
                HxConStatus* other = m_worker.status(id);
                if (!other || other->pair() != pair) {
                    continue;
                }
                qCDebug(hxlib_dbg).noquote()
                    << QStringLiteral("Report Unavailable ") + other->deviceLabel();
                m_worker.reportDeviceMissing(other);
            }
        } else if (quiet > m_worker.timing().pingRepeatMs) {
            qCDebug(hxlib_dbg).noquote()
                << stat->deviceLabel()
                << QStringLiteral("The 'ping' response is LATE, reissuing. time left: %1ms")
                       .arg(m_worker.timing().missingTimeoutMs - since);
            ping(stat);
        }
        break;
    }
    default:
        break;
    }
}

void HxConWatchdog::ping(HxConStatus* stat)
{
    m_worker.sendIdentityRequest(stat, HxConStatus::WaitingForWatchdogIdent, 255);
}

// Serves connections that are not available, including those reportDeviceMissing has just put back
// to WaitingForIdent. That state is asked again at every retry interval until the pedal answers;
// any other state gets one deadline and then falls back to WaitingForIdent.
void HxConWatchdog::checkAndFixHungDevState(HxConStatus* stat, qint64 nowts)
{
    if (stat->state() == HxConStatus::WaitingForIdent) {
        // A lost identity reply (or a pedal that went away and came back)
        // would otherwise leave the connection waiting for good.
        if (stat->readyDeadline() == -1) {
            stat->setReadyDeadline(nowts + m_worker.timing().identityRetryMs);
            return;
        }
        if (nowts < stat->readyDeadline()) {
            return;
        }
        // A request on a shared pair would be answered into a sibling's job;
        // the pedal is asked on the first tick after the job.
        if (isSiblingBusy(stat)) {
            // The deadline stays expired here, so the next tick tries again at once instead of
            // waiting another interval.
            qCDebug(hxlib_verbose).noquote()
                << stat->deviceLabel() << QStringLiteral("identity asked later: sibling busy");
            return;
        }
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("Asking ") + stat->deviceLabel() +
                                            QStringLiteral(" for its identity again");
        stat->setReadyDeadline(nowts + m_worker.timing().identityRetryMs);
        m_worker.sendIdentityRequest(stat, HxConStatus::WaitingForIdent, 255);
        return;
    }
    if (stat->readyDeadline() == -1) {
        stat->setReadyDeadline(nowts + m_worker.timing().hungDeadlineMs);
    }
    if (nowts < stat->readyDeadline()) {
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("Waiting on ") + stat->deviceLabel() +
                                            QStringLiteral(" to come ready, time left: ") +
                                            QString::number(stat->readyDeadline() - nowts);
        return;
    }
    qCDebug(hxlib_dbg).noquote() << stat->deviceLabel() + QStringLiteral(" was hung in ") +
                                        stat->stateName() +
                                        QStringLiteral(
                                            " setting connection state to 'WaitingForIdent'");
    stat->setState(HxConStatus::WaitingForIdent);
}

bool HxConWatchdog::isSiblingBusy(const HxConStatus* stat)
{
    if (!stat->pair()) {
        return false;
    }
    for (const HxConStatus* other : stat->pair()->states()) {
        if (other != stat && other->isBatchBusy()) {
            return true;
        }
    }
    return false;
}

bool HxConWatchdog::isTickLate(qint64 now)
{
    // A last tick time of 0 means there was none yet, which is never late. With a limit of 1000
    // ms, a tick at 6500 after one at 5000 is late.
    const bool late = m_lastTickTime != 0 && now - m_lastTickTime > m_worker.timing().lateTickMs;
    if (late) {
        for (const HxConStatus* stat : m_worker.openStates()) {
            if (!stat->isBatchBusy()) {
                continue;
            }
            qCDebug(hxlib_verbose).noquote()
                << stat->productAndChannel() +
                       QStringLiteral(
                           " WATCH DOG IS LATE BUT THIS DEVICE IS BUSY IN A BATCH PROCESS");
            break;
        }
    }
    // Stored for a late tick too, so the following one is judged from here and normal watching
    // resumes.
    m_lastTickTime = now;
    return late;
}

void HxConWatchdog::resyncDeadlines(qint64 now)
{
    for (HxConStatus* stat : m_worker.openStates()) {
        // Replies that came in during the gap may still be queued behind this tick, so a pending
        // reply gets its whole timeout again instead of expiring now.
        if (m_worker.isAwaitingReply(stat)) {
            stat->setReplyDeadline(now + stat->replyTimeout());
        } else if (HxConStatus::isHandshakeState(stat->state())) {
            stat->pair()->lastActivity = now;
            stat->clearAwaitingReply();
        }
    }
}

bool HxConWatchdog::siblingsIdle(HxConStatus* stat, qint64 now)
{
    HxMidiPortPair* pair = stat->pair();
    // With a single available pedal on the pair there is no one to wait for, so it may be pinged
    // even if it is not the owner.
    if (pair->availableCount == 1) {
        return true;
    }
    // On a shared pair only the owner is pinged.
    if (!stat->isSharedBus() || stat->memberId() != -1) {
        return false;
    }
    bool idle = true;
    for (HxConStatus* member : qAsConst(pair->members)) {
        if (!member->isBatchBusy()) {
            continue;
        }
        qCDebug(hxlib_verbose).noquote()
            << member->deviceLabel() << QStringLiteral("on shared port has sibling busy");
        // A sibling's job counts as activity on the pair, so the quiet time only starts once the
        // job is over.
        pair->lastActivity = now;
        stat->clearAwaitingReply();
        idle = false;
    }
    return idle;
}
