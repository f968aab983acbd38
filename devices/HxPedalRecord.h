#pragma once

#include "devices/HxPedalModelTable.h"
#include "devices/HxProductTables.h"

#include <QString>

#include <array>

struct HxPedalEffectTable;

/// What the firmware update and the main window's per-pedal actions take
/// from a pedal.
struct HxPedalShellRow
{
    /// The lowest firmware number Kavri works with.
    int requiredFirmware;
    /// The word the file names of the pedal's test firmware images carry.
    const char* testFirmwareWord;
    /// The picture of the firmware update's device record.
    const char* updateImage;
    /// The letter of the pedal's shortcuts: Ctrl+N then the letter makes a
    /// new collection, Ctrl with the letter opens an offline editor.
    const char* shortcutLetter;
    /// The icon of the action that opens an offline editor.
    const char* offlineIcon;
    /// Offline editors' serial-number texts start with it.
    const char* offlineSerialPrefix;
};

/// What the editor window, its status panel and the global settings take
/// from a pedal.
struct HxPedalEditorRow
{
    /// The preset bank an offline editor starts from.
    const char* builtInBank;
    /// The status panel's name for the time as the display shows it.
    const char* timeUnitText;
    /// Where the global-settings data keep the time mode.
    int globalTimeModeIndex;
    /// The global time mode in which the display shows the time itself (the
    /// tempo one is the model's tempoTimeMode).
    int secondsTimeMode;
    /// The pedal's time mode also sets the BPM flag the editors share.
    bool setsSharedBpmFlag;
};

/// Everything that sets one pedal apart, in one record in the pedal's own
/// tables file: the preset description reads the product part, the device
/// model the model part, the effect data buffer the effect table, the
/// firmware update and the main window's per-pedal actions the shell part. A fact
/// that two parts need is kept once and derived where the other needs it.
struct HxPedalRecord
{
    HxProductRow product;
    HxPedalModelTable model;
    const HxPedalEffectTable& effects;
    HxPedalShellRow shell;
    HxPedalEditorRow editor;
};

/// The Drevon, Kelvane and Ostrel records.
const std::array<const HxPedalRecord*, 3>& pedalRecords();
/// Null for a product id that is none of the three pedals.
const HxPedalRecord* findPedalRecord(int productId);
/// Null for a key (family << 16 | product) that is none of the three pedals.
const HxPedalRecord* findPedalRecordOfKey(HxFidPid_t key);
/// The first pedal, in record order, whose product name text holds
/// (case-sensitive); null when it holds none.
const HxPedalRecord* findPedalRecordNamedIn(const QString& text);
