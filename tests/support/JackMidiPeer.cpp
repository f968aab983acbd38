/*
 * Plays a MIDI device on a JACK server for tests: events queued by send() leave through source
 * ports in a later process cycle, and events reaching sink ports are recorded for waitForEvents()
 * and events(). Test threads and JACK's process thread meet in the port list and its queues, which
 * m_lock guards, while m_received wakes a waiting test. Changes to the graph are made without
 * holding m_lock. The fixture at the end opens a peer with one source and one sink.
 */
#include "tests/support/JackMidiPeer.h"

#include "midilib/HxJackGraph.h"

#include <QDeadlineTimer>
#include <QThread>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <chrono>

// One registered port with its queues. Sources use only pending, which process() drains; sinks use
// only received, which grows for as long as the port is listed.
struct JackMidiPeer::Port
{
    jack_port_t* port = nullptr;
    bool source = false;
    QList<QByteArray> pending;
    QList<QByteArray> received;
};

namespace {

jack_client_t* client(void* c)
{
    return static_cast<jack_client_t*>(c);
}

} // namespace

JackMidiPeer::JackMidiPeer(const QString& clientName)
{
    jack_status_t status;
    // With JackNoStartServer the open fails when no server runs. m_client then stays null, and the
    // other methods answer with empty or false.
    m_client = jack_client_open(clientName.toLocal8Bit().constData(), JackNoStartServer, &status);
    if (!m_client) {
        return;
    }
    // Must come before activation, because JACK does not accept a process callback on an active
    // client.
    jack_set_process_callback(client(m_client), &JackMidiPeer::process, this);
    // Changes to the graph go one at a time, as the program's own do.
    int activated = -1;
    HxJackGraph::change([&] { activated = jack_activate(client(m_client)); });
    // A client that is not active gets no process cycles, so it is closed and isOpen() reports
    // false.
    if (activated != 0) {
        jack_client_close(client(m_client));
        m_client = nullptr;
    }
}

JackMidiPeer::~JackMidiPeer()
{
    if (m_client) {
        // Closing ends the process callbacks, which use m_lock and m_ports, before those members
        // are destroyed.
        HxJackGraph::change([this] { jack_client_close(client(m_client)); });
    }
}

QString JackMidiPeer::clientName() const
{
    return m_client ? QString::fromLocal8Bit(jack_get_client_name(client(m_client))) : QString();
}

QString JackMidiPeer::addSource(const QString& shortName)
{
    return addPort(shortName, true);
}

QString JackMidiPeer::addSink(const QString& shortName)
{
    return addPort(shortName, false);
}

QString JackMidiPeer::addPort(const QString& shortName, bool source)
{
    if (!m_client) {
        return QString();
    }
    auto entry = std::make_shared<Port>();
    entry->source = source;
    HxJackGraph::change([&] {
        // JACK names directions from the client's side: a source writes into the graph, so it is
        // an output port.
        entry->port = jack_port_register(client(m_client), shortName.toLocal8Bit().constData(),
                                         JACK_DEFAULT_MIDI_TYPE,
                                         source ? JackPortIsOutput : JackPortIsInput, 0);
    });
    if (!entry->port) {
        return QString();
    }
    // The entry joins the list only once it has a valid port, since process() asks for the buffer
    // of each listed port without a null check.
    std::lock_guard<std::mutex> locker(m_lock);
    m_ports.append(entry);
    return QString::fromLocal8Bit(jack_port_name(entry->port));
}

bool JackMidiPeer::removePort(const QString& fullName)
{
    // Holds the entry after it leaves the list. process() keeps m_lock for its whole walk, so once
    // the entry is taken out no cycle uses the port, and it can be unregistered after the lock is
    // released.
    std::shared_ptr<Port> removed;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        for (int i = 0; i < m_ports.size(); ++i) {
            if (QString::fromLocal8Bit(jack_port_name(m_ports[i]->port)) == fullName) {
                removed = m_ports.takeAt(i);
            }
        }
    }
    if (!removed) {
        return false;
    }
    int result = -1;
    HxJackGraph::change([&] { result = jack_port_unregister(client(m_client), removed->port); });
    return result == 0;
}

QStringList JackMidiPeer::midiPorts(bool sources) const
{
    QStringList names;
    if (!m_client) {
        return names;
    }
    // The array ends with a null pointer and must be released with jack_free. It is null when no
    // port matches, which the loop condition allows for.
    const char** ports = jack_get_ports(client(m_client), nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        sources ? JackPortIsOutput : JackPortIsInput);
    for (const char** p = ports; p && *p; ++p) {
        names.append(QString::fromLocal8Bit(*p));
    }
    jack_free(ports);
    return names;
}

int JackMidiPeer::indexOf(const QString& fullName, bool sources) const
{
    // Gives -1 when the server has no such port in that direction.
    return midiPorts(sources).indexOf(fullName);
}

