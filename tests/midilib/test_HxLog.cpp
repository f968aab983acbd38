/*
 * Runs a real HxLog against a file in a temporary directory and reads the file back. Creating the
 * log takes over Qt's process-wide message handler, so messages sent with Qt's own macros end up
 * as lines that must match one format. A capturing handler is installed beforehand, which shows
 * what reaches the earlier handler instead of the file. The log reads its stored rules from
 * QSettings when it is constructed, so a test has to store them first. Later tests cover rotation,
 * stored rules, file naming, nested logging and use from several threads.
 */
#include <gtest/gtest.h>

#include "midilib/HxLog.h"
#include "midilib/HxLogCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Settings entry the log loads its rules from and saveFilterRules() writes to. Tests set it
// directly, so a different key here would leave the log on its defaults.
const QString rulesKey = QStringLiteral("Logging/filterRules");
// Group 1 is the severity letter and group 2 the text: "[9:05:07.123 W] low" gives "W" and "low".
// The hour may have one digit.
const QRegularExpression
    lineFormat(QStringLiteral("^\\[\\d{1,2}:\\d{2}:\\d{2}\\.\\d{3} ([DIWCF])\\] (.*)$"));

// Stands in for whatever handler was installed before the log, so a test can
// see which messages bypass the file.
std::mutex capturedMutex;
// Guarded by capturedMutex, because threads of a test may still be logging when the capturing
// handler is back in place.
QStringList captured;

void capturingHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    std::lock_guard<std::mutex> lock(capturedMutex);
    captured << message;
}

// Hands over what arrived since the last call and leaves the list empty, so a later check sees new
// messages only.
QStringList takeCaptured()
{
    std::lock_guard<std::mutex> lock(capturedMutex);
    QStringList taken;
    taken.swap(captured);
    return taken;
}

