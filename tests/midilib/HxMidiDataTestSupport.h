#pragma once

#include "midilib/HxMidiData.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <ostream>

// Collects every log line while it lives, so a test can check the lines an
// operation is meant to write. Lines still go nowhere else meanwhile.
class LogCapture
{
public:
    struct Line
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Line> lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Line& l : lines())
            out << l.text;
        return out;
    }
    int count() const { return lines().size(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
    {
        LogCapture* self = s_current;
        if (!self)
            return;
        QMutexLocker lock(&self->m_mutex);
        self->m_lines.append({type, QString::fromLatin1(ctx.category ? ctx.category : ""), msg});
    }

    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<Line> m_lines;
};

// Hex text of a record, two upper-case digits a byte, no separators.
inline QString hexOf(const HxMidiData& md)
{
    return md.toHexString();
}

// A record from compact hex text; test data is always valid hex.
inline HxMidiData fromHex(const char* hex)
{
    return HxMidiData(QByteArray::fromHex(hex));
}

// Lets GoogleTest print texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
