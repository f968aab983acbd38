#pragma once

/// What has the user's attention when the menus are brought up to date.
enum class HxFocusSituation
{
    Nothing,
    OfflineEditor,
    BusyEditor, ///< online, with a read or write running
    IdleEditor, ///< online and free
    CollectionTree,
};

/// The facts the enabled states follow, gathered from the focused container.
struct HxMenuInputs
{
    HxFocusSituation focus = HxFocusSituation::Nothing;
    /// The clipboard's preset data is accepted where a paste would go.
    bool canPaste = false;
    bool hasSelection = false;
    /// The focused container removes what it copies.
    bool canCut = false;
    /// The front-panel scene holds at least one pedal.
    bool hasDevices = false;
};

/// The enabled state of every action whose state changes while the program runs.
struct HxMenuStates
{
    bool firmwareUpdate = false;
    bool backupPresets = false;
    bool restorePresets = false;
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool pasteInsert = false;
    bool selectAll = false;
    /// Undo and Redo reach the focused editor's stack.
    bool undoRedo = false;
    bool arrangements = false;
    /// Close, Next, Previous and the separator before them.
    bool windowNavigation = false;

    bool operator==(const HxMenuStates& other) const;
};

/// The enable rules of the main window's actions, one table row per situation.
HxMenuStates menuStates(const HxMenuInputs& inputs);
