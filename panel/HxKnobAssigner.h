#pragma once

#include <QMutex>
#include <QObject>

// Assigning a deep-edit parameter to one of the two assignable pots: an
// assign button arms it, the next assignable parameter the user changes is
// taken, and the assigner goes back to idle.
class HxKnobAssigner : public QObject
{
    Q_OBJECT

public:
    enum State
    {
        idle = 0,
        armed = 1,
        chosen = 2
    };

    explicit HxKnobAssigner(QObject* parent = nullptr);

    // Idle, without a signal.
    void init();
    void arm(int knob, int type);
    bool choose(int param);
    // Back to idle; an armed or chosen button is told to go out.
    void reset();

    State state() const;
    int knob() const;
    int param() const;
    int type() const;

signals:
    void clearAssignBtn(int knobIndex);

private:
    mutable QMutex m_mutex;
    State m_state = idle;
    int m_knob = -1;
    int m_param = -1;
    int m_type = -1;
};
