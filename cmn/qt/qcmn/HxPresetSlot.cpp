#include "cmn/qt/qcmn/HxPresetSlot.h"

HxPresetSlot::HxPresetSlot(const HxMidiData& md)
{
    store(md);
}

void HxPresetSlot::store(const HxMidiData& md)
{
    if (m_clean.isEmpty()) {
        m_clean = md;
        m_working = md;
        m_modified = false;
        return;
    }
    m_working = md;
    m_modified = !m_clean.presetEquals(m_working);
}

void HxPresetSlot::setClean()
{
    m_clean = m_working;
    m_modified = false;
}
