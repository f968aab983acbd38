/*
 * Passes text, numbers, glyphs and progress on to the display item of the scene. Each call first
 * tests the guarded pointer, which turns null when the item is deleted, so callers need not follow
 * the item's lifetime.
 */
#include "panel/HxPanelDisplay.h"

void HxPanelDisplay::show(const QString& text)
{
    if (m_item) {
        m_item->setText(text);
    }
}

void HxPanelDisplay::show(const char* text)
{
    if (m_item) {
        m_item->setText(text);
    }
}

void HxPanelDisplay::show(int value)
{
    if (m_item) {
        m_item->setNumber(value);
    }
}

void HxPanelDisplay::show(float value, int precision)
{
    if (m_item) {
        m_item->setNumber(value, precision);
    }
}

void HxPanelDisplay::showGlyphs(std::initializer_list<uint32_t> glyphs)
{
    if (m_item) {
        m_item->setRaw(HxGlyphCodes(glyphs));
    }
}

void HxPanelDisplay::setCell(uint32_t cell, uint32_t glyph)
{
    if (m_item) {
        // The item takes the glyph first and the cell second, the reverse of this method's order.
        m_item->setCell(int(glyph), int(cell));
    }
}

void HxPanelDisplay::setProgress(HxProgressDisplayType type, uint32_t cell, double value)
{
    if (m_item) {
        m_item->setProgress(type, int(cell), value);
    }
}

void HxPanelDisplay::clear()
{
    if (m_item) {
        m_item->clear();
    }
}

void HxPanelDisplay::save()
{
    if (m_item) {
        m_item->pushHistory(true);
    }
}

void HxPanelDisplay::restore()
{
    if (m_item) {
        // Popping comes before the reset, which would otherwise discard the saved content before
        // it was shown.
        m_item->popHistory();
        m_item->resetHistory();
    }
}
