#pragma once

#include "tests/support/JackTestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// Processes the calling thread's events until done() holds; false when
// timeoutMs passed first.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = jackTestTimeoutMs())
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
