#pragma once

#include "midilib/HxMidiData.h"

/// One preset of a table: as last loaded or marked clean, and as edited.
class HxPresetSlot
{
public:
    HxPresetSlot() = default;
    /// A new slot holding \a md as both copies.
    explicit HxPresetSlot(const HxMidiData& md);

    const HxMidiData& clean() const { return m_clean; }
    const HxMidiData& working() const { return m_working; }
    bool isModified() const { return m_modified; }

    /// Only the working copy changes; the slot is modified unless the two
    /// still compare equal by the tolerant preset comparison (an empty clean
    /// copy equals no preset).
    void store(const HxMidiData& md);
    void setClean();

private:
    HxMidiData m_clean;
    HxMidiData m_working;
    bool m_modified = false;
};
