#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <memory>

class QProcess;
class QTemporaryDir;

/// A private JACK server with the dummy driver, so tests get real MIDI ports
/// without touching the user's own server or the system's MIDI devices.
/// start() sets JACK_DEFAULT_SERVER for this process, so every JACK client
/// opened afterwards (RtMidi's included) lands on this server.
///
/// JACK allows only eight servers per machine at once and frees the slot of
/// a server that died only when a server of the same name starts again. So
/// test programs share a small pool of names, one process per name at a time
/// (a lock file per name), and a crashed run leaves nothing that grows.
class JackTestServer
{
public:
    JackTestServer();
    ~JackTestServer();

    /// Takes a free name of the pool (waiting up to slotWaitMs for one),
    /// starts jackd and waits until it takes clients; false (see errorText)
    /// on failure.
    bool start(int timeoutMs = 10000, int slotWaitMs = 300000);
    void stop();
    bool isRunning() const;

    const QString& name() const { return m_name; }
    const QString& errorText() const { return m_errorText; }

    static constexpr int poolSize = 4;

private:
    bool takeSlot(int waitMs);
    void releaseSlot();
    void removeLeftovers() const;
    bool openKeeper();
    void closeKeeper();

    QString m_name;
    QString m_errorText;
    int m_slotFd = -1;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    // A client held open for the server's life: jackd runs with --temporary,
    // so it also goes away when this process dies without stopping it.
    void* m_keeper = nullptr;
};

/// Runs the test program's private JACK server from the first test to the last
/// and makes it the MIDI back end of the port classes (setting "Midi/api").
class JackTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    /// Null when no server could be started; skipReason() then says why.
    /// A server that started and then stopped stays here, not running.
    static JackTestServer* server();
    static QString skipReason();
};

/// Registers JackTestEnvironment once per test program; returns true so it can
/// initialise a static in any test file that needs ports.
bool registerJackTestEnvironment();

/// Base for tests on real MIDI ports: skips the test when no JACK server could
/// be started, fails it when the server has died, and points the port classes
/// at the server.
class JackPortTest : public ::testing::Test
{
protected:
    void SetUp() override;
};

/// How long tests wait for something to arrive over the ports: 5000 ms, or the
/// environment's KAVRI_TEST_TIMEOUT_MS. Only a failing test waits that long.
int jackTestTimeoutMs();
