#include "tests/support/JackTestServer.h"

#include "midilib/HxJackGraph.h"
#include "midilib/HxMidi.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <jack/jack.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_quietJack{false};

// libjack reports every failed connection attempt; while we poll for the
// server to come up those are expected.
void jackErrorToStderr(const char* message)
{
    if (!g_quietJack.load()) {
        std::fprintf(stderr, "jack: %s\n", message);
    }
}

std::unique_ptr<JackTestServer> g_server;
QString g_whyNot = QStringLiteral("the JACK test environment is not registered");

QString jackdPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("jackd"));
}

// Until its parent reaps it, an ended process stays in /proc as a zombie.
bool isAlive(const QByteArray& procDir)
{
    QByteArray stat;
    const int fd = ::open((procDir + "/stat").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got > 0) {
        stat = QByteArray(buffer, static_cast<int>(got));
    }
    const int end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() && stat.at(end + 2) != 'Z';
}

QStringList serverArguments(const QString& name)
{
    // Synchronous mode: a cycle waits for every client, so a client that a
    // loaded machine holds up delays MIDI instead of losing it. A cycle that
    // waits past the client time-out leaves jackd 1.9 stalled for good (and
    // later gone), so the time-out is far above the longest hold-up seen on a
    // loaded machine (about 9 s). One capture
    // port, so a test can put a client on the driver's path: only such
    // clients hear the server's latency notices. Not --temporary: jackd 1.9
    // aborts instead of leaving when it finds itself without clients while
    // dropping one that went away; the test program ends the server itself.
    return {
        QStringLiteral("--no-realtime"),
        QStringLiteral("--sync"),
        QStringLiteral("--timeout"),
        QStringLiteral("20000"),
        QStringLiteral("--name"),
        name,
        QStringLiteral("-d"),
        QStringLiteral("dummy"),
        QStringLiteral("-C"),
        QStringLiteral("1"),
        QStringLiteral("-P"),
        QStringLiteral("0"),
        QStringLiteral("-r"),
        QStringLiteral("48000"),
        QStringLiteral("-p"),
        QStringLiteral("256"),
    };
}

} // namespace

JackTestServer::JackTestServer() = default;

JackTestServer::~JackTestServer()
{
    stop();
}

// A mount namespace whose /dev/shm is a fresh tmpfs; threads and processes
// started from here on share it. Needs CAP_SYS_ADMIN, so mostly root. Once
// done it holds for the rest of the process.
bool JackTestServer::isolate()
{
    static const bool isolated = [] {
        if (::unshare(CLONE_NEWNS) != 0) {
            return false;
        }
        // Our mounts must not reach the machine's own namespace.
        if (::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) {
            return false;
        }
        return ::mount("kavri-test-shm", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") ==
               0;
    }();
    return isolated;
}

bool JackTestServer::takeTurn(int waitMs)
{
    const QByteArray path =
        QDir::temp().filePath(QStringLiteral("%1.lock").arg(m_name)).toLocal8Bit();
    m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        return false;
    }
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
    if (m_lockFd < 0) {
        return;
    }
    ::close(m_lockFd);
    m_lockFd = -1;
}

// A jackd of our name still running now that we have the turn outlived the
// test program that started it (one built before servers were bound to their
// program). It would keep the name, so it is ended.
void JackTestServer::endStrayServer() const
{
    const QStringList wanted = {QStringLiteral("--name"), m_name};
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : pids) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid || pid == getpid()) {
            continue;
        }
        struct stat info;
        const QByteArray dir = QByteArray("/proc/") + entry.toLatin1();
        if (::stat(dir.constData(), &info) != 0 || info.st_uid != getuid()) {
            continue;
        }
        // /proc files report no size, so they are read until they end.
        QByteArray raw;
        const int fd = ::open((dir + "/cmdline").constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
            raw.append(buffer, static_cast<int>(got));
        }
        ::close(fd);
        QStringList args;
        for (const QByteArray& arg : raw.split('\0')) {
            args << QString::fromLocal8Bit(arg);
        }
        const int at = args.indexOf(wanted.first());
        if (args.isEmpty() || !args.first().endsWith(QLatin1String("jackd")) || at < 0 ||
            args.value(at + 1) != m_name) {
            continue;
        }
        ::kill(pid, SIGTERM);
        QDeadlineTimer deadline(5000);
        while (isAlive(dir) && !deadline.hasExpired()) {
            QThread::msleep(20);
        }
        if (isAlive(dir)) {
            ::kill(pid, SIGKILL);
        }
    }
}

// Sockets and semaphores a server of this name left behind when it was killed.
// Only called while this process has its turn and no server of the name runs.
void JackTestServer::removeLeftovers() const
{
    QDir shm(QStringLiteral("/dev/shm"));
    const QStringList leftovers = shm.entryList(
        {QStringLiteral("jack_%1_*").arg(m_name), QStringLiteral("jack_sem.*_%1_*").arg(m_name)},
        QDir::System | QDir::Files);
    for (const QString& file : leftovers) {
        shm.remove(file);
    }
}

