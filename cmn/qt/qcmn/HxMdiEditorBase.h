#pragma once

#include "cmn/qt/qcmn/HxPresetDataLocations.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

class QMimeData;
class QUndoStack;
class QWidget;

/// A preset container the main window's Edit actions work on without knowing
/// what it is: a pedal editor's table or the collection tree. Implementations
/// inherit it second, after their widget class.
class HxMdiEditorBase
{
public:
    explicit HxMdiEditorBase(QWidget* owner) : m_owner(owner) {}
    virtual ~HxMdiEditorBase() = default;
    HxMdiEditorBase(const HxMdiEditorBase&) = delete;
    HxMdiEditorBase& operator=(const HxMdiEditorBase&) = delete;

    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual bool canCut() const = 0;
    virtual void paste() = 0;
    virtual void pasteInsert() = 0;
    virtual void selectAll() = 0;
    virtual bool isDeviceEditor() const = 0;
    virtual bool hasSelection() = 0;
    /// Whether a paste of \a mime would change anything.
    virtual bool acceptsMimeData(const QMimeData* mime) = 0;
    virtual void changePresets(const HxPresetDataLocations& locations) = 0;
    virtual QUndoStack* undoStack() = 0;
    virtual HxMidiDataList_t presets() = 0;
    virtual HxPresetDescription presetDescription() = 0;
    virtual int containerKind() const = 0;

    QWidget* owner() const { return m_owner; }

private:
    QWidget* m_owner;
};
