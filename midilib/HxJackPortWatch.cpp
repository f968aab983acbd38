/*
 * Counts the links of a named JACK port through its own client, which the constructor opens and
 * the destructor closes; without a server the client stays null and the count is 0.
 */
#include "midilib/HxJackPortWatch.h"

#include <QDeadlineTimer>
#include <QThread>

#include <jack/jack.h>

namespace {

jack_client_t* client(void* c)
{
    return static_cast<jack_client_t*>(c);
}

} // namespace

HxJackPortWatch::HxJackPortWatch(const QString& portName) : m_portName(portName.toLocal8Bit())
{
    // The same server RtMidi's clients use: the default one, never started here.
    jack_status_t status;
    m_client = jack_client_open("HxMidi port watch", JackNoStartServer, &status);
}

HxJackPortWatch::~HxJackPortWatch()
{
    if (m_client)
        jack_client_close(client(m_client));
}

int HxJackPortWatch::connectionCount() const
{
    if (!m_client)
        return 0;
    jack_port_t* port = jack_port_by_name(client(m_client), m_portName.constData());
    if (!port)
        return 0;
    const char** names = jack_port_get_all_connections(client(m_client), port);
    int count = 0;
    for (const char** name = names; name && *name; ++name)
        ++count;
    // A port without connections gives a null list, which the loop skips; the array is the
    // caller's to free, its strings are not.
    jack_free(names);
    return count;
}

bool HxJackPortWatch::waitForConnections(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // The count comes before the deadline test, so a time-out of 0 still gets one look.
    while (connectionCount() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}
