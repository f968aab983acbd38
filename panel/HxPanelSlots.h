#pragma once

#include "panel/HxDevGUIInfo.h"

#include <bitset>

// The arithmetic of one pedal's front panel that its layout descriptor
// fixes: effect types against encoder and type-overlay frames, and common
// slots against parameter numbers. A value, apart from every scene item.
class HxPanelSlots
{
public:
    // The type overlay's frame for the common panel.
    static constexpr int commonOverlayFrame = 12;

    explicit HxPanelSlots(const HxDevGUIInfo& descriptor);

    int typeCount() const { return m_typeCount; }
    // The common panel's number: one past the last effect type.
    int commonPanel() const { return m_typeCount; }
    bool isCommonPanel(int panel) const { return panel == m_typeCount; }
    // An effect type or the common panel.
    bool isPanel(int panel) const { return panel >= 0 && panel <= m_typeCount; }
    bool isType(int type) const { return type >= 0 && type < m_typeCount; }

    // Whether the common slot is left out; only slots 0..7 can be.
    bool isSkipped(int commonSlot) const;
    // The skipped slots among 0..commonSlot-1.
    int skippedBefore(int commonSlot) const;
    int paramOfCommonSlot(int commonSlot) const { return commonSlot + skippedBefore(commonSlot); }
    // The parameter number the common slot has on a type with ownControls
    // controls of its own: the common controls follow the type's own.
    int commonParam(int commonSlot, int ownControls) const
    {
        return paramOfCommonSlot(commonSlot) + ownControls;
    }
    // A slot of a panel is first taken past the type's own controls, unless
    // it is on the common panel already; one of the type's own is never skipped.
    bool isSlotSkipped(int panel, int slot, int ownControls) const;

    int encoderFrame(int type) const { return frameOf(type, m_encoderOffset); }
    int overlayFrame(int type) const { return frameOf(type, m_overlayOffset); }
    int typeOfEncoderFrame(int frame) const { return typeOfFrame(frame, m_encoderOffset); }
    int typeOfOverlayFrame(int frame) const { return typeOfFrame(frame, m_overlayOffset); }

private:
    int frameOf(int type, int offset) const
    {
        return m_typeCount > 0 ? (type + offset) % m_typeCount : 0;
    }
    int typeOfFrame(int frame, int offset) const
    {
        return frame < offset ? m_typeCount - offset + frame : frame - offset;
    }

    int m_typeCount;
    std::bitset<8> m_skipMask;
    int m_encoderOffset;
    int m_overlayOffset;
};
