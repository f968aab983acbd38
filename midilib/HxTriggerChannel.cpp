#include "midilib/HxTriggerChannel.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>

HxTriggerChannel::HxTriggerChannel(const QString& pattern)
{
    setPattern(pattern);
}

HxTriggerChannel::~HxTriggerChannel() = default;

void HxTriggerChannel::setPattern(const QString& pattern)
{
    QString text = pattern;
    text.remove(QLatin1Char(' '));
    text.remove(QStringLiteral("0x"));
    QMutexLocker locker(&m_lock);
    m_pattern = QRegularExpression(text);
    m_queue.clear();
}

QRegularExpression HxTriggerChannel::pattern() const
{
    QMutexLocker locker(&m_lock);
    return m_pattern;
}

bool HxTriggerChannel::push(const HxMidiData& message)
{
    bool overflow = false;
    {
        QMutexLocker locker(&m_lock);
        m_queue.append(message);
        ++m_pushCount;
        if (m_queue.size() > maxQueued) {
            m_queue.removeLast();
            overflow = true;
        }
        // Queue and waiter share this lock, so a waiter is either before its
        // check of the queue or inside the condition wait: nothing is missed.
        m_condition.wakeAll();
    }
    if (overflow) {
        qDebug().noquote() << QStringLiteral("HxTriggerChannel Overflow: %1\n")
                                  .arg(reinterpret_cast<quintptr>(this));
    }
    return true;
}

bool HxTriggerChannel::wait(int ms)
{
    QDeadlineTimer deadline(ms < 0 ? -1 : ms, Qt::PreciseTimer);
    QMutexLocker locker(&m_lock);
    // Woken early without a message (spuriously) the wait simply goes on.
    while (m_queue.isEmpty()) {
        if (!m_condition.wait(&m_lock, deadline)) {
            return !m_queue.isEmpty();
        }
    }
    return true;
}

bool HxTriggerChannel::take(HxMidiData& out)
{
    QMutexLocker locker(&m_lock);
    if (m_queue.isEmpty()) {
        return false;
    }
    out = m_queue.takeFirst();
    return true;
}

int HxTriggerChannel::pushCount() const
{
    QMutexLocker locker(&m_lock);
    return m_pushCount;
}
