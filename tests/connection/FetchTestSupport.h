/*
 * Installs itself as Qt's message handler and keeps the text of what is logged, for a test to
 * search afterwards. The handler is a static function, so it reaches the object through s_current,
 * under the mutex that also guards the lines. Only one object may live at a time, because the
 * destructor clears that pointer.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every log line written while it lives, from any thread.
class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker locker(&s_lock);
        s_current = this;
        m_previous = qInstallMessageHandler(&handler);
    }
    ~LogCapture()
    {
        // Handler first, pointer second: a message still on its way into handler() finds either a
        // live object or null.
        qInstallMessageHandler(m_previous);
        QMutexLocker locker(&s_lock);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool has(const QString& text) const { return count(text) > 0; }
    int count(const QString& text) const
    {
        QMutexLocker locker(&s_lock);
        int n = 0;
        for (const QString& line : m_lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    std::string text() const
    {
        QMutexLocker locker(&s_lock);
        return m_lines.join(QLatin1Char('\n')).toStdString();
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        QMutexLocker locker(&s_lock);
        if (s_current)
            s_current->m_lines << msg;
    }
    static inline QMutex s_lock;
    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
