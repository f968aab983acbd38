/*
 * Holds the table's slots in a vector whose position is the preset index, and carries out loading,
 * shifting and swapping on it. Loading builds new slots that start unmodified, while edits of
 * existing slots pass through storeAt, which lets the slot compare the new preset with its clean
 * copy. Moves also renumber each preset to its new position, so a moved preset can count as
 * modified even when its sound data is unchanged.
 */
#include "cmn/qt/qcmn/HxPresetSlotList.h"

#include "midilib/HxLogCategories.h"

bool HxPresetSlotList::setPresets(const HxMidiDataList_t& presets)
{
    if (presets.isEmpty()) {
        return false;
    }
    const HxMidiData& first = presets.first();
    // Bytes 4 and 5 carry family and product, so at least six bytes are needed before either is
    // read.
    if (first.size() <= 5 || first.at(4) == 0xFF || first.at(5) == 0xFF) {
        return false;
    }
    // Bound afresh, so a refused product leaves the old binding and slots whole.
    HxPresetDescription desc;
    if (!desc.init(first.at(5), first.at(4))) {
        return false;
    }
    m_desc = desc;
    m_slots.clear();
    append(presets);
    return true;
}

void HxPresetSlotList::append(const HxMidiDataList_t& presets)
{
    m_slots.reserve(m_slots.size() + static_cast<size_t>(presets.size()));
    for (const HxMidiData& md : presets) {
        m_slots.emplace_back(md);
    }
}

void HxPresetSlotList::insertDefault(int i)
{
    if (i < 0) {
        return;
    }
    // The default preset becomes both copies of the slot, so an inserted slot starts unmodified.
    const HxPresetSlot slot(m_desc.defaultPreset());
    if (i >= count()) {
        m_slots.push_back(slot);
    } else {
        m_slots.insert(m_slots.begin() + i, slot);
    }
}

HxMidiData HxPresetSlotList::presetAt(int i) const
{
    return contains(i) ? m_slots[static_cast<size_t>(i)].working() : HxMidiData();
}

HxMidiDataList_t HxPresetSlotList::allPresets() const
{
    HxMidiDataList_t list;
    list.reserve(count());
    for (const HxPresetSlot& slot : m_slots) {
        list.append(slot.working());
    }
    return list;
}

HxMidiDataList_t HxPresetSlotList::changedPresets() const
{
    HxMidiDataList_t list;
    for (const HxPresetSlot& slot : m_slots) {
        if (slot.isModified()) {
            list.append(slot.working());
        }
    }
    return list;
}

bool HxPresetSlotList::anyModified() const
{
    for (const HxPresetSlot& slot : m_slots) {
        if (slot.isModified()) {
            return true;
        }
    }
    return false;
}

bool HxPresetSlotList::isModified(int i) const
{
    if (!contains(i)) {
        qCWarning(hxlib_errors) << "invalid index" << i;
        return false;
    }
    return m_slots[static_cast<size_t>(i)].isModified();
}

void HxPresetSlotList::setClean(int i)
{
    if (contains(i)) {
        m_slots[static_cast<size_t>(i)].setClean();
    }
}

void HxPresetSlotList::storeAt(int i, const HxMidiData& md, bool renumber)
{
    // An empty message leaves the slot as it was, so this path cannot blank a slot.
    if (!contains(i) || md.isEmpty()) {
        return;
    }
    m_slots[static_cast<size_t>(i)].store(renumber ? m_desc.withPresetNumber(md, i) : md);
}

void HxPresetSlotList::storeFixingNumber(int i, const HxMidiData& md)
{
    // The preset is first stored with the number it carries; a second store replaces it only when
    // that number differs from the slot's index.
    storeAt(i, md, false);
    const int number = md.get14(static_cast<int>(m_desc.numberOffset), 0xFFFF) & 0xFFFF;
    if (number != i) {
        qCDebug(hxlib_verbose).noquote() << "Fixing preset number: " + md.toHexString(10);
        storeRenumbered(i, md);
    }
}

HxMidiData HxPresetSlotList::insertShifting(int i, const HxMidiData& md)
{
    if (!contains(i)) {
        return HxMidiData();
    }
    const int last = count() - 1;
    const HxMidiData pushed = m_slots[static_cast<size_t>(last)].working();
    // Running from the end down reads each preset before its slot is overwritten. Inserting X at 1
    // into A, B, C moves B to slot 2, puts X in slot 1 and returns C, leaving A, X, B.
    for (int j = last; j > i; --j) {
        storeRenumbered(j, presetAt(j - 1));
    }
    storeRenumbered(i, md);
    return pushed;
}

void HxPresetSlotList::removeShifting(int i, const HxMidiData& md)
{
    if (!contains(i)) {
        return;
    }
    const int last = count() - 1;
    // Running upwards reads each following preset before it is overwritten. Removing at 1 from A,
    // X, B with C passed in gives A, B, C, so the caller must keep the preset insertShifting
    // returned to undo it.
    for (int j = i; j < last; ++j) {
        storeRenumbered(j, presetAt(j + 1));
    }
    storeRenumbered(last, md);
}

void HxPresetSlotList::swap(int a, int b)
{
    if (!contains(a) || !contains(b)) {
        return;
    }
    // Both presets are copied out before either slot is written, since the first store would
    // otherwise destroy the one still needed.
    const HxMidiData atA = presetAt(a);
    const HxMidiData atB = presetAt(b);
    storeRenumbered(a, atB);
    storeRenumbered(b, atA);
}
