/*
 * Works out which common slots the descriptor's skip mask leaves out, and how far that shifts the
 * slots after them.
 */
#include "panel/HxPanelSlots.h"

HxPanelSlots::HxPanelSlots(const HxDevGUIInfo& descriptor)
    : m_typeCount(descriptor.typeCount), m_skipMask(descriptor.skipMask),
      m_encoderOffset(descriptor.encoderOffset), m_overlayOffset(descriptor.overlayOffset)
{}

bool HxPanelSlots::isSkipped(int commonSlot) const
{
    // The range check matters because bitset::test throws beyond its size.
    return commonSlot >= 0 && commonSlot < int(m_skipMask.size()) &&
           m_skipMask.test(size_t(commonSlot));
}

int HxPanelSlots::skippedBefore(int commonSlot) const
{
    int n = 0;
    for (int s = 0; s < commonSlot && s < int(m_skipMask.size()); ++s) {
        // With only slot 2 skipped, skippedBefore(4) is 1, so common slot 4 has parameter 5.
        n += isSkipped(s) ? 1 : 0;
    }
    return n;
}

bool HxPanelSlots::isSlotSkipped(int panel, int slot, int ownControls) const
{
    if (!isCommonPanel(panel)) {
        slot -= ownControls;
        if (slot < 0) {
            return false;
        }
    }
    return isSkipped(slot);
}
