#pragma once

#include "cmn/qt/qcmn/HxPresetSlot.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <vector>

/// The presets of one table in preset-number order, with the description
/// that renumbers them and supplies new slots. Every preset placed into a slot
/// goes through the slot's store rule, so moved presets turn modified wherever
/// they differ from the clean copy of their new place. Indexes outside the
/// list are ignored by every operation.
class HxPresetSlotList
{
public:
    const HxPresetDescription& description() const { return m_desc; }
    void setDescription(const HxPresetDescription& desc) { m_desc = desc; }

    /// Replaces every slot by one clean slot per preset, after binding the
    /// description to the product and family the first preset names. When the
    /// first preset names no supported product, nothing changes and the
    /// result is false.
    bool setPresets(const HxMidiDataList_t& presets);
    void append(const HxMidiDataList_t& presets);
    /// A slot holding the description's default preset, appended when \a i is
    /// past the end; nothing for a negative \a i.
    void insertDefault(int i);
    void clear() { m_slots.clear(); }

    int count() const { return static_cast<int>(m_slots.size()); }
    bool contains(int i) const { return i >= 0 && i < count(); }
    /// The working copy of slot \a i; empty outside the list.
    HxMidiData presetAt(int i) const;
    HxMidiDataList_t allPresets() const;
    HxMidiDataList_t changedPresets() const;
    bool anyModified() const;
    /// Warns "invalid index" for an index outside the list.
    bool isModified(int i) const;
    void setClean(int i);

    /// Stores a non-empty \a md, renumbered to \a i when \a renumber is set.
    void storeAt(int i, const HxMidiData& md, bool renumber);
    /// Stores a non-empty \a md, then its copy renumbered to \a i when the
    /// number it carries is another.
    void storeFixingNumber(int i, const HxMidiData& md);
    /// Moves the presets from \a i on one place towards the end, puts \a md at
    /// \a i and returns the preset moved out of the last slot (empty, and no
    /// change, outside the list).
    HxMidiData insertShifting(int i, const HxMidiData& md);
    /// The inverse of insertShifting: presets after \a i move one place back
    /// and \a md goes into the last slot.
    void removeShifting(int i, const HxMidiData& md);
    void swap(int a, int b);

private:
    void storeRenumbered(int i, const HxMidiData& md) { storeAt(i, md, true); }

    HxPresetDescription m_desc;
    std::vector<HxPresetSlot> m_slots;
};