bool JackTestServer::spawn(const QString& jackd)
{
    const QByteArray program = jackd.toLocal8Bit();
    std::vector<QByteArray> args = {program};
    for (const QString& arg : serverArguments(m_name)) {
        args.push_back(arg.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const QByteArray logPath = m_dir->filePath(QStringLiteral("jackd.log")).toLocal8Bit();
    const pid_t parent = getpid();

    // Only async-signal-safe calls between fork and exec.
    const pid_t pid = ::fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // The server goes when this program goes, however it ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        const int log = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
            ::close(log);
        }
        ::execv(program.constData(), argv.data());
        ::_exit(127);
    }
    m_pid = pid;
    return true;
}

bool JackTestServer::waitForExit(int ms)
{
    if (m_pid < 0) {
        return true;
    }
    QDeadlineTimer deadline(ms);
    do {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid || (done < 0 && errno == ECHILD)) {
            m_pid = -1;
            return true;
        }
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    return false;
}

QString JackTestServer::log() const
{
    if (!m_dir) {
        return QString();
    }
    QFile file(m_dir->filePath(QStringLiteral("jackd.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed()
                                          : QString();
}

bool JackTestServer::start(int timeoutMs, int turnWaitMs)
{
    if (isRunning()) {
        return true;
    }
    m_errorText.clear();
    const QString jackd = jackdPath();
    if (jackd.isEmpty()) {
        m_errorText = QStringLiteral("jackd is not installed (Debian package jackd2)");
        return false;
    }
    m_isolated = isolate();
    m_name = m_isolated ? QStringLiteral("kavri-test-%1").arg(getpid())
                        : QStringLiteral("kavri-test-%1").arg(getuid());
    if (!m_isolated && !takeTurn(turnWaitMs)) {
        m_errorText = QStringLiteral("other test programs kept the private JACK server %1 for "
                                     "more than %2 ms")
                          .arg(m_name)
                          .arg(turnWaitMs);
        return false;
    }
    qputenv("JACK_DEFAULT_SERVER", m_name.toLocal8Bit());
    qputenv("JACK_NO_START_SERVER", "1");
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");
    jack_set_error_function(jackErrorToStderr);

    if (!m_isolated) {
        endStrayServer();
        removeLeftovers();
    }
    m_dir = std::make_unique<QTemporaryDir>();
    QDeadlineTimer deadline(timeoutMs);
    g_quietJack = true;
    // jackd refuses the name while an ended server of it is not yet reaped,
    // so it is started again until the time-out.
    while (!m_keeper && !deadline.hasExpired()) {
        if (m_pid < 0 && !spawn(jackd)) {
            break;
        }
        if (!openKeeper() && waitForExit(20) && !deadline.hasExpired()) {
            QThread::msleep(100);
        }
    }
    g_quietJack = false;
    if (m_keeper) {
        return true;
    }

    m_errorText = QStringLiteral("jackd -n %1 did not take clients within %2 ms: %3")
                      .arg(m_name)
                      .arg(timeoutMs)
                      .arg(log());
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
    if (!m_keeper) {
        return;
    }
    jack_client_close(static_cast<jack_client_t*>(m_keeper));
    m_keeper = nullptr;
}

void JackTestServer::stop()
{
    HxJackGraph::release();
    stopUnderItsClients();
}

void JackTestServer::stopUnderItsClients()
{
    closeKeeper();
    if (m_pid >= 0) {
        ::kill(m_pid, SIGTERM);
        if (!waitForExit(5000)) {
            ::kill(m_pid, SIGKILL);
            waitForExit(3000);
        }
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
    if (!m_keeper || m_pid < 0) {
        return false;
    }
    // Looks without reaping, so stop() still finds the process.
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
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
    // The last test has no next one to report a server that died under it.
    if (g_server && !g_server->isRunning()) {
        ADD_FAILURE() << "the private JACK server " << g_server->name().toStdString()
                      << " stopped before the last test ended; it printed:\n"
                      << g_server->log().toStdString();
    }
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
    if (!server && !JackTestServer::isInstalled()) {
        GTEST_SKIP() << "no MIDI back end for port tests: "
                     << JackTestEnvironment::whyNot().toStdString();
    }
    ASSERT_TRUE(server) << JackTestEnvironment::whyNot().toStdString();
    // A server that dies mid-run is a failure, not a reason to skip.
    ASSERT_TRUE(server->isRunning()) << "the private JACK server " << server->name().toStdString()
                                     << " has stopped; it printed:\n"
                                     << server->log().toStdString();
    QSettings().setValue(QLatin1String(HxMidi::apiSettingsKey), QStringLiteral("jack"));
}

int jackTestTimeoutMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KAVRI_TEST_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : 5000;
}
