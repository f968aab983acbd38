#pragma once

/// Registers the value types that travel in queued signals and by-name calls
/// between the program's threads and objects: HxMidiData, HxMidiDataList_t,
/// HxUndoItem, HxUndoItemList_t, HxCtrlValue, HxPresetDescription,
/// HxDeviceConnection and HxDeviceConnectionList_t, each under its own name.
/// The application calls it once at start-up, before any object is made.
void registerSharedMetaTypes();
