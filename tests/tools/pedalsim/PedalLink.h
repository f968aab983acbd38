#pragma once

#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <condition_variable>
#include <mutex>

/// The program's side of a stand-in pedal's ports: a plain HxMidiOut into the
/// pedal's input and an HxMidiIn on its output, recording what arrives.
class PedalLink
{
public:
    ~PedalLink()
    {
        in.close();
        out.close();
    }

    /// Index of the port the table names exactly name, -1 when none.
    static int indexOf(const HxMidi& port, const QString& name)
    {
        for (int i = 0; i < port.portCount(); ++i) {
            if (port.portNameAt(i) == name) {
                return i;
            }
        }
        return -1;
    }

    bool open(const HxPedalSimPorts& ports, QString* why)
    {
        if (!out.init() || !in.init()) {
            *why = out.errorText() + in.errorText();
            return false;
        }
        const int target = indexOf(out, ports.inputClientName() + QStringLiteral(":MIDI"));
        const int source = indexOf(in, ports.outputClientName() + QStringLiteral(":MIDI"));
        if (target < 0 || source < 0) {
            *why = QStringLiteral("the pedal's ports are not listed: ") +
                   out.portNames().join(QStringLiteral(", "));
            return false;
        }
        QObject::connect(&in, &HxMidiIn::dataIn, [this](const HxMidiData& md) {
            {
                std::lock_guard<std::mutex> locker(m_lock);
                m_messages.append(md);
            }
            m_arrived.notify_all();
        });
        if (!out.open(target) || !in.open(source)) {
            *why = out.errorText() + in.errorText();
            return false;
        }
        return true;
    }

    void send(const HxMidiData& md) { out.dataOut(md); }
    /// In 32-byte pieces 20 ms apart, as the program resends.
    void sendThrottled(const HxMidiData& md)
    {
        out.setThrottle(true);
        out.dataOutThrottled(md);
    }

    bool waitFor(int count, int timeoutMs = jackTestTimeoutMs())
    {
        std::unique_lock<std::mutex> locker(m_lock);
        return m_arrived.wait_for(locker, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_messages.size() >= count; });
    }

    HxMidiDataList_t messages() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_messages;
    }

    int count() const { return messages().size(); }

    /// Sends request and returns the next message to arrive; empty on time-out.
    HxMidiData ask(const HxMidiData& request)
    {
        const int before = count();
        send(request);
        return waitFor(before + 1) ? messages().at(before) : HxMidiData();
    }

    void clear()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_messages.clear();
    }

    HxMidiOut out;
    HxMidiIn in;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    HxMidiDataList_t m_messages;
};
