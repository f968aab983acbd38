#pragma once

#include "midilib/HxJackGraph.h"
#include "midilib/HxMidiData.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

class QObject;
class QThread;
class QElapsedTimer;
class QTimer;
class RtMidiIn;
class RtMidiOut;

/// A pair of virtual MIDI ports on the running MIDI back end, and the stand-in
/// pedals that listen and answer on them (one, or several for a shared bus).
/// Messages are handled and answers sent on a thread of the pair's own, so a
/// delayed answer never holds up the caller or another pair; answers are
/// sent in the order of the times they are due.
///
/// The input is port "MIDI" of the MIDI client "<name> in" (where the program
/// sends: "<name> in:MIDI" on JACK), the output port "MIDI" of "<name> out".
class HxPedalSimPorts
{
public:
    HxPedalSimPorts();
    ~HxPedalSimPorts();

    /// Adds a pedal listening on this pair; may be called before or after open().
    std::shared_ptr<HxPedalSim> addPedal(const HxPedalSimConfig& config = HxPedalSimConfig());
    QList<std::shared_ptr<HxPedalSim>> pedals() const;

    /// The back end: an RtMidi API name ("jack", "alsa", ...), or empty for
    /// the program's own choice (its "Midi/api" setting, then the platform's,
    /// then the other compiled ones). Takes effect at the next open().
    void setApi(const QString& apiName) { m_apiName = apiName; }

    /// Opens the two virtual ports. Fails when the name is empty, when ports
    /// of that name already exist or when the back end refuses.
    bool open(const QString& name, QString* error = nullptr);
    /// Closes the ports; answers not yet sent are dropped.
    void close();
    bool isOpen() const { return m_thread != nullptr; }
    QString name() const { return m_name; }
    QString inputClientName() const { return m_name + QStringLiteral(" in"); }
    QString outputClientName() const { return m_name + QStringLiteral(" out"); }

    /// Logs every message in and out on hxlib_io.
    void setTrace(bool on);
    /// Sends a message as the pedal would unasked, after delayMs.
    void sendUnasked(const std::shared_ptr<HxPedalSim>& from, const HxMidiData& message,
                     int delayMs = 0);
    /// Waits until every message received has been handled and every answer
    /// sent; false when timeoutMs passed first.
    bool waitUntilIdle(int timeoutMs) const;

private:
    struct Outgoing
    {
        qint64 due = 0;
        quint64 sequence = 0;
        std::shared_ptr<HxPedalSim> from;
        HxMidiData message;
    };

    static void inputCallback(double, std::vector<unsigned char>* bytes, void* self);
    void received(const QByteArray& bytes);
    void handleComplete(const HxMidiData& message);
    void schedule(const std::shared_ptr<HxPedalSim>& from, const HxMidiData& message, int delayMs);
    void sendDue();
    void changePending(int delta);

    QString m_apiName;
    QString m_name;
    QList<std::shared_ptr<HxPedalSim>> m_pedals;
    mutable QMutex m_pedalsLock;

    // Keeps the MIDI callback away from the pair's thread while it closes.
    QMutex m_inputLock;
    bool m_accepting = false;
    std::unique_ptr<RtMidiIn> m_in;
    std::unique_ptr<RtMidiOut> m_out;
    // The JACK server the ports are on; null on other back ends. Ports of a
    // server that went away are let go, never closed or used.
    HxJackServerLife m_server;
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<QElapsedTimer> m_clock;

    // Owned by the pair's thread.
    QByteArray m_partial;
    std::vector<Outgoing> m_outbox;
    quint64 m_sequence = 0;

    std::atomic<bool> m_trace{false};
    mutable QMutex m_pendingLock;
    mutable QWaitCondition m_pendingChanged;
    int m_pending = 0;
};
