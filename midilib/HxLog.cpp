#include "midilib/HxLog.h"

#include "midilib/HxLogCategories.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>

namespace {

const QString filterRulesKey = QStringLiteral("Logging/filterRules");

// Serialises every append to the file and the removal of the handler.
// QBasicMutex needs no construction, so it works even for messages logged
// during static initialisation or tear-down.
QBasicMutex logMutex;
// The active log's path; null while no log is active. Guarded by logMutex.
const QString* activeLogPath = nullptr;

// Set while this thread is inside the handler. Qt itself may log from
// within the write (QFile warns about a bad name, for one); that nested
// message would wait forever on the mutex this thread holds, so it is dropped.
thread_local bool insideHandler = false;

struct HandlerGuard
{
    HandlerGuard() { insideHandler = true; }
    ~HandlerGuard() { insideHandler = false; }
};

QStringList defaultFilterRules()
{
    return {QStringLiteral("hxlib_verbose=false"), QStringLiteral("hxlib_dbg=false"),
            QStringLiteral("hxlib_chkpt=false"), QStringLiteral("hxlib_errors=true"),
            QStringLiteral("hxlib_io=false")};
}

const QRegularExpression& numberBeforeExtension()
{
    static const QRegularExpression re(QStringLiteral("[0-9]+\\.[a-zA-Z]{1,}$"));
    return re;
}

const QRegularExpression& alphabeticExtension()
{
    static const QRegularExpression re(QStringLiteral("\\.[a-zA-Z]{1,}$"));
    return re;
}

// Position of the rotation number in front of the extension, or -1. A number
// that starts the file name is part of the name, not a rotation number.
int rotationNumberPos(const QString& path)
{
    const QRegularExpressionMatch number = numberBeforeExtension().match(path);
    if (!number.hasMatch()) {
        return -1;
    }
    const int nameStart =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    return number.capturedStart() == nameStart ? -1 : number.capturedStart();
}

// A rename fails when the destination exists, and then the source stays, so
// a rotation that cannot complete keeps every older log instead of losing one.
void moveFile(const QString& from, const QString& to)
{
    if (QFile::exists(from)) {
        QFile::rename(from, to);
    }
}

} // namespace

HxLog::HxLog(const QString& logPath) : m_logPath(logPath)
{
    if (QFileInfo(m_logPath).size() > m_sizeLimit) {
        rotateLogFile(numberedFileName(m_logPath, 1), 2);
    }
    {
        QMutexLocker lock(&logMutex);
        activeLogPath = &m_logPath;
        m_previousHandler = qInstallMessageHandler(hxLogMessageHandler);
    }
    loadFilterRules();
    qSetMessagePattern(QStringLiteral("[%{time h:mm:ss.zzz} "
                                      "%{if-debug}D%{endif}%{if-info}I%{endif}"
                                      "%{if-warning}W%{endif}%{if-critical}C%{endif}"
                                      "%{if-fatal}F%{endif}] %{message}"));
    writeStartupBanner();
}

HxLog::~HxLog()
{
    qCDebug(hxlib_dbg) << "Destructor Called";
    QMutexLocker lock(&logMutex);
    qInstallMessageHandler(m_previousHandler);
    activeLogPath = nullptr;
}

void HxLog::hxLogMessageHandler(QtMsgType type, const QMessageLogContext& context,
                                const QString& message)
{
    if (insideHandler) {
        return;
    }
    const HandlerGuard guard;
    QMutexLocker lock(&logMutex);
    if (!activeLogPath) {
        return;
    }
    const QString line = qFormatLogMessage(type, context, message).trimmed();
    QFile file(*activeLogPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        return;
    }
    file.write(line.toUtf8() + '\n');
}

QString HxLog::defaultLogPath()
{
    return QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
        QStringLiteral("/%1.log").arg(QCoreApplication::applicationName()));
}

void HxLog::loadFilterRules()
{
    m_filterRules = QSettings().value(filterRulesKey, defaultFilterRules()).toStringList();
    if (!m_filterRules.isEmpty()) {
        QLoggingCategory::setFilterRules(m_filterRules.join(QLatin1Char('\n')));
    }
}

void HxLog::saveFilterRules(const QStringList& rules)
{
    QSettings().setValue(filterRulesKey, rules);
    QLoggingCategory::setFilterRules(rules.join(QLatin1Char('\n')));
}

bool HxLog::isCategoryEnabled(const QString& name) const
{
    if (m_filterRules.isEmpty()) {
        return true;
    }
    for (const QString& rule : m_filterRules) {
        const QStringList parts = rule.split(QLatin1Char('='));
        if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty() || parts[0] != name) {
            continue;
        }
        return parts[1].toLower() == QLatin1String("true");
    }
    return false;
}

QString HxLog::numberedFileName(const QString& path, int n)
{
    QString numbered = path;
    const QRegularExpressionMatch number = numberBeforeExtension().match(path);
    if (number.hasMatch()) {
        return numbered.replace(number.capturedStart(), 1, QString::number(n));
    }
    const QRegularExpressionMatch extension = alphabeticExtension().match(path);
    if (extension.hasMatch()) {
        return numbered.insert(extension.capturedStart(), QString::number(n));
    }
    return numbered;
}

int HxLog::fileNumber(const QString& fileName)
{
    const int pos = rotationNumberPos(fileName);
    return pos < 0 ? 0 : fileName.at(pos).digitValue();
}

QString HxLog::stripFileNumber(const QString& path)
{
    const int pos = rotationNumberPos(path);
    return pos < 0 ? path : QString(path).remove(pos, 1);
}

void HxLog::rotateLogFile(const QString& file, int limit)
{
    const int k = fileNumber(QFileInfo(file).fileName());
    if (limit == k + 1) {
        QFile::remove(file);
        if (k > 0) {
            rotateLogFile(numberedFileName(file, k - 1), limit);
        } else {
            moveFile(stripFileNumber(file), file);
        }
    } else if (k > 0) {
        moveFile(file, numberedFileName(file, k + 1));
        rotateLogFile(numberedFileName(file, k - 1), limit);
    } else {
        moveFile(file, numberedFileName(file, 1));
        moveFile(stripFileNumber(file), file);
    }
}

void HxLog::writeStartupBanner()
{
    const QByteArray dashes(90, '-');
    qCDebug(hxlib_dbg) << dashes.constData();
    qCDebug(hxlib_dbg).nospace() << "----------------------------------- Log Startup "
                                 << QDateTime::currentDateTime().toString(
                                        QStringLiteral("yyyy:MM:dd hh:mm:ss.zzz"))
                                 << " -----------------------------";
    qCDebug(hxlib_dbg) << dashes.constData();
    qCDebug(hxlib_dbg).nospace() << "NAME: " << QCoreApplication::applicationName();
    qCDebug(hxlib_dbg).nospace() << "APP VERSION: " << QCoreApplication::applicationVersion();
    qCDebug(hxlib_dbg).nospace() << "PID: " << QCoreApplication::applicationPid();
    qCDebug(hxlib_dbg).nospace() << "APP PATH: " << QCoreApplication::applicationFilePath();
    qCDebug(hxlib_dbg).nospace() << "OS: " << QSysInfo::productType() << " "
                                 << QSysInfo::productVersion() << " "
                                 << QSysInfo::currentCpuArchitecture();
}
