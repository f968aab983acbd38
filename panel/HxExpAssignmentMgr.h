#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QObject>
#include <QPointer>

#include <array>

class HxExpCtrolOverlay;

// Expression-pedal assignment of one pedal: for each of eight knobs a heel
// and a toe value, from the expression region of the current preset (byte
// 2i heel, 2i + 1 toe of knob i). While heel or toe mode is on, turning a
// knob sets that value; the rings around the knobs show both.
class HxExpAssignmentMgr : public QObject
{
    Q_OBJECT

public:
    enum Mode
    {
        none = 0,
        heel = 1,
        toe = 2
    };
    static constexpr int overlaySlots = 16;
    static constexpr int knobCount = 8;

    explicit HxExpAssignmentMgr(QObject* parent = nullptr);

    void reset();
    void addOverlay(HxExpCtrolOverlay* overlay, int index);
    void setDescription(const HxPresetDescription& description);
    void loadPreset(const HxMidiData& preset);
    void applyToOverlays();
    void enterMode(int mode);
    void leaveMode();
    // False when no mode is on, or when there is no loaded region or no
    // such knob to write the value to.
    bool applyKnob(int index, uint8_t value);
    void setValue(int index, uint8_t value, bool isToe);
    void emitIfChanged();

    HxMidiData data() const { return m_data; }
    int mode() const { return m_mode; }

signals:
    void assignmentCompleteWithUpdate(HxMidiData newAssignmentData);

private:
    bool hasRegion() const { return m_data.size() >= 2 * knobCount; }
    bool hasDescription() const { return !m_description.deviceHeader.isEmpty(); }
    HxExpCtrolOverlay* overlayAt(int index) const;

    std::array<QPointer<HxExpCtrolOverlay>, overlaySlots> m_overlays;
    HxPresetDescription m_description;
    HxMidiData m_data;
    HxMidiData m_loaded;
    int m_mode = none;
};
