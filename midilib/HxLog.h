#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

/// Owns the log file: rotates it at start-up, routes every enabled Qt message
/// into it as one line "[h:mm:ss.zzz X] message" and applies the category
/// filter rules kept in the settings. One instance lives as long as the main
/// window; messages before or after it go to the previously installed handler.
class HxLog
{
public:
    explicit HxLog(const QString& logPath);
    virtual ~HxLog();

    static void hxLogMessageHandler(QtMsgType type, const QMessageLogContext& context,
                                    const QString& message);

    /// The application data folder's "<application name>.log", native separators.
    static QString defaultLogPath();

    const QString& logPath() const { return m_logPath; }

    void loadFilterRules();
    /// Stores and applies \a rules; isCategoryEnabled() keeps answering from
    /// the rules loaded at start-up.
    void saveFilterRules(const QStringList& rules);
    bool isCategoryEnabled(const QString& name) const;

    static QString numberedFileName(const QString& path, int n);
    static int fileNumber(const QString& fileName);
    static QString stripFileNumber(const QString& path);
    /// Shifts \a file and the files numbered below it up by one, dropping the
    /// one numbered limit - 1; the unnumbered file ends up as number 0.
    static void rotateLogFile(const QString& file, int limit);

    void writeStartupBanner();

private:
    Q_DISABLE_COPY(HxLog)

    QString m_logPath;
    QStringList m_filterRules;
    QtMessageHandler m_previousHandler = nullptr;
    qint64 m_sizeLimit = 102400;
};