QStringList JackMidiPeer::connections(const QString& fullName) const
{
    QStringList names;
    if (!m_client) {
        return names;
    }
    jack_port_t* port = jack_port_by_name(client(m_client), fullName.toLocal8Bit().constData());
    if (!port) {
        return names;
    }
    const char** ports = jack_port_get_all_connections(client(m_client), port);
    for (const char** p = ports; p && *p; ++p) {
        names.append(QString::fromLocal8Bit(*p));
    }
    jack_free(ports);
    return names;
}

bool JackMidiPeer::connectPorts(const QString& from, const QString& to, int timeoutMs)
{
    if (!m_client) {
        return false;
    }
    // Counted before connecting, so the wait knows its target: a port with 2 connections must
    // reach 3. Ports that are already connected make jack_connect fail, and the result is false.
    const int before = connections(to).size();
    int result = -1;
    HxJackGraph::change([&] {
        result = jack_connect(client(m_client), from.toLocal8Bit().constData(),
                              to.toLocal8Bit().constData());
    });
    return result == 0 && waitForConnections(to, before + 1, timeoutMs);
}

bool JackMidiPeer::waitForConnections(const QString& fullName, int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // The count is looked at before the deadline, so even a time-out of 0 gets one check.
    while (connections(fullName).size() != count) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(2);
    }
    return true;
}

void JackMidiPeer::send(const QString& source, const QByteArray& event)
{
    std::lock_guard<std::mutex> locker(m_lock);
    for (const auto& entry : qAsConst(m_ports)) {
        if (entry->source && QString::fromLocal8Bit(jack_port_name(entry->port)) == source) {
            entry->pending.append(event);
        }
    }
}

bool JackMidiPeer::waitForEvents(const QString& sink, int count, int timeoutMs)
{
    std::unique_lock<std::mutex> locker(m_lock);
    // The condition is tested before the first wait, so events that came earlier count. The count
    // is the total since the port was added: after 2 recorded events, waiting for one more means
    // passing 3. An unknown sink runs into the time-out and gives false.
    return m_received.wait_for(locker, std::chrono::milliseconds(timeoutMs), [&] {
        for (const auto& entry : qAsConst(m_ports)) {
            if (!entry->source && QString::fromLocal8Bit(jack_port_name(entry->port)) == sink) {
                return entry->received.size() >= count;
            }
        }
        return false;
    });
}

QList<QByteArray> JackMidiPeer::events(const QString& sink) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    for (const auto& entry : m_ports) {
        if (!entry->source && QString::fromLocal8Bit(jack_port_name(entry->port)) == sink) {
            return entry->received;
        }
    }
    return {};
}

// Runs on JACK's process thread. The server runs without real-time
// scheduling for tests, so taking the lock here is harmless.
int JackMidiPeer::process(unsigned int frames, void* self)
{
    auto* peer = static_cast<JackMidiPeer*>(self);
    bool received = false;
    {
        std::lock_guard<std::mutex> locker(peer->m_lock);
        for (const auto& entry : qAsConst(peer->m_ports)) {
            void* buffer = jack_port_get_buffer(entry->port, frames);
            if (entry->source) {
                // An output buffer has to be cleared in every cycle before anything is written,
                // even when nothing is pending, or old content could go out again.
                jack_midi_clear_buffer(buffer);
                while (!entry->pending.isEmpty()) {
                    const QByteArray& event = entry->pending.first();
                    // All events go out at frame 0 and keep their queue order. If the buffer has
                    // no room left, the write fails and the event stays first in line for the next
                    // cycle.
                    if (jack_midi_event_write(
                            buffer, 0, reinterpret_cast<const jack_midi_data_t*>(event.constData()),
                            static_cast<size_t>(event.size())) != 0) {
                        break;
                    }
                    entry->pending.removeFirst();
                }
            } else {
                const jack_nframes_t count = jack_midi_get_event_count(buffer);
                for (jack_nframes_t i = 0; i < count; ++i) {
                    jack_midi_event_t event;
                    if (jack_midi_event_get(&event, buffer, i) == 0) {
                        // Makes a deep copy, because JACK's buffer is valid only during this
                        // cycle.
                        entry->received.append(QByteArray(
                            reinterpret_cast<const char*>(event.buffer), int(event.size)));
                        received = true;
                    }
                }
            }
        }
    }
    // Notifies after the lock is released, so a woken test does not block on it at once.
    if (received) {
        peer->m_received.notify_all();
    }
    return 0;
}

void JackPeerTest::SetUp()
{
    JackPortTest::SetUp();
    // A skip or a failed assertion in the base class only returns from that function, so it has to
    // be checked here before a peer is opened.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    peer = std::make_unique<JackMidiPeer>();
    ASSERT_TRUE(peer->isOpen());
    // Both members hold the full port names that the peer's other methods expect, not the short
    // names given here.
    source = peer->addSource(QStringLiteral("to kavri"));
    sink = peer->addSink(QStringLiteral("from kavri"));
    ASSERT_FALSE(source.isEmpty());
    ASSERT_FALSE(sink.isEmpty());
}
