#pragma once

#include <QEvent>

/// An event without data of type QEvent::User + N, posted to drive a state machine.
template <int N> class HxSimpleEvent : public QEvent
{
public:
    static constexpr QEvent::Type eventType = static_cast<QEvent::Type>(QEvent::User + N);
    HxSimpleEvent() : QEvent(eventType) {}
};
