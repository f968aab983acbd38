/*
 * Maps characters to glyph numbers and turns text into one code per display cell. The constructor
 * fills the map; the number methods format to text and share encode(), which folds a point into
 * the cell before it.
 */
#include "panel/HxDispEncoder.h"

#include <cstdio>

namespace {
// Must equal the number '_' gets in the constructor: 63 + 2.
constexpr uint32_t underscoreGlyph = 65;
}

HxDispEncoder::HxDispEncoder()
{
    m_map[' '] = 0;
    for (int i = 0; i < 26; ++i) {
        m_map[(unsigned char)('A' + i)] = uint32_t(1 + i);
        m_map[(unsigned char)('a' + i)] = uint32_t(37 + i);
    }
    for (int i = 0; i < 9; ++i) {
        m_map[(unsigned char)('1' + i)] = uint32_t(27 + i);
    }
    m_map['0'] = 36;
    const char* punctuation = "-+_/<>*?!\\`";
    // The position in the string sets the glyph, from 63 for '-' to 73 for the backquote, so the
    // order matters.
    for (uint32_t i = 0; punctuation[i]; ++i) {
        m_map[(unsigned char)punctuation[i]] = 63 + i;
    }
    const struct
    {
        char c;
        uint32_t glyph;
    } others[] = {{'[', 81}, {'|', 82}, {']', 83}, {'{', 84}, {'}', 86},
                  {'#', 87}, {'$', 92}, {'%', 96}, {'&', 99}, {'\'', 101}};
    for (const auto& o : others) {
        m_map[(unsigned char)o.c] = o.glyph;
    }
}

uint32_t HxDispEncoder::glyphOf(unsigned char c) const
{
    const auto it = m_map.find(c);
    return it == m_map.end() ? underscoreGlyph : it->second;
}

HxGlyphCodes HxDispEncoder::encode(const std::string& text) const
{
    HxGlyphCodes codes;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = (unsigned char)text[i];
        if (c == '.') {
            codes.push_back(glyphOf(' ') | glyphPointBit);
            continue;
        }
        uint32_t code = glyphOf(c);
        // "1.5" takes two cells, the first with its point lit; "1..5" takes three, the second
        // point on a blank.
        if (i + 1 < text.size() && text[i + 1] == '.') {
            code |= glyphPointBit;
            ++i;
        }
        codes.push_back(code);
    }
    return codes;
}

HxGlyphCodes HxDispEncoder::encodeInt(int n) const
{
    return encode(std::to_string(n));
}

HxGlyphCodes HxDispEncoder::encodeNumber(float value, int decimals) const
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals < 0 ? 0 : decimals, double(value));
    std::string text(buffer);
    // The point counts as a character: "1.50" gets three blanks and fills six cells.
    if (text.size() < 7) {
        text.append(7 - text.size(), ' ');
    }
    return encode(text);
}
