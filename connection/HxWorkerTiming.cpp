/*
 * Reads the worker's time from the clock that was set or else the system's, and dates unstamped
 * messages by it.
 */
#include "connection/HxWorkerTiming.h"

#include "midilib/HxMidiData.h"

#include <QDateTime>

qint64 HxWorkerTiming::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

qint64 HxWorkerTiming::receiveTime(const HxMidiData& md) const
{
    if (m_clock || md.timestamp() == 0) {
        return now();
    }
    return md.timestamp();
}