// A failed ASSERT leaves only this helper; the failure is recorded, but the calling test runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// A missing file reads the same as an empty one, so tests that care about the difference also ask
// QFile::exists().
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Filter rules, the message pattern and the handler are process-wide; every
// test leaves them as it found them so the other tests in this program see
// Qt's defaults.
class HxLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Kavri.log"));
        // A rule left in the settings by another test would replace the defaults that several
        // tests rely on.
        QSettings().remove(rulesKey);
        // Has to happen before a test creates its HxLog: this is then the handler the log
        // displaces and its destructor puts back.
        savedHandler = qInstallMessageHandler(capturingHandler);
        takeCaptured();
    }

    void TearDown() override
    {
        QSettings().remove(rulesKey);
        QLoggingCategory::setFilterRules(QString());
        // Qt offers no way to read the current pattern, so its default is spelled out here instead
        // of being saved in SetUp().
        qSetMessagePattern(QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));
        // The logs are locals of the test body and already destroyed, so none of them can change
        // the handler after this.
        qInstallMessageHandler(savedHandler);
    }

    // Reads the file afresh on each call. Skipping empty parts drops the piece after the last
    // newline, but it also hides blank lines.
    QStringList lines() const
    {
        return QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The messages of the file's lines, each checked against the line format.
    QStringList messages() const
    {
        QStringList result;
        for (const QString& line : lines()) {
            const QRegularExpressionMatch m = lineFormat.match(line);
            // A line that does not match still adds an empty text, so the result keeps one entry
            // per line.
            EXPECT_TRUE(m.hasMatch()) << line.toStdString();
            result << m.captured(2);
        }
        return result;
    }

    QString sibling(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Removed with its contents when the fixture goes. GoogleTest builds a new fixture for each
    // test, so each starts with no log files.
    QTemporaryDir dir;
    QString path;
    // Stays null if SetUp() stops at its assertion. TearDown() runs even then, and installing null
    // gives Qt's default handler.
    QtMessageHandler savedHandler = nullptr;
};

TEST_F(HxLogTest, RotatesAtStartUpOnlyWhenLargerThanTheLimit)
{
    struct Case
    {
        int size;
        bool rotated;
    };
    // The limit is 100 * 1024 = 102400 bytes, and a file of exactly that size stays; one byte more
    // moves it.
    const Case cases[] = {{0, false}, {102400, false}, {102401, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The cases share one directory, so a file rotated by an earlier case would spoil the
        // existence checks.
        QFile::remove(path);
        QFile::remove(sibling("Kavri0.log"));
        const QByteArray content(c.size, 'x');
        writeFile(path, content);
        {
            HxLog log(path);
            EXPECT_EQ(log.logPath(), path);
            EXPECT_EQ(QFile::exists(sibling("Kavri0.log")), c.rotated);
            // After a rotation nothing is at the path until a first message is logged.
            EXPECT_EQ(QFile::exists(path), !c.rotated);
        }
        // Read after the log is gone: equal content also shows that, under the default rules,
        // neither constructing nor destroying it writes a line.
        EXPECT_EQ(readFile(c.rotated ? sibling("Kavri0.log") : path), content);
    }
}

TEST_F(HxLogTest, RotationKeepsTwoOlderFiles)
{
    const QByteArray current(102401, 'c');
    writeFile(path, current);
    writeFile(sibling("Kavri0.log"), "previous");
    writeFile(sibling("Kavri1.log"), "oldest");

    HxLog log(path);
    // Each file moves up by one: the current one becomes Kavri0.log, "previous" becomes Kavri1.log
    // and "oldest" is dropped.
    EXPECT_EQ(readFile(sibling("Kavri0.log")), current);
    EXPECT_EQ(readFile(sibling("Kavri1.log")), "previous");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    qDebug("first line");
    EXPECT_EQ(messages(), QStringList{QStringLiteral("first line")});
}

// Rotation normally finds each destination freed by the step before. When
// the oldest file cannot be removed, every file stays where it was rather
// than one being deleted after a failed copy.
TEST_F(HxLogTest, RotationThatCannotCompleteLosesNoFile)
{
    const QByteArray current(102401, 'c');
    writeFile(path, current);
    writeFile(sibling("Kavri0.log"), "previous");
    // A directory with something in it cannot be removed as a file, so the slot for the oldest log
    // never becomes free.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Kavri1.log/busy")));

    HxLog log(path);
    EXPECT_EQ(readFile(sibling("Kavri0.log")), "previous");
    // The log may go on appending to the unrotated file, so only its old bytes are compared.
    EXPECT_TRUE(readFile(path).startsWith(current));
}

TEST_F(HxLogTest, DefaultRulesWriteErrorsAndUncategorisedMessagesOnly)
{
    HxLog log(path);
    qCDebug(hxlib_dbg) << "dbg";
    qCDebug(hxlib_verbose) << "verbose";
    qCDebug(hxlib_chkpt) << "chkpt";
    qCDebug(hxlib_io) << "io";
    qCWarning(hxlib_errors) << "errors";
    // Without a category the message belongs to Qt's "default" category, which the default rules
    // leave on.
    qDebug("plain");
    EXPECT_EQ(lines().size(), 2);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("errors"), QStringLiteral("plain")}));
    // The text follows the bracket directly: the category name is not written to the line.
    EXPECT_TRUE(lines().value(0).contains(QStringLiteral(" W] errors")));
    EXPECT_TRUE(takeCaptured().isEmpty()) << "the previous handler must not see logged lines";
}

TEST_F(HxLogTest, EachSeverityHasItsLetter)
{
    HxLog log(path);
    // The format's fifth letter, F, is not tried because qFatal() ends the program.
    qDebug("d");
    qInfo("i");
    qWarning("w");
    qCritical("c");
    QStringList letters;
    for (const QString& line : lines()) {
        letters << lineFormat.match(line).captured(1);
    }
    EXPECT_EQ(letters.join(QString()), QStringLiteral("DIWC"));
}

TEST_F(HxLogTest, MessageWithTrailingNewlinesIsOneLine)
{
    HxLog log(path);
    qDebug("hello\n\n");
    qDebug() << "next";
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("hello"), QStringLiteral("next")}));
    // Checked on the raw bytes, since lines() would skip a blank line.
    EXPECT_FALSE(readFile(path).contains("\n\n"));
}

