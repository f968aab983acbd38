#pragma once

#include "tests/support/JackTestServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>

/// A JACK client with MIDI ports of its own on the running server: stands in
/// for a device or an interface in tests. Sends raw events and records, one
/// entry per JACK event, what reaches its sinks, so a test sees how the bytes
/// travelled as well as what a receiver made of them.
class JackMidiPeer
{
public:
    explicit JackMidiPeer(const QString& clientName = QStringLiteral("kavri-peer"));
    ~JackMidiPeer();

    bool isOpen() const { return m_client != nullptr; }
    /// The name the server gave the client (it may add a suffix).
    QString clientName() const;

    /// A port that sends into the program (a JACK MIDI output port), or one that
    /// receives from it (a JACK MIDI input port). Returns the full port name,
    /// empty on failure.
    QString addSource(const QString& shortName);
    QString addSink(const QString& shortName);
    bool removePort(const QString& fullName);

    /// The server's MIDI sources (sinks: false) in the server's order, which
    /// is the order RtMidi indexes them in.
    QStringList midiPorts(bool sources) const;
    int indexOf(const QString& fullName, bool sources) const;
    QStringList connections(const QString& fullName) const;
    /// Connects and waits until the connection is in effect.
    bool connectPorts(const QString& from, const QString& to, int timeoutMs = jackTestTimeoutMs());
    /// Waits until the port has exactly count connections in effect. JACK
    /// switches to a changed graph at a later cycle than the call that changed
    /// it, and a cycle behind on a loaded machine: an event sent before then
    /// is lost. So a test waits for this after a port opened, before sending.
    bool waitForConnections(const QString& fullName, int count, int timeoutMs) const;

    /// Queued for the next cycle, one JACK event per call.
    void send(const QString& source, const QByteArray& event);
    /// Waits until the sink has recorded at least count events.
    bool waitForEvents(const QString& sink, int count, int timeoutMs);
    QList<QByteArray> events(const QString& sink) const;

private:
    struct Port;
    static int process(unsigned int frames, void* self);
    QString addPort(const QString& shortName, bool source);

    void* m_client = nullptr;
    mutable std::mutex m_lock;
    std::condition_variable m_received;
    QList<std::shared_ptr<Port>> m_ports;
};

/// A test on real ports against a peer with one source and one sink.
class JackPeerTest : public JackPortTest
{
protected:
    void SetUp() override;

    std::unique_ptr<JackMidiPeer> peer;
    QString source;
    QString sink;
};
