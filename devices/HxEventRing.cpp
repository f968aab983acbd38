/*
 * Queues events with two counters that are never reset: the slot is the counter modulo 64, so
 * wrapping at 2^32 keeps both slot and count right.
 */
#include "devices/HxEventRing.h"

#include "midilib/HxLogCategories.h"

bool HxEventRing::push(quint32 event)
{
    if (count() >= capacity) {
        qCWarning(hxlib_errors).noquote() << QStringLiteral("Event ring full, event %1 dropped")
                                                 .arg(event, 8, 16, QLatin1Char('0'));
        return false;
    }
    m_events[m_write % capacity] = event;
    ++m_write;
    return true;
}

quint32 HxEventRing::take()
{
    const quint32 event = m_events[m_read % capacity];
    ++m_read;
    return event;
}
