#pragma once

#include <array>

// What the preset description takes from a family-0x12 product: one row in
// each pedal's record (DrevonTables.cpp, ...), and the rows of the test device
// and the family-wide description here. Read by HxPresetDescription::init and
// HxPresetDescription::defaultPreset.
struct HxProductRow
{
    int productId;
    const char* productName;
    const char* deviceIdHex;
    int presetCount;
    int presetsPerBank;
    /// Where a preset dump keeps its five-septet float time.
    int presetFloatTimeOffset;
    const char* smallImage;
    const char* largeImage;
    std::array<const char*, 12> effectTypeNames;
    /// The knob that sets the time comes first: paramName names time bytes after it.
    int knobCount;
    std::array<const char*, 8> knobNames;
    // Bytes 0..119 of the factory default preset; null when there is none.
    const char* defaultPresetHead;
};

const HxProductRow* findProductRow(int productId);
