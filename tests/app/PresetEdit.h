#pragma once

#include "app/HxMdiEditor.h"
#include "cmn/qt/qcmn/HxPresetDataLocations.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"

#include <QString>

// What a user's rename of preset n in the editor's table does: one edit of
// that cell, one undo step, nothing written to the pedal. Apart from
// AppTestSupport.h (which includes it) for the collection child, which is
// built without the artwork path.
inline void renamePresetInTable(HxMdiEditor& editor, int n, const QString& name)
{
    HxPresetDataModel* model = editor.presetModel();
    HxPresetDataLocations edit;
    edit.presets << editor.presetDescription().renamePreset(model->allPresets().at(n), name);
    edit.indexes << model->cellOf(n);
    editor.changePresets(edit);
}
