/*
 * Numbers connection states and finds a state again by its number.
 */
#include "connection/HxConStatusRegistry.h"

quint32 HxConStatusRegistry::add(HxConStatus* stat)
{
    quint32 handle = m_next;
    // After 0xFFFFFFFF the counter wraps to 0, which is skipped like a handle still in use.
    while (handle == 0 || m_states.contains(handle)) {
        ++handle;
    }
    m_next = handle + 1;
    m_states.insert(handle, stat);
    return handle;
}

void HxConStatusRegistry::remove(quint32 handle)
{
    m_states.remove(handle);
}

HxConStatus* HxConStatusRegistry::find(quint32 handle) const
{
    return handle == 0 ? nullptr : m_states.value(handle, nullptr);
}
