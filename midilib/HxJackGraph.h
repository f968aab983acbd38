#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

/// Set once the JACK server it stands for has gone away.
using HxJackServerLife = std::shared_ptr<const std::atomic<bool>>;

/// JACK changes its graph (clients, ports, connections) at the start of the
/// process cycle after the call that asked for it, and only then tells every
/// active client, each on a thread of its own. libjack walks a client's port
/// list on that thread without a lock, so a port added to or removed from a
/// client while it still handles an earlier change crashes the program, and
/// a message sent through a connection not yet in effect is lost.
///
/// Every change this program makes to JACK's graph therefore goes through
/// change(): one at a time, each returning once the server has told the
/// clients. A watch client of the program's own, kept for the life of the
/// process, hears the server's notices. Without a JACK server, or in a build
/// without JACK, change() only runs the call and the waits return at once.
class HxJackGraph
{
public:
    /// Runs what (a call that opens, activates, closes or deletes JACK
    /// clients, or registers, connects or removes their ports) and returns
    /// once the server has told every client of the change, or after
    /// timeoutMs. An exception from what is passed on without waiting.
    static void change(const std::function<void()>& what, int timeoutMs = 2000);

    /// Whether the default JACK server takes clients now. A loaded server
    /// now and then refuses one client, so the probe is tried a few times.
    static bool serverAnswers();
    /// For tests: the next count probe clients fail to open, as a loaded
    /// server's now and then do.
    static void failNextProbes(int count);

    /// Full names of the ports a port of the default server is connected to.
    static QStringList connections(const QString& portName);
    /// Polls until the port has a connection that is not among known; false
    /// on time-out.
    static bool waitForNewConnection(const QString& portName, const QStringList& known,
                                     int timeoutMs);
    /// Waits until the server has begun count more process cycles; false on
    /// time-out or without a server.
    static bool waitForCycles(int count, int timeoutMs);

    /// Closes the watch client, for a program about to stop the JACK server
    /// it started; the next change() opens a new one.
    static void release();

    /// The default server as it runs now, for an owner of JACK clients to
    /// ask later whether it went away; null without a server (or without
    /// JACK). A server that goes away leaves its clients dead, and libjack
    /// crashes closing them or their ports: their owner lets them go instead.
    static HxJackServerLife currentServer();
    static bool hasGone(const HxJackServerLife& server) { return server && server->load(); }
    /// Keeps a client object of a server that went away, never to be used
    /// or deleted again.
    template <typename T> static void abandon(std::unique_ptr<T> object)
    {
        if (object) {
            keepForever(object.release());
        }
    }

private:
    static void keepForever(const void* object);
};
