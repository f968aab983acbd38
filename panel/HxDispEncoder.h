#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Glyph code: bits 0..30 the glyph index (the frame of the glyph strip),
// bit 31 lights the cell's decimal point.
constexpr uint32_t glyphPointBit = 0x80000000u;
using HxGlyphCodes = std::vector<uint32_t>;

// Turns text and numbers into glyph codes through the display's character map.
class HxDispEncoder
{
public:
    HxDispEncoder();

    // A "." lights the point of the character before it; a "." with no
    // character of its own before it takes a cell of its own (a blank with
    // its point lit). Characters the map lacks show as "_".
    HxGlyphCodes encode(const std::string& text) const;
    HxGlyphCodes encodeInt(int n) const;
    // Fixed notation with that many decimals, padded with blanks to seven characters.
    HxGlyphCodes encodeNumber(float value, int decimals) const;

    uint32_t glyphOf(unsigned char c) const;
    const std::map<unsigned char, uint32_t>& map() const { return m_map; }

private:
    std::map<unsigned char, uint32_t> m_map;
};
