#include "panel/HxKnobAssigner.h"

#include "midilib/HxLogCategories.h"

HxKnobAssigner::HxKnobAssigner(QObject* parent) : QObject(parent) {}

void HxKnobAssigner::init()
{
    QMutexLocker lock(&mutex_);
    state_ = idle;
    knob_ = param_ = type_ = -1;
}

void HxKnobAssigner::arm(int knob, int type)
{
    if (knob >= 2 || knob < 0) {
        qCWarning(hxlib_errors) << "Knob Ass Error - knob index too large";
        return;
    }
    int cleared = -1;
    {
        QMutexLocker lock(&mutex_);
        if ((state_ == armed && knob_ != knob) || state_ == chosen) {
            cleared = knob_;
        }
        state_ = armed;
        knob_ = knob;
        type_ = type;
        param_ = -1;
    }
    // Signalled outside the lock: the receiver may ask the assigner again.
    if (cleared >= 0) {
        emit clearAssignBtn(cleared);
    }
}

bool HxKnobAssigner::choose(int param)
{
    QMutexLocker lock(&mutex_);
    if (state_ != armed) {
        return false;
    }
    param_ = param;
    state_ = chosen;
    return true;
}

void HxKnobAssigner::reset()
{
    int cleared = -1;
    {
        QMutexLocker lock(&mutex_);
        if (state_ != idle) {
            cleared = knob_;
        }
        state_ = idle;
        knob_ = param_ = type_ = -1;
    }
    if (cleared >= 0) {
        emit clearAssignBtn(cleared);
    }
}

HxKnobAssigner::State HxKnobAssigner::state() const
{
    QMutexLocker lock(&mutex_);
    return state_;
}

int HxKnobAssigner::knob() const
{
    QMutexLocker lock(&mutex_);
    return knob_;
}

int HxKnobAssigner::param() const
{
    QMutexLocker lock(&mutex_);
    return param_;
}

int HxKnobAssigner::type() const
{
    QMutexLocker lock(&mutex_);
    return type_;
}
