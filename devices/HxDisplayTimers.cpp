/*
 * Runs the display's timers as counters that a periodic tick moves on. A timer is idle while its
 * counter holds the idle value; start sets it to 0, and tick counts it and reports its event once
 * the period is reached. Nothing stops by itself, so the receiver of an event has to call stop.
 */
#include "devices/HxDisplayTimers.h"

namespace {

struct TimerRow
{
    const char* name;
    quint32 period;
    quint32 event;
};

// Rows are found by position, so their order must match the Index enum. Periods are in ticks: 50
// ticks of 10 ms are half a second.
constexpr std::array<TimerRow, HxDisplayTimers::count> timerRows{{
    {"TTap", 250, 0x3F000002},
    {"TBypass", 1, 0x3A000002},
    {"TSave", 200, 0x17000004},
    {"TPandHold", 50, 0x16000005},
    {"TGlobals", 200, 0x18000008},
    {"TGP", 10, 0x41000000},
    {"TBank", 75, 0x21000002},
    {"TPotParamDisp", 50, 0x3C000000},
    {"TPotParamValDisp", 270, 0x3D000000},
    {"TScroll", 20, 0x3B000002},
    {"TPresetFinish", 1, 0x3E000002},
    {"huh?", 35, 0x2000000C},
}};

} // namespace

HxDisplayTimers::HxDisplayTimers()
{
    for (int i = 0; i < count; ++i) {
        m_timers[i] = {idle, timerRows[i].period, false, timerRows[i].event};
    }
}

QString HxDisplayTimers::name(int index)
{
    return QString::fromLatin1(isIndex(index) ? timerRows[index].name : "huh?");
}

bool HxDisplayTimers::start(int index)
{
    if (!isIndex(index)) {
        return false;
    }
    m_timers[index].counter = 0;
    return true;
}

void HxDisplayTimers::stop(int index)
{
    if (!isIndex(index)) {
        return;
    }
    m_timers[index].counter = idle;
    // Without this, a timer started again after a stop would fire on its first tick instead of
    // after a full period.
    m_timers[index].expired = false;
}

bool HxDisplayTimers::isRunning(int index) const
{
    return isIndex(index) && m_timers[index].counter != idle;
}

bool HxDisplayTimers::anyRunning() const
{
    for (const Timer& t : m_timers) {
        if (t.counter != idle) {
            return true;
        }
    }
    return false;
}

QVector<quint32> HxDisplayTimers::tick()
{
    QVector<quint32> events;
    for (Timer& t : m_timers) {
        if (t.counter == idle) {
            continue;
        }
        // Counts before comparing, so a period of 1 fires on the first tick after the start and a
        // period of 20 on the twentieth.
        ++t.counter;
        if (t.counter >= t.period) {
            t.expired = true;
        }
        if (t.expired) {
            events << t.event;
        }
    }
    return events;
}
