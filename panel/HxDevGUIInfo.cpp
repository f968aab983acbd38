/*
 * Turns binary text into an eight-slot mask from its right end: "110" sets slots 1 and 2.
 */
#include "panel/HxDevGUIInfo.h"

#include <cstring>

std::bitset<8> HxDevGUIInfo::skipMaskFromText(const char* text)
{
    std::bitset<8> mask;
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n && i < 8; ++i) {
        mask[i] = text[n - 1 - i] == '1';
    }
    return mask;
}
