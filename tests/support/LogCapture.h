#pragma once

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <string>

/// Collects every log line written while it lives, from any thread, so a
/// test can check the lines an operation is meant to write. The lines go
/// nowhere else meanwhile. Captures may overlap; each sees the lines written
/// while it lives.
///
/// With HxlibOn every message type of the hxlib_* categories is switched on
/// meanwhile, debug and verbose lines included; afterwards every category is
/// as the filter rules in force then say.
class LogCapture
{
public:
    enum Categories
    {
        AsTheyAre,
        HxlibOn,
    };

    struct Line
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    explicit LogCapture(Categories categories = AsTheyAre) : m_hxlibOn(categories == HxlibOn)
    {
        {
            QMutexLocker lock(&s_linesLock);
            if (s_captures.isEmpty()) {
                s_previousHandler = qInstallMessageHandler(&handler);
            }
            s_captures.append(this);
        }
        if (m_hxlibOn) {
            QMutexLocker lock(&s_filterLock);
            if (s_hxlibOnCount++ == 0) {
                s_previousFilter = QLoggingCategory::installFilter(&hxlibOnFilter);
            }
        }
    }
    ~LogCapture()
    {
        if (m_hxlibOn) {
            QMutexLocker lock(&s_filterLock);
            if (--s_hxlibOnCount == 0) {
                const QLoggingCategory::CategoryFilter previous =
                    s_previousFilter.exchange(nullptr);
                QLoggingCategory::installFilter(previous);
            }
        }
        QMutexLocker lock(&s_linesLock);
        s_captures.removeOne(this);
        if (s_captures.isEmpty()) {
            qInstallMessageHandler(s_previousHandler);
        }
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Line> entries() const
    {
        QMutexLocker lock(&s_linesLock);
        return m_lines;
    }
    int count() const { return entries().size(); }

    /// Each line as "category:text".
    QStringList lines() const
    {
        QStringList out;
        for (const Line& l : entries()) {
            out << l.category + QLatin1Char(':') + l.text;
        }
        return out;
    }
    /// The lines of one message type, as "category:text".
    QStringList lines(QtMsgType type) const
    {
        QStringList out;
        for (const Line& l : entries()) {
            if (l.type == type) {
                out << l.category + QLatin1Char(':') + l.text;
            }
        }
        return out;
    }

    /// The texts of the lines, without their categories.
    QStringList texts() const
    {
        QStringList out;
        for (const Line& l : entries()) {
            out << l.text;
        }
        return out;
    }
    QStringList texts(QtMsgType type, const QString& category) const
    {
        QStringList out;
        for (const Line& l : entries()) {
            if (l.type == type && l.category == category) {
                out << l.text;
            }
        }
        return out;
    }
    /// The texts that start with prefix, in order.
    QStringList textsStartingWith(const QString& prefix) const
    {
        QStringList out;
        for (const Line& l : entries()) {
            if (l.text.startsWith(prefix)) {
                out << l.text;
            }
        }
        return out;
    }

    /// How many lines contain text.
    int count(const QString& text) const
    {
        int n = 0;
        for (const Line& l : entries()) {
            n += l.text.contains(text) ? 1 : 0;
        }
        return n;
    }
    bool has(const QString& text) const { return count(text) > 0; }
    /// Whether a line of the category contains the text.
    bool has(const QString& category, const QString& text) const
    {
        for (const Line& l : entries()) {
            if (l.category == category && l.text.contains(text)) {
                return true;
            }
        }
        return false;
    }
    /// Whether a line of the category starts with start.
    bool hasStart(const QString& category, const QString& start) const
    {
        for (const Line& l : entries()) {
            if (l.category == category && l.text.startsWith(start)) {
                return true;
            }
        }
        return false;
    }

    /// The texts, one a line, for failure messages.
    std::string text() const { return texts().join(QLatin1Char('\n')).toStdString(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
    {
        const Line line{type, QString::fromLatin1(ctx.category ? ctx.category : ""), msg};
        QMutexLocker lock(&s_linesLock);
        for (LogCapture* capture : qAsConst(s_captures)) {
            capture->m_lines.append(line);
        }
    }

    // Runs under Qt's own lock of the categories, so it takes none of ours.
    // While it is being installed the previous filter is not known yet; the
    // other categories then simply stay as they are.
    static void hxlibOnFilter(QLoggingCategory* category)
    {
        if (const QLoggingCategory::CategoryFilter previous = s_previousFilter.load()) {
            previous(category);
        }
        if (qstrncmp(category->categoryName(), "hxlib_", 6) == 0) {
            for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg}) {
                category->setEnabled(type, true);
            }
        }
    }

    static inline QMutex s_linesLock;
    static inline QList<LogCapture*> s_captures;
    static inline QtMessageHandler s_previousHandler = nullptr;
    static inline QMutex s_filterLock;
    static inline int s_hxlibOnCount = 0;
    static inline std::atomic<QLoggingCategory::CategoryFilter> s_previousFilter{nullptr};

    const bool m_hxlibOn;
    QList<Line> m_lines;
};
