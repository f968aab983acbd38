#pragma once

#include <QMetaType>

/// What the preset-action handler runs on the presets an editor hands it.
enum class HxMdiEditorAction
{
    CreateCollection = 1,
    SuffixNames = 2,
    SequenceNames = 3,
    // 4 and 5 are the handler's own; no editor asks for them.
    CopyPresets = 7,
    PasteReplace = 8,
    PasteInsert = 9,
    ExportPresets = 10,
    SaveChangedPresets = 11
};

Q_DECLARE_METATYPE(HxMdiEditorAction)
