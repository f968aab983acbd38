#pragma once

#include <QColor>
#include <QImage>

// The character display's glyph strip: one frame per glyph index of the
// display's map (space, A-Z, 1-9, 0, a-z, punctuation, symbols reached only
// by raw codes, progress glyphs 102..122), then the decimal point as the last
// frame. Glyphs are drawn as a 5 x 8 dot matrix.
namespace art {

constexpr int glyphCount = 123;
constexpr int glyphSheetFrames = glyphCount + 1;

QImage glyphSheet(int cellWidth, int cellHeight, const QColor& lit);

} // namespace art
