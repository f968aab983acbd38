/*
 * Keeps the state of assigning a parameter to a pot, moving from idle to armed to chosen and back.
 * A mutex guards the fields, and the signal goes out after it is released. The getters lock
 * separately, so two values read in a row may belong to different moments.
 */
#include "panel/HxKnobAssigner.h"

#include "midilib/HxLogCategories.h"

HxKnobAssigner::HxKnobAssigner(QObject* parent) : QObject(parent) {}

void HxKnobAssigner::init()
{
    QMutexLocker lock(&m_mutex);
    m_state = idle;
    m_knob = m_param = m_type = -1;
}

void HxKnobAssigner::arm(int knob, int type)
{
    if (knob >= 2 || knob < 0) {
        qCWarning(hxlib_errors) << "Knob Ass Error - knob index too large";
        return;
    }
    int cleared = -1;
    {
        QMutexLocker lock(&m_mutex);
        // Arming the same knob again leaves its button lit. Going from knob 0 to knob 1 clears
        // button 0, and a finished choice is cleared even for the same knob.
        if ((m_state == armed && m_knob != knob) || m_state == chosen) {
            cleared = m_knob;
        }
        m_state = armed;
        m_knob = knob;
        m_type = type;
        m_param = -1;
    }
    // Signalled outside the lock: the receiver may ask the assigner again.
    if (cleared >= 0) {
        emit clearAssignBtn(cleared);
    }
}

bool HxKnobAssigner::choose(int param)
{
    QMutexLocker lock(&m_mutex);
    // Only the first parameter after arming is taken; later ones get false until arm() is called
    // again.
    if (m_state != armed) {
        return false;
    }
    m_param = param;
    m_state = chosen;
    return true;
}

void HxKnobAssigner::reset()
{
    int cleared = -1;
    {
        QMutexLocker lock(&m_mutex);
        if (m_state != idle) {
            // The knob is saved before the fields are wiped, as the signal needs it.
            cleared = m_knob;
        }
        m_state = idle;
        m_knob = m_param = m_type = -1;
    }
    if (cleared >= 0) {
        emit clearAssignBtn(cleared);
    }
}

HxKnobAssigner::State HxKnobAssigner::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

int HxKnobAssigner::knob() const
{
    QMutexLocker lock(&m_mutex);
    return m_knob;
}

int HxKnobAssigner::param() const
{
    QMutexLocker lock(&m_mutex);
    return m_param;
}

int HxKnobAssigner::type() const
{
    QMutexLocker lock(&m_mutex);
    return m_type;
}
