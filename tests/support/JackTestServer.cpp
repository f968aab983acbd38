#include "tests/support/JackTestServer.h"

#include "midilib/HxMidi.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <jack/jack.h>

#include <atomic>
#include <cstdio>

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
QString g_skipReason = QStringLiteral("the JACK test environment is not registered");

} // namespace

JackTestServer::JackTestServer(const QString& name) : m_name(name)
{
    static std::atomic<int> counter{0};
    if (m_name.isEmpty())
        m_name = QStringLiteral("kavri-test-%1-%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(counter.fetch_add(1));
}

JackTestServer::~JackTestServer()
{
    stop();
}

bool JackTestServer::start(int timeoutMs)
{
    if (isRunning())
        return true;
    m_errorText.clear();
    const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
    if (jackd.isEmpty()) {
        m_errorText = QStringLiteral("jackd is not installed (Debian package jackd2)");
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>();
    m_process = std::make_unique<QProcess>();
    // Into a file: a full pipe would stall the server mid-test.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_dir->filePath(QStringLiteral("jackd.log")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
    m_process->setProcessEnvironment(env);
    m_process->start(jackd, {QStringLiteral("--no-realtime"), QStringLiteral("--temporary"),
                             QStringLiteral("--timeout"), QStringLiteral("5000"),
                             QStringLiteral("--name"), m_name, QStringLiteral("-d"),
                             QStringLiteral("dummy"), QStringLiteral("-C"), QStringLiteral("0"),
                             QStringLiteral("-P"), QStringLiteral("0"), QStringLiteral("-r"),
                             QStringLiteral("48000"), QStringLiteral("-p"),
                             QStringLiteral("256")});
    if (!m_process->waitForStarted(timeoutMs)) {
        m_errorText = QStringLiteral("jackd did not start: ") + m_process->errorString();
        m_process.reset();
        return false;
    }

    qputenv("JACK_DEFAULT_SERVER", m_name.toLocal8Bit());
    qputenv("JACK_NO_START_SERVER", "1");
    jack_set_error_function(jackErrorToStderr);

    QDeadlineTimer deadline(timeoutMs);
    g_quietJack = true;
    while (!openKeeper() && !deadline.hasExpired() &&
           m_process->state() == QProcess::Running)
        m_process->waitForFinished(20);
    g_quietJack = false;
    if (m_keeper)
        return true;

    QFile log(m_dir->filePath(QStringLiteral("jackd.log")));
    log.open(QIODevice::ReadOnly);
    m_errorText = QStringLiteral("jackd -n %1 did not take clients within %2 ms: %3")
                      .arg(m_name)
                      .arg(timeoutMs)
                      .arg(QString::fromLocal8Bit(log.readAll()).trimmed());
    stop();
    return false;
}

bool JackTestServer::openKeeper()
{
    jack_status_t status;
    const QByteArray server = m_name.toLocal8Bit();
    m_keeper = jack_client_open("kavri-test-keeper",
                                jack_options_t(JackNoStartServer | JackServerName), &status,
                                server.constData());
    return m_keeper != nullptr;
}

void JackTestServer::stop()
{
    if (m_keeper) {
        jack_client_close(static_cast<jack_client_t*>(m_keeper));
        m_keeper = nullptr;
    }
    if (!m_process)
        return;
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
}

bool JackTestServer::isRunning() const
{
    return m_keeper && m_process && m_process->state() == QProcess::Running;
}

void JackTestEnvironment::SetUp()
{
    g_server = std::make_unique<JackTestServer>();
    if (g_server->start()) {
        g_skipReason.clear();
        QSettings().setValue(QLatin1String(HxMidi::apiSettingsKey), QStringLiteral("jack"));
        return;
    }
    g_skipReason = QStringLiteral("no MIDI back end for port tests: ") + g_server->errorText();
    g_server.reset();
}

void JackTestEnvironment::TearDown()
{
    g_server.reset();
}

JackTestServer* JackTestEnvironment::server()
{
    return g_server && g_server->isRunning() ? g_server.get() : nullptr;
}

QString JackTestEnvironment::skipReason()
{
    if (g_server && !g_server->isRunning())
        return QStringLiteral("the private JACK server %1 has stopped").arg(g_server->name());
    return g_skipReason;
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
    if (!JackTestEnvironment::server())
        GTEST_SKIP() << JackTestEnvironment::skipReason().toStdString();
    QSettings().setValue(QLatin1String(HxMidi::apiSettingsKey), QStringLiteral("jack"));
}

int jackTestTimeoutMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KAVRI_TEST_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : 5000;
}