TEST_F(HxLogTest, DestructorRestoresThePreviousHandler)
{
    // With this category on, the log writes a banner at start and a last line from its destructor.
    QSettings().setValue(rulesKey, QStringList{QStringLiteral("hxlib_dbg=true")});
    {
        HxLog log(path);
        qDebug("inside");
    }
    const QByteArray written = readFile(path);
    qDebug("after");
    EXPECT_EQ(readFile(path), written);
    EXPECT_EQ(takeCaptured(), QStringList{QStringLiteral("after")});
    // Counted from the end, because the banner comes before "inside".
    const QStringList all = messages();
    EXPECT_EQ(all.value(all.size() - 2), QStringLiteral("inside"));
    EXPECT_EQ(all.value(all.size() - 1), QStringLiteral("Destructor Called"));
}

TEST_F(HxLogTest, BannerIsWrittenWhenDebugCategoryIsEnabled)
{
    QSettings().setValue(rulesKey, QStringList{QStringLiteral("hxlib_dbg=true")});
    HxLog log(path);
    const QStringList banner = messages();
    // Fatal on failure, since the indexes below rely on eight lines: a three-line heading and five
    // facts.
    ASSERT_EQ(banner.size(), 8);
    const QString dashes(90, QLatin1Char('-'));
    EXPECT_EQ(banner[0], dashes);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-{35} Log Startup \"\\d{4}:\\d{2}:\\d{2} "
                                                  "\\d{2}:\\d{2}:\\d{2}\\.\\d{3}\" -{29}$"))
                    .match(banner[1])
                    .hasMatch())
        << banner[1].toStdString();
    EXPECT_EQ(banner[2], dashes);
    EXPECT_EQ(banner[3], QStringLiteral("NAME: \"KavriTests\""));
    EXPECT_TRUE(banner[4].startsWith(QStringLiteral("APP VERSION: \"")));
    EXPECT_EQ(banner[5], QStringLiteral("PID: %1").arg(QCoreApplication::applicationPid()));
    EXPECT_EQ(banner[6],
              QStringLiteral("APP PATH: \"%1\"").arg(QCoreApplication::applicationFilePath()));
    EXPECT_TRUE(banner[7].startsWith(QStringLiteral("OS: \"")));
}

TEST_F(HxLogTest, IsCategoryEnabledAnswersFromTheStoredRules)
{
    struct Case
    {
        QVariant stored; // invalid: no setting, so the defaults apply
        const char* name;
        bool enabled;
    };
    // A stored empty list is a valid QVariant and unlike a missing setting: it enables any name
    // asked for here, even "unknown".
    const QStringList none;
    // Names are compared with case and the value without, so HXLIB_IO=TRUE does not enable
    // hxlib_io but hxlib_io=TRUE does. The first well-formed entry for a name wins: false before
    // true gives false, while "hxlib_io=" and "hxlib_io==x" are passed over and the true after
    // them counts. The value yes does not enable.
    const Case cases[] = {
        {QVariant(), "hxlib_errors", true},
        {QVariant(), "hxlib_io", false},
        {QVariant(), "hxlib_dbg", false},
        {QVariant(), "unknown", false},
        {QStringList{"HXLIB_IO=TRUE"}, "hxlib_io", false},
        {QStringList{"hxlib_io=TRUE"}, "hxlib_io", true},
        {QStringList{"hxlib_io=false", "hxlib_io=true"}, "hxlib_io", false},
        {QStringList{"hxlib_io=", "hxlib_io==x", "hxlib_io=true"}, "hxlib_io", true},
        {QStringList{"hxlib_io=yes"}, "hxlib_io", false},
        {none, "hxlib_io", true},
        {none, "unknown", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStringList().join(QLatin1Char(' ')).toStdString() + " / " + c.name);
        if (c.stored.isValid()) {
            QSettings().setValue(rulesKey, c.stored);
        } else {
            QSettings().remove(rulesKey);
        }
        // A new log for each case, because the rules are loaded on construction.
        HxLog log(path);
        EXPECT_EQ(log.isCategoryEnabled(QString::fromLatin1(c.name)), c.enabled);
    }
}

