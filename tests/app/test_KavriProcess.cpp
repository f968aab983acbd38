// The kavri program itself, started as a user would, with its settings and
// folders in a temporary home.
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

namespace {

struct KavriProcess : ::testing::Test
{
    QTemporaryDir home;
    QTemporaryDir bin;
    QTemporaryDir working;
    QProcess kavri;

    KavriProcess()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        kavri.setProcessEnvironment(env);
        kavri.setWorkingDirectory(working.path());
        kavri.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    ~KavriProcess() override
    {
        if (kavri.state() != QProcess::NotRunning) {
            kavri.kill();
            kavri.waitForFinished(appTestTimeoutMs());
        }
    }

    // A copy of the program in a folder of its own, so only what the test
    // puts beside it is there.
    QString installKavri(bool withResourceFile)
    {
        const QString program = bin.filePath(QStringLiteral("kavri"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(KAVRI_EXECUTABLE), program));
        if (withResourceFile) {
            QFile::copy(QStringLiteral(KAVRI_RES_RCC), bin.filePath(QStringLiteral("res.rcc")));
        }
        return program;
    }

    QString dataFolder() const { return home.filePath(QStringLiteral("data/Velmari/Kavri")); }
    QString settingsFile() const
    {
        return home.filePath(QStringLiteral("config/Velmari/Kavri.conf"));
    }

    // Started once its folders exist: the quit-signal handler is in place by then.
    void startAndWaitForFolders(const QString& program)
    {
        kavri.start(program, {});
        ASSERT_TRUE(kavri.waitForStarted(appTestTimeoutMs()));
        ASSERT_TRUE(processEventsUntil(
            [this] { return QFileInfo(dataFolder() + QStringLiteral("/downloads")).isDir(); }));
    }

    void terminate()
    {
        ::kill(static_cast<pid_t>(kavri.processId()), SIGTERM);
        ASSERT_TRUE(kavri.waitForFinished(appTestTimeoutMs()));
    }
};

} // namespace

TEST_F(KavriProcess, FindsItsArtworkBesideItselfAndQuitsCleanlyOnTerm)
{
    startAndWaitForFolders(installKavri(true));
    terminate();
    EXPECT_EQ(kavri.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kavri.exitCode(), 0);
    const QSettings written(settingsFile(), QSettings::IniFormat);
    EXPECT_TRUE(written.contains(QStringLiteral("geometry"))) << "closed as File > Exit closes";
}

TEST_F(KavriProcess, WithoutItsArtworkItEndsWithMinusOne)
{
    startAndWaitForFolders(installKavri(false));
    // The message box waits for its OK; the signal closes it like a click.
    terminate();
    EXPECT_EQ(kavri.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kavri.exitCode(), 255);
    const QSettings written(settingsFile(), QSettings::IniFormat);
    EXPECT_FALSE(written.contains(QStringLiteral("geometry"))) << "no window was shown";
}
