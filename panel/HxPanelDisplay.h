#pragma once

#include "panel/HxDispItem.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <initializer_list>

// The character display of one pedal's front panel, as the device model and
// the editor write it. The item belongs to the scene: once it is gone,
// every write is dropped.
class HxPanelDisplay
{
public:
    void setItem(HxDispItem* item) { m_item = item; }
    HxDispItem* item() const { return m_item; }

    // Right-aligned.
    void show(const QString& text);
    void show(const char* text);
    void show(int value);
    void show(float value, int precision);
    void showGlyphs(std::initializer_list<uint32_t> glyphs);
    void setCell(uint32_t cell, uint32_t glyph);
    void setProgress(HxProgressDisplayType type, uint32_t cell, double value);
    void clear();
    // Remembers what is shown; restore shows it again and forgets the rest.
    void save();
    void restore();

private:
    QPointer<HxDispItem> m_item;
};
