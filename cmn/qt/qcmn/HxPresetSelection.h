#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QList>
#include <QPoint>

class QMimeData;

/// Presets decoded from a "text/hx-preset-text" payload, each with the cell it
/// came from, tested against the description of the place they land.
class HxPresetSelection
{
public:
    static constexpr int noIndex = 9999999;
    /// A tree drag may carry several whole collections; this bounds what a
    /// foreign payload can make us hold (about 6 MB).
    static constexpr int maxFamilyWidePresets = 10000;

    explicit HxPresetSelection(const HxPresetDescription& desc = HxPresetDescription());

    /// Appends and lowers the lowest index to the position's preset index.
    void add(const HxMidiData& preset, const QPoint& position);

    /// For a pedal's description every preset must be a valid preset of that
    /// pedal (isValidPresetSysex) and there may be no more than one table of
    /// them; the first that fails empties the selection. A family-wide target
    /// takes any product and returns the first preset's product description.
    /// A damaged payload gives an empty selection, with a warning.
    static HxPresetSelection fromMimeData(const QMimeData* mime, const HxPresetDescription& target);

    const HxPresetDescription& description() const { return m_desc; }
    const HxMidiDataList_t& presets() const { return m_presets; }
    const QList<QPoint>& positions() const { return m_positions; }
    int lowestIndex() const { return m_lowestIndex; }
    int count() const { return m_presets.size(); }
    bool isEmpty() const { return m_presets.isEmpty(); }
    /// Preset index of item \a n in the table it came from; -1 when its cell
    /// lies outside a table of the selection's description.
    int sourceIndex(int n) const;

private:
    HxPresetDescription m_desc;
    HxMidiDataList_t m_presets;
    int m_lowestIndex = noIndex;
    QList<QPoint> m_positions;
};
