#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every log line, as "category:text", while it lives, with all hxlib
// categories switched on so debug and verbose lines are seen too.
class LogCapture
{
public:
    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&handler);
        QLoggingCategory::setFilterRules(QStringLiteral("hxlib_*=true"));
    }
    ~LogCapture()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Whether a line of the category contains the text.
    bool has(const char* category, const QString& text) const
    {
        const QString prefix = QString::fromLatin1(category) + QLatin1Char(':');
        for (const QString& line : lines) {
            if (line.startsWith(prefix) && line.contains(text)) {
                return true;
            }
        }
        return false;
    }

    QStringList lines;

private:
    static void handler(QtMsgType, const QMessageLogContext& ctx, const QString& msg)
    {
        if (s_current) {
            s_current->lines << QString::fromLatin1(ctx.category) + QLatin1Char(':') + msg;
        }
    }
    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};
