/*
 * Keeps a working copy of the preset's heel and toe bytes, mirrors them in the overlays and
 * signals each edit. The description must be set before loadPreset, because it says where the
 * region lies, and applyToOverlays then shows what was loaded. The mode decides which byte of a
 * pair a turned knob writes.
 */
#include "panel/HxExpAssignmentMgr.h"

#include "devices/HxPresetChecks.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxExpCtrolOverlay.h"

HxExpAssignmentMgr::HxExpAssignmentMgr(QObject* parent) : QObject(parent) {}

void HxExpAssignmentMgr::reset()
{
    m_description = HxPresetDescription();
    m_data.clear();
    m_loaded.clear();
    m_overlays.fill(nullptr);
}

HxExpCtrolOverlay* HxExpAssignmentMgr::overlayAt(int index) const
{
    // The QPointer turns null once its overlay is deleted, so callers check just one result for
    // that, an empty slot and a bad index.
    return index >= 0 && index < overlaySlots ? m_overlays[size_t(index)].data() : nullptr;
}

void HxExpAssignmentMgr::addOverlay(HxExpCtrolOverlay* overlay, int index)
{
    if (index >= 0 && index < overlaySlots) {
        m_overlays[size_t(index)] = overlay;
    }
}

void HxExpAssignmentMgr::setDescription(const HxPresetDescription& description)
{
    // With the mode off, the next loadPreset does not enter it again.
    m_mode = none;
    m_description = description;
}

void HxExpAssignmentMgr::loadPreset(const HxMidiData& preset)
{
    // The pairs of heel and toe values of a whole preset.
    const int offset = m_description.diffRanges[2].first;
    const int length = m_description.diffRanges[2].second;
    // An empty region, or one that runs past the end of the preset, counts as a failed load.
    if (hasDescription() && isValidPresetSysex(m_description, preset) && length > 0 &&
        offset + length <= preset.size()) {
        m_data = HxMidiData(preset.mid(offset, length));
        // The second copy stays as loaded and is what emitIfChanged compares against.
        m_loaded = m_data;
        if (m_mode != none) {
            enterMode(m_mode);
        }
        return;
    }
    qCWarning(hxlib_errors) << "ExpAssignmentMgr FAILED TO LOAD PRESET";
    // Without data hasRegion() is false, so later edits cannot write into an old preset's bytes.
    m_data.clear();
    m_loaded.clear();
}

void HxExpAssignmentMgr::applyToOverlays()
{
    if (!hasDescription() || !hasRegion()) {
        return;
    }
    for (int i = 0; i < knobCount; ++i) {
        if (HxExpCtrolOverlay* overlay = overlayAt(i)) {
            // Knob 3 takes its heel from byte 6 and its toe from byte 7.
            overlay->setHeelToe(m_data.at(2 * i), m_data.at(2 * i + 1));
            overlay->setVisible(m_mode != none);
        }
    }
}

void HxExpAssignmentMgr::enterMode(int mode)
{
    m_mode = mode;
    HxMidiData message;
    message.format(QStringLiteral("F0 00 01 55 14 vv"), mode);
    QByteArray values;
    for (int i = 0; i < overlaySlots; ++i) {
        // Empty slots are skipped without a gap: overlays at 0, 1 and 3 give three values, the
        // third from slot 3.
        if (HxExpCtrolOverlay* overlay = overlayAt(i)) {
            values.append(char(mode == heel ? overlay->heel() : overlay->toe()));
            overlay->setVisible(true);
        }
    }
    emit assignmentCompleteWithUpdate(HxMidiData::concatMidiData(message, values));
}

void HxExpAssignmentMgr::leaveMode()
{
    if (m_mode == none || m_data.isEmpty()) {
        return;
    }
    m_mode = none;
    for (const auto& overlay : m_overlays) {
        if (overlay) {
            overlay->setVisible(false);
        }
    }
    emit assignmentCompleteWithUpdate(HxMidiData());
}

bool HxExpAssignmentMgr::applyKnob(int index, uint8_t value)
{
    // Checked before the overlay is touched, so a refused turn changes nothing.
    if (m_mode == none || !hasRegion() || index < 0 || index >= knobCount) {
        return false;
    }
    const bool isToe = m_mode == toe;
    if (HxExpCtrolOverlay* overlay = overlayAt(index)) {
        overlay->setHeelOrToe(value, isToe);
        overlay->setVisible(true);
    }
    m_data[2 * index + (isToe ? 1 : 0)] = value;
    emit assignmentCompleteWithUpdate(m_data);
    return true;
}

void HxExpAssignmentMgr::setValue(int index, uint8_t value, bool isToe)
{
    // Works with no mode on, and the overlay is updated even when there is no byte to store. Slots
    // 8 to 15 therefore change only on screen, as the data covers eight knobs.
    if (HxExpCtrolOverlay* overlay = overlayAt(index)) {
        overlay->setHeelOrToe(value, isToe);
        overlay->setVisible(m_mode != none);
    }
    if (!hasRegion() || index < 0 || index >= knobCount) {
        return;
    }
    m_data[2 * index + (isToe ? 1 : 0)] = value;
    emit assignmentCompleteWithUpdate(m_data);
}

void HxExpAssignmentMgr::emitIfChanged()
{
    // The loaded copy is not updated here, so calling this again sends the same data again.
    if (m_mode != none && !m_data.isEmpty() && m_data != m_loaded) {
        qCDebug(hxlib_dbg) << "exp assignment" << m_data.bytes().toHex(' ');
        emit assignmentCompleteWithUpdate(m_data);
    }
}
