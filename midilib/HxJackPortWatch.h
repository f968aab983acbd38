#pragma once

#include <QByteArray>
#include <QString>

/// Watches the connections of one JACK port through a short-lived client of
/// its own. JACK puts a new connection into effect a cycle or more after the
/// call that made it, and drops what is sent before; the ports use this to
/// return from open() only once the connection carries messages.
class HxJackPortWatch
{
public:
    explicit HxJackPortWatch(const QString& portName);
    ~HxJackPortWatch();

    bool isValid() const { return m_client != nullptr; }
    int connectionCount() const;
    /// Polls until the port has at least count connections; false on time-out.
    bool waitForConnections(int count, int timeoutMs) const;

private:
    HxJackPortWatch(const HxJackPortWatch&) = delete;
    HxJackPortWatch& operator=(const HxJackPortWatch&) = delete;

    void* m_client = nullptr;
    QByteArray m_portName;
};