TEST_F(HxLogTest, SavingAnEmptyListEnablesEveryCategory)
{
    HxLog log(path);
    log.saveFilterRules({});
    qCDebug(hxlib_dbg) << "dbg";
    qCDebug(hxlib_io) << "io";
    qCDebug(hxlib_verbose) << "verbose";
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("dbg"), QStringLiteral("io"),
                                       QStringLiteral("verbose")}));
    // Saving changes what gets written at once, but this object keeps answering from the rules it
    // loaded at the start, here the defaults.
    EXPECT_FALSE(log.isCategoryEnabled(QStringLiteral("hxlib_dbg")));

    // Checked first because a missing key would also read as an empty list.
    ASSERT_TRUE(QSettings().contains(rulesKey));
    EXPECT_TRUE(QSettings().value(rulesKey).toStringList().isEmpty());
    HxLog next(path);
    EXPECT_TRUE(next.isCategoryEnabled(QStringLiteral("hxlib_dbg")));
}

TEST_F(HxLogTest, SavedRulesApplyAtOnceAndAtTheNextStart)
{
    const QStringList rules{"hxlib_dbg=true", "hxlib_chkpt=false", "hxlib_errors=false",
                            "hxlib_verbose=false", "hxlib_io=true"};
    {
        HxLog log(path);
        log.saveFilterRules(rules);
        qCDebug(hxlib_dbg) << "dbg";
        qCWarning(hxlib_errors) << "errors";
        qCDebug(hxlib_io) << "io";
        // Still the default answer, although the saved rules have already silenced the category.
        EXPECT_TRUE(log.isCategoryEnabled(QStringLiteral("hxlib_errors")));
    }
    EXPECT_EQ(QSettings().value(rulesKey).toStringList(), rules);
    HxLog next(path);
    EXPECT_TRUE(next.isCategoryEnabled(QStringLiteral("hxlib_io")));
    EXPECT_FALSE(next.isCategoryEnabled(QStringLiteral("hxlib_errors")));
    // Both logs append to the same file. With hxlib_dbg on it also holds the log's own lines, so
    // the test looks for single texts rather than a whole list.
    const QStringList all = messages();
    EXPECT_TRUE(all.contains(QStringLiteral("dbg")));
    EXPECT_TRUE(all.contains(QStringLiteral("io")));
    EXPECT_FALSE(all.contains(QStringLiteral("errors")));
}

