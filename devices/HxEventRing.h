#pragma once

#include <QtGlobal>

#include <array>

/// The 64 events a device model has not handled yet, where front-panel
/// changes and pedal reports meet. A full ring refuses new events rather than
/// overwrite unread ones.
class HxEventRing
{
public:
    static constexpr int capacity = 64;
    // Bits 24..29 kind, 0..23 value, 30 set for an event the pedal reported.
    static constexpr quint32 fromPedal = 0x40000000;

    static int kindOf(quint32 event) { return static_cast<int>((event >> 24) & 0x3F); }
    static int valueOf(quint32 event) { return static_cast<int>(event & 0x00FFFFFF); }
    static bool isFromPedal(quint32 event) { return (event & fromPedal) != 0; }
    static quint32 make(int kind, int value, bool pedal)
    {
        return (static_cast<quint32>(kind & 0x3F) << 24) |
               (static_cast<quint32>(value) & 0x00FFFFFF) | (pedal ? fromPedal : 0);
    }

    /// False, and the event dropped, when the ring is full.
    bool push(quint32 event);
    bool isEmpty() const { return m_write == m_read; }
    int count() const { return static_cast<int>(m_write - m_read); }
    /// The oldest event; only when not empty.
    quint32 take();

    quint32 writeCount() const { return m_write; }
    quint32 readCount() const { return m_read; }

private:
    std::array<quint32, capacity> m_events{};
    quint32 m_write = 0;
    quint32 m_read = 0;
};
