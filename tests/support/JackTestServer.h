#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <memory>

class QTemporaryDir;

/// A private JACK server with the dummy driver, so tests get real MIDI ports
/// without touching the user's own server or the system's MIDI devices.
/// start() sets JACK_DEFAULT_SERVER for this process, so every JACK client
/// opened afterwards (RtMidi's included) lands on this server.
///
/// JACK keeps its sockets, shared memory and its table of servers (eight
/// entries, freed only when a server of the same name starts again) in
/// /dev/shm, and names a client's socket after the client and the user
/// alone: equally named clients (every RtMidi input is "RtMidi Input
/// Client") on two servers at once disturb each other. So where it may
/// (root), the test program gets a /dev/shm of its own in a mount namespace
/// of its own, and its server, named after the process, sees no other.
/// Elsewhere test programs take turns on one server name per user, holding
/// a lock file while their server runs. Either way jackd is bound to this
/// process's life, so a test program that crashes or is killed takes its
/// server with it.
class JackTestServer
{
public:
    JackTestServer();
    ~JackTestServer();

    /// Isolates this process or waits up to turnWaitMs for the turn, starts
    /// jackd and waits up to timeoutMs until it takes clients; false (see
    /// errorText) on failure.
    bool start(int timeoutMs = 10000, int turnWaitMs = 600000);
    void stop();
    /// Stops jackd as a user stopping their server would, under the clients
    /// still on it: unlike stop() it lets no JACK watch of the program go
    /// first, so the program finds its clients dead. start() starts it again.
    void stopUnderItsClients();
    bool isRunning() const;
    static bool isInstalled();

    const QString& name() const { return m_name; }
    const QString& errorText() const { return m_errorText; }
    /// What jackd printed (kept until stop()).
    QString log() const;

private:
    static bool isolate();
    bool takeTurn(int waitMs);
    void releaseTurn();
    void endStrayServer() const;
    void removeLeftovers() const;
    bool spawn(const QString& jackd);
    bool waitForExit(int ms);
    bool openKeeper();
    void closeKeeper();

    QString m_name;
    QString m_errorText;
    bool m_isolated = false;
    int m_lockFd = -1;
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_pid = -1;
    // The client that showed the server takes clients, held for its life.
    void* m_keeper = nullptr;
};

/// Runs the test program's private JACK server from the first test to the last
/// and makes it the MIDI back end of the port classes (setting "Midi/api").
class JackTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    /// Null when no server could be started; whyNot() then says why.
    /// A server that started and then stopped stays here, not running.
    static JackTestServer* server();
    static QString whyNot();
};

/// Registers JackTestEnvironment once per test program; returns true so it can
/// initialise a static in any test file that needs ports.
bool registerJackTestEnvironment();

/// Base for tests on real MIDI ports: skips the test where jackd is not
/// installed, fails it when the server could not be started or has died, and
/// points the port classes at the server. KAVRI_JACK_TURN_WAIT_MS sets how long
/// a program waits for its turn (600000 ms).
class JackPortTest : public ::testing::Test
{
protected:
    void SetUp() override;
};

/// How long tests wait for something to arrive over the ports: 5000 ms, or the
/// environment's KAVRI_TEST_TIMEOUT_MS. Only a failing test waits that long.
int jackTestTimeoutMs();
