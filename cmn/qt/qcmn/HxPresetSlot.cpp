#include "cmn/qt/qcmn/HxPresetSlot.h"

HxPresetSlot::HxPresetSlot(const HxMidiData& md) : m_clean(md), m_working(md) {}

void HxPresetSlot::store(const HxMidiData& md)
{
    // Only a new slot takes a preset as its clean copy. An existing slot whose
    // clean copy is empty holds nothing of the pedal's, so whatever is stored
    // there differs from it and must be written.
    m_working = md;
    m_modified = !m_clean.presetEquals(m_working);
}

void HxPresetSlot::setClean()
{
    m_clean = m_working;
    m_modified = false;
}