TEST(HxLogFileNames, NumbersBeforeTheExtension)
{
    struct Case
    {
        const char* path;
        int number;
        const char* as0;
        const char* as1;
        const char* stripped;
    };
    // The number is a digit before ".log" in the file name; digits in directories do not count,
    // and names without that ending pass through unchanged. Of two digits the first is taken:
    // Kavri12.log has number 1, becomes Kavri02.log for 0 and strips to Kavri2.log. A name that is
    // just a digit, like 5.log, counts as 0 and is not stripped, yet renumbering replaces the
    // digit.
    const Case cases[] = {
        {"/d/Kavri.log", 0, "/d/Kavri0.log", "/d/Kavri1.log", "/d/Kavri.log"},
        {"/d/Kavri0.log", 0, "/d/Kavri0.log", "/d/Kavri1.log", "/d/Kavri.log"},
        {"/d/Kavri1.log", 1, "/d/Kavri0.log", "/d/Kavri1.log", "/d/Kavri.log"},
        {"/d/Kavri12.log", 1, "/d/Kavri02.log", "/d/Kavri12.log", "/d/Kavri2.log"},
        {"/d/Kavri", 0, "/d/Kavri", "/d/Kavri", "/d/Kavri"},
        {"/d/Kavri1.log2", 0, "/d/Kavri1.log2", "/d/Kavri1.log2", "/d/Kavri1.log2"},
        {"/d7/Kavri.log", 0, "/d7/Kavri0.log", "/d7/Kavri1.log", "/d7/Kavri.log"},
        {"/d/5.log", 0, "/d/0.log", "/d/1.log", "/d/5.log"},
        {"Kavri1.log", 1, "Kavri0.log", "Kavri1.log", "Kavri.log"},
        {"1.log", 0, "0.log", "1.log", "1.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(HxLog::fileNumber(path), c.number);
        EXPECT_EQ(HxLog::numberedFileName(path, 0), QString::fromLatin1(c.as0));
        EXPECT_EQ(HxLog::numberedFileName(path, 1), QString::fromLatin1(c.as1));
        EXPECT_EQ(HxLog::stripFileNumber(path), QString::fromLatin1(c.stripped));
    }
}

// QFile warns through the message handler when asked to open an empty name,
// so a log without a path makes Qt log from inside the handler while it
// holds the log mutex. Qt 5.15 keeps its own dispatch from recursing, but not
// when the handler is called directly, as a forwarding handler would.
TEST_F(HxLogTest, QtLoggingFromInsideTheHandlerDoesNotDeadlock)
{
    {
        QFile unnamed;
        ASSERT_FALSE(unnamed.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_FALSE(takeCaptured().filter(QStringLiteral("No file name")).isEmpty())
            << "Qt no longer warns here, so this test no longer reaches the nested case";
    }
    // Runs on its own thread so that a deadlock shows as a timeout here instead of hanging the
    // test.
    auto done = std::async(std::launch::async, [] {
        HxLog log{QString()};
        qWarning("nested");
        qCWarning(hxlib_errors) << "nested too";
        HxLog::hxLogMessageHandler(QtWarningMsg, QMessageLogContext(),
                                   QStringLiteral("called directly"));
    });
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        std::fputs("HxLog handler deadlocked on a message Qt logged inside it\n", stderr);
        // Returning normally would hang as well: the destructor of a future from std::async waits
        // for its task.
        std::_Exit(1);
    }
    HxLog log(path);
    qDebug("still logging");
    EXPECT_EQ(messages(), QStringList{QStringLiteral("still logging")});
}

TEST_F(HxLogTest, LinesFromManyThreadsArriveWholeAndOnce)
{
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 400;
    HxLog log(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t] {
            for (int n = 0; n < linesPerThread; ++n) {
                // Odd threads log through a category and even ones without, so the letter in a
                // line must agree with its thread number.
                if (t % 2) {
                    qCWarning(hxlib_errors, "thread %d line %d", t, n);
                } else {
                    qDebug("thread %d line %d", t, n);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    const QRegularExpression message(QStringLiteral("^thread (\\d+) line (\\d+)$"));
    // Next line number expected from each thread; a missing entry starts at 0, which is also the
    // first number logged.
    std::map<int, int> nextLine;
    int count = 0;
    // The log is still open here, so a line has to be in the file by the time its logging call has
    // returned.
    for (const QString& line : lines()) {
        const QRegularExpressionMatch m = lineFormat.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        const QRegularExpressionMatch numbers = message.match(m.captured(2));
        ASSERT_TRUE(numbers.hasMatch()) << line.toStdString();
        const int t = numbers.captured(1).toInt();
        ASSERT_EQ(m.captured(1), QLatin1String(t % 2 ? "W" : "D")) << line.toStdString();
        // One thread's lines arrive in the order it logged them, none twice.
        ASSERT_EQ(numbers.captured(2).toInt(), nextLine[t]++) << line.toStdString();
        ++count;
    }
    // The order check cannot notice lines missing from a thread's end; the total of 8 * 400 = 3200
    // does.
    EXPECT_EQ(count, threadCount * linesPerThread);
}

TEST_F(HxLogTest, DestroyingWhileThreadsLogKeepsTheFileWhole)
{
    constexpr int threadCount = 4;
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    auto log = std::make_unique<HxLog>(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&stop, &sent, t] {
            for (int n = 0; !stop; ++n) {
                qDebug("thread %d line %d", t, n);
                // Counted after the logging call, so a count of 200 means at least that many
                // messages have been handled.
                ++sent;
            }
        });
    }
    while (sent < 200) {
        std::this_thread::yield();
    }
    log.reset();
    const QByteArray written = readFile(path);
    // At most four calls can be in flight during the reset, so 200 more guarantee messages that
    // began after it.
    const int target = sent + 200;
    while (sent < target) {
        std::this_thread::yield();
    }
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }

    // No message may reach the file once the destructor has returned; later ones go to the
    // capturing handler.
    EXPECT_EQ(readFile(path), written);
    EXPECT_FALSE(takeCaptured().isEmpty());
    const QStringList all = messages();
    EXPECT_GE(all.size(), 200);
    for (const QString& m : all) {
        ASSERT_TRUE(m.startsWith(QStringLiteral("thread "))) << m.toStdString();
    }
}

} // namespace
