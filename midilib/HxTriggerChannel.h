#pragma once

#include "midilib/HxMidiData.h"

#include <QMutex>
#include <QRegularExpression>
#include <QString>
#include <QWaitCondition>

/// Lets a thread that has just sent a request wait for the answer without an
/// event loop. Registered on an HxMidiIn, which pushes every received message
/// whose hex text matches the pattern; the waiting thread calls wait() and
/// take(). The channel stays owned by its creator, who removes it from the
/// input before deleting it.
class HxTriggerChannel
{
public:
    explicit HxTriggerChannel(const QString& pattern);
    ~HxTriggerChannel();

    /// Blanks and lower-case "0x" prefixes are removed; the queue is emptied.
    void setPattern(const QString& pattern);
    QRegularExpression pattern() const;

    /// Called by the input port on the MIDI callback thread.
    bool push(const HxMidiData& message);
    /// True as soon as a message is queued, false once ms milliseconds have
    /// passed without one (a negative ms waits without limit).
    bool wait(int ms);
    /// Moves the oldest queued message into out; false (out untouched) when none.
    bool take(HxMidiData& out);

    /// Messages pushed so far, dropped ones included.
    int pushCount() const;

    static constexpr int maxQueued = 200;

private:
    Q_DISABLE_COPY(HxTriggerChannel)

    QRegularExpression m_pattern;
    QWaitCondition m_condition;
    HxMidiDataList_t m_queue;
    mutable QMutex m_lock;
    int m_pushCount = 0;
};
