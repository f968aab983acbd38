/*
 * Routes Qt's messages through its own handler from construction to destruction and keeps the
 * warnings, dropping other message types.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects warning lines, as "category:text", while it lives.
class WarningCapture
{
public:
    // Only one may live at a time, since the static handler finds its object through s_current and
    // the destructor sets that to null.
    WarningCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&handler);
    }
    ~WarningCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    QStringList lines;

private:
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
    {
        if (s_current && type == QtWarningMsg) {
            s_current->lines << QString::fromLatin1(ctx.category) + QLatin1Char(':') + msg;
        }
    }
    static inline WarningCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};
