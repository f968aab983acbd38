#include "tests/support/JackTestServer.h"

#include "midilib/HxMidi.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <jack/jack.h>

#include <atomic>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_quietJack{false};

// libjack reports every failed connection attempt; while we poll for the
// server to come up those are expected.
void jackErrorToStderr(const char* message)
{
    if (!g_quietJack.load())
        std::fprintf(stderr, "jack: %s\n", message);
}

std::unique_ptr<JackTestServer> g_server;
QString g_whyNot = QStringLiteral("the JACK test environment is not registered");

QString jackdPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("jackd"));
}

} // namespace

JackTestServer::JackTestServer() : m_name(QStringLiteral("kavri-test-%1").arg(getuid())) {}

JackTestServer::~JackTestServer()
{
    stop();
}

bool JackTestServer::takeTurn(int waitMs)
{
    const QByteArray path =
        QDir::temp().filePath(QStringLiteral("%1.lock").arg(m_name)).toLocal8Bit();
    m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0)
        return false;
    QDeadlineTimer deadline(waitMs);
    // The kernel drops the lock with the process, however it ends.
    while (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (deadline.hasExpired()) {
            releaseTurn();
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

void JackTestServer::releaseTurn()
{
    if (m_lockFd < 0)
        return;
    ::close(m_lockFd);
    m_lockFd = -1;
}

// Sockets and semaphores a server of this name left behind when it was killed.
// Only called while this process has its turn.
void JackTestServer::removeLeftovers() const
{
    QDir shm(QStringLiteral("/dev/shm"));
    const QStringList leftovers = shm.entryList(
        {QStringLiteral("jack_%1_*").arg(m_name), QStringLiteral("jack_sem.*_%1_*").arg(m_name)},
        QDir::System | QDir::Files);
    for (const QString& file : leftovers)
        shm.remove(file);
}

bool JackTestServer::start(int timeoutMs, int turnWaitMs)
{
    if (isRunning())
        return true;
    m_errorText.clear();
    const QString jackd = jackdPath();
    if (jackd.isEmpty()) {
        m_errorText = QStringLiteral("jackd is not installed (Debian package jackd2)");
        return false;
    }
    if (!takeTurn(turnWaitMs)) {
        m_errorText = QStringLiteral("other test programs kept the private JACK server %1 for "
                                     "more than %2 ms")
                          .arg(m_name)
                          .arg(turnWaitMs);
        return false;
    }
    qputenv("JACK_DEFAULT_SERVER", m_name.toLocal8Bit());
    qputenv("JACK_NO_START_SERVER", "1");
    jack_set_error_function(jackErrorToStderr);

    g_quietJack = true;
    // A server of this name that outlived its test program ends with our
    // keeper client, as it runs with --temporary too.
    if (!openKeeper()) {
        removeLeftovers();
        m_dir = std::make_unique<QTemporaryDir>();
        m_process = std::make_unique<QProcess>();
        // Into a file: a full pipe would stall the server mid-test.
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(m_dir->filePath(QStringLiteral("jackd.log")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
        m_process->setProcessEnvironment(env);
        // Synchronous mode: a cycle waits for every client, so a client that a
        // loaded machine holds up delays MIDI instead of losing it.
        m_process->start(jackd, {QStringLiteral("--no-realtime"), QStringLiteral("--sync"),
                                 QStringLiteral("--temporary"), QStringLiteral("--timeout"),
                                 QStringLiteral("5000"), QStringLiteral("--name"), m_name,
                                 QStringLiteral("-d"), QStringLiteral("dummy"),
                                 QStringLiteral("-C"), QStringLiteral("0"), QStringLiteral("-P"),
                                 QStringLiteral("0"), QStringLiteral("-r"), QStringLiteral("48000"),
                                 QStringLiteral("-p"), QStringLiteral("256")});
        QDeadlineTimer deadline(timeoutMs);
        if (m_process->waitForStarted(timeoutMs)) {
            while (!openKeeper() && !deadline.hasExpired() &&
                   m_process->state() == QProcess::Running)
                m_process->waitForFinished(20);
        }
    }
    g_quietJack = false;
    if (m_keeper)
        return true;

    QString log;
    if (m_dir) {
        QFile file(m_dir->filePath(QStringLiteral("jackd.log")));
        if (file.open(QIODevice::ReadOnly))
            log = QString::fromLocal8Bit(file.readAll()).trimmed();
    }
    m_errorText = QStringLiteral("jackd -n %1 did not take clients within %2 ms: %3 %4")
                      .arg(m_name)
                      .arg(timeoutMs)
                      .arg(m_process ? m_process->errorString() : QString(), log);
    stop();
    return false;
}

bool JackTestServer::openKeeper()
{
    jack_status_t status;
    const QByteArray server = m_name.toLocal8Bit();
    m_keeper =
        jack_client_open("kavri-test-keeper", jack_options_t(JackNoStartServer | JackServerName),
                         &status, server.constData());
    return m_keeper != nullptr;
}

void JackTestServer::closeKeeper()
{
    if (!m_keeper)
        return;
    jack_client_close(static_cast<jack_client_t*>(m_keeper));
    m_keeper = nullptr;
}

void JackTestServer::stop()
{
    closeKeeper();
    if (m_process) {
        // With its last client gone jackd leaves by itself; it is only pushed
        // when it does not.
        if (!m_process->waitForFinished(3000)) {
            m_process->terminate();
            if (!m_process->waitForFinished(3000)) {
                m_process->kill();
                m_process->waitForFinished(3000);
            }
        }
        m_process.reset();
        removeLeftovers();
    }
    m_dir.reset();
    releaseTurn();
}

bool JackTestServer::isInstalled()
{
    return !jackdPath().isEmpty();
}

bool JackTestServer::isRunning() const
{
    return m_keeper && (!m_process || m_process->state() == QProcess::Running);
}

void JackTestEnvironment::SetUp()
{
    bool ok = false;
    const int turnWaitMs = qEnvironmentVariableIntValue("KAVRI_JACK_TURN_WAIT_MS", &ok);
    g_server = std::make_unique<JackTestServer>();
    if (g_server->start(10000, ok && turnWaitMs > 0 ? turnWaitMs : 600000)) {
        g_whyNot.clear();
        QSettings().setValue(QLatin1String(HxMidi::apiSettingsKey), QStringLiteral("jack"));
        return;
    }
    g_whyNot = g_server->errorText();
    g_server.reset();
}

void JackTestEnvironment::TearDown()
{
    g_server.reset();
}

JackTestServer* JackTestEnvironment::server()
{
    return g_server.get();
}

QString JackTestEnvironment::whyNot()
{
    return g_whyNot;
}

bool registerJackTestEnvironment()
{
    static const bool registered = [] {
        ::testing::AddGlobalTestEnvironment(new JackTestEnvironment);
        return true;
    }();
    return registered;
}

void JackPortTest::SetUp()
{
    JackTestServer* server = JackTestEnvironment::server();
    if (!server && !JackTestServer::isInstalled())
        GTEST_SKIP() << "no MIDI back end for port tests: "
                     << JackTestEnvironment::whyNot().toStdString();
    ASSERT_TRUE(server) << JackTestEnvironment::whyNot().toStdString();
    // A server that dies mid-run is a failure, not a reason to skip.
    ASSERT_TRUE(server->isRunning())
        << "the private JACK server " << server->name().toStdString() << " has stopped";
    QSettings().setValue(QLatin1String(HxMidi::apiSettingsKey), QStringLiteral("jack"));
}

int jackTestTimeoutMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KAVRI_TEST_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : 5000;
}
