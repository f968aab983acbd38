#pragma once

#include <array>

// One row per family-0x12 product id that the program knows; read by
// HxPresetDescription::init and HxPresetDescription::defaultPreset.
struct HxProductRow
{
    int productId;
    const char* productName;
    const char* deviceIdHex;
    int presetCount;
    int presetsPerBank;
    int presetFloatTimeOffset;
    int assignablePotCount;
    std::array<int, 2> potParamOffsets;
    const char* smallImage;
    const char* largeImage;
    std::array<const char*, 12> effectTypeNames;
    int knobCount;
    std::array<const char*, 8> knobNames;
    std::array<char, 8> knobControllers;
    // Bytes 0..119 of the factory default preset; null when there is none.
    const char* defaultPresetHead;
};

const HxProductRow* findProductRow(int productId);
