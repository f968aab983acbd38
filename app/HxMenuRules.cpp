#include "app/HxMenuRules.h"

namespace {

struct SituationRule
{
    HxFocusSituation focus;
    bool firmwareUpdate;
    bool backupRestore;
    bool selectAll;
    /// Paste, Paste Insert, Undo and Redo: a busy editor takes no edit.
    bool edits;
    /// Cut follows the container (only the tree removes what it copies).
    bool cutFromContainer;
    bool windowNavigation;
};

// A busy editor keeps every action that would start another transfer off,
// and every edit: a read would wipe it, a write would call it written. An
// offline editor has no pedal to update but can still be backed up and restored.
constexpr SituationRule rules[] = {
    {HxFocusSituation::Nothing, false, false, false, false, false, false},
    {HxFocusSituation::OfflineEditor, false, true, true, true, false, true},
    {HxFocusSituation::BusyEditor, false, false, true, false, false, true},
    {HxFocusSituation::IdleEditor, true, true, true, true, false, true},
    {HxFocusSituation::CollectionTree, false, false, false, true, true, false},
};

const SituationRule& ruleFor(HxFocusSituation focus)
{
    for (const SituationRule& rule : rules) {
        if (rule.focus == focus) {
            return rule;
        }
    }
    return rules[0];
}

} // namespace

bool HxMenuStates::operator==(const HxMenuStates& other) const
{
    return firmwareUpdate == other.firmwareUpdate && backupPresets == other.backupPresets &&
           restorePresets == other.restorePresets && cut == other.cut && copy == other.copy &&
           paste == other.paste && pasteInsert == other.pasteInsert &&
           selectAll == other.selectAll && undoRedo == other.undoRedo &&
           arrangements == other.arrangements && windowNavigation == other.windowNavigation;
}

HxMenuStates menuStates(const HxMenuInputs& inputs)
{
    const SituationRule& rule = ruleFor(inputs.focus);
    const bool container = inputs.focus != HxFocusSituation::Nothing;
    HxMenuStates states;
    states.firmwareUpdate = rule.firmwareUpdate;
    states.backupPresets = rule.backupRestore;
    states.restorePresets = rule.backupRestore;
    states.selectAll = rule.selectAll;
    states.cut = rule.cutFromContainer && inputs.canCut && inputs.hasSelection;
    states.copy = container && inputs.hasSelection;
    states.paste = rule.edits && inputs.canPaste;
    states.pasteInsert = states.paste;
    // The tree keeps its own history, out of the Edit menu's reach.
    states.undoRedo = rule.edits && inputs.focus != HxFocusSituation::CollectionTree;
    states.arrangements = inputs.hasDevices;
    states.windowNavigation = rule.windowNavigation;
    return states;
}
