#include "panel/HxExpAssignmentMgr.h"

#include "devices/HxPresetChecks.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxExpCtrolOverlay.h"

HxExpAssignmentMgr::HxExpAssignmentMgr(QObject* parent) : QObject(parent) {}

void HxExpAssignmentMgr::reset()
{
    description_ = HxPresetDescription();
    data_.clear();
    loaded_.clear();
    overlays_.fill(nullptr);
}

HxExpCtrolOverlay* HxExpAssignmentMgr::overlayAt(int index) const
{
    return index >= 0 && index < overlaySlots ? overlays_[size_t(index)].data() : nullptr;
}

void HxExpAssignmentMgr::addOverlay(HxExpCtrolOverlay* overlay, int index)
{
    if (index >= 0 && index < overlaySlots) {
        overlays_[size_t(index)] = overlay;
    }
}

void HxExpAssignmentMgr::setDescription(const HxPresetDescription& description)
{
    mode_ = none;
    description_ = description;
}

void HxExpAssignmentMgr::loadPreset(const HxMidiData& preset)
{
    // The pairs of heel and toe values of a whole preset.
    const int offset = description_.diffRanges[2].first;
    const int length = description_.diffRanges[2].second;
    if (hasDescription() && isValidPresetSysex(description_, preset) && length > 0 &&
        offset + length <= preset.size()) {
        data_ = HxMidiData(preset.mid(offset, length));
        loaded_ = data_;
        if (mode_ != none) {
            enterMode(mode_);
        }
        return;
    }
    qCWarning(hxlib_errors) << "ExpAssignmentMgr FAILED TO LOAD PRESET";
    data_.clear();
    loaded_.clear();
}

void HxExpAssignmentMgr::applyToOverlays()
{
    if (!hasDescription() || !hasRegion()) {
        return;
    }
    for (int i = 0; i < knobCount; ++i) {
        if (HxExpCtrolOverlay* overlay = overlayAt(i)) {
            overlay->setHeelToe(data_.at(2 * i), data_.at(2 * i + 1));
            overlay->setVisible(mode_ != none);
        }
    }
}

void HxExpAssignmentMgr::enterMode(int mode)
{
    mode_ = mode;
    HxMidiData message;
    message.format(QStringLiteral("F0 00 01 55 14 vv"), mode);
    QByteArray values;
    for (int i = 0; i < overlaySlots; ++i) {
        if (HxExpCtrolOverlay* overlay = overlayAt(i)) {
            values.append(char(mode == heel ? overlay->heel() : overlay->toe()));
            overlay->setVisible(true);
        }
    }
    emit assignmentCompleteWithUpdate(HxMidiData::concatMidiData(message, values));
}

void HxExpAssignmentMgr::leaveMode()
{
    if (mode_ == none || data_.isEmpty()) {
        return;
    }
    mode_ = none;
    for (const auto& overlay : overlays_) {
        if (overlay) {
            overlay->setVisible(false);
        }
    }
    emit assignmentCompleteWithUpdate(HxMidiData());
}

bool HxExpAssignmentMgr::applyKnob(int index, uint8_t value)
{
    if (mode_ == none || !hasRegion() || index < 0 || index >= knobCount) {
        return false;
    }
    const bool isToe = mode_ == toe;
    if (HxExpCtrolOverlay* overlay = overlayAt(index)) {
        overlay->setHeelOrToe(value, isToe);
        overlay->setVisible(true);
    }
    data_[2 * index + (isToe ? 1 : 0)] = value;
    emit assignmentCompleteWithUpdate(data_);
    return true;
}

void HxExpAssignmentMgr::setValue(int index, uint8_t value, bool isToe)
{
    if (HxExpCtrolOverlay* overlay = overlayAt(index)) {
        overlay->setHeelOrToe(value, isToe);
        overlay->setVisible(mode_ != none);
    }
    if (!hasRegion() || index < 0 || index >= knobCount) {
        return;
    }
    data_[2 * index + (isToe ? 1 : 0)] = value;
    emit assignmentCompleteWithUpdate(data_);
}

void HxExpAssignmentMgr::emitIfChanged()
{
    if (mode_ != none && !data_.isEmpty() && data_ != loaded_) {
        qCDebug(hxlib_dbg) << "exp assignment" << data_.bytes().toHex(' ');
        emit assignmentCompleteWithUpdate(data_);
    }
}
