#pragma once

#include <QHash>
#include <QtGlobal>

class HxConStatus;

/// Maps the 32-bit handle that tags a connection's messages back to its state.
/// A message only has room for 32 bits, so it cannot carry the state's address.
///
/// Handles count upwards from 1 and are never handed out twice while their
/// state lives; since the counter only wraps after 2^32 connections, a message
/// still queued for a closed connection finds nothing rather than a newer one.
/// Worker thread only, like the states themselves.
class HxConStatusRegistry
{
public:
    /// firstHandle lets a test start near the wrap-around.
    explicit HxConStatusRegistry(quint32 firstHandle = 1) : m_next(firstHandle) {}
    HxConStatusRegistry(const HxConStatusRegistry&) = delete;
    HxConStatusRegistry& operator=(const HxConStatusRegistry&) = delete;

    /// A new handle for the state; never 0, which marks untagged messages.
    quint32 add(HxConStatus* stat);
    void remove(quint32 handle);
    /// Null for 0 and for the handle of a state that is gone.
    HxConStatus* find(quint32 handle) const;
    int size() const { return m_states.size(); }

private:
    QHash<quint32, HxConStatus*> m_states;
    quint32 m_next;
};
