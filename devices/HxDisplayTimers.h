#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <array>

/// The software timers of one device model's emulated display, counted in
/// ticks of the model's 10 ms display tick. Each model has its own table, so
/// one pedal never speeds up or stops another's display.
class HxDisplayTimers
{
public:
    static constexpr int count = 12;
    static constexpr quint32 idle = 0x0FFFFFFF;

    enum Index
    {
        Tap,
        Bypass,
        Save,
        PandHold,
        Globals,
        GP,
        Bank,
        PotParamDisp,
        PotParamValDisp,
        Scroll,
        PresetFinish,
        Huh
    };

    HxDisplayTimers();

    /// "huh?" for an index outside the table.
    static QString name(int index);
    static bool isIndex(int index) { return index >= 0 && index < count; }

    /// Restarts the timer from 0; false for an index outside the table.
    bool start(int index);
    void stop(int index);
    bool isRunning(int index) const;
    bool anyRunning() const;
    /// Counts one tick on every running timer and returns the events of the
    /// expired ones, in table order; they keep firing until stopped.
    QVector<quint32> tick();

private:
    struct Timer
    {
        quint32 counter;
        quint32 period;
        bool expired;
        quint32 event;
    };
    std::array<Timer, count> m_timers;
};
