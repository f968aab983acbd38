#pragma once

#include "cmn/qt/qcmn/HxMdiEditorBase.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "cmn/qt/qcmn/HxTreeView.h"

#include <QModelIndex>
#include <QPointer>
#include <QVariant>

class QUndoCommand;
class QUndoStack;

/// The collection tree of the "Preset Collections" dock: drags presets and
/// collections in and out, deletes rows, and takes the main window's Edit
/// actions. Every change is a step on its own undo stack.
class HxProjTreeView : public HxTreeView, public HxMdiEditorBase
{
    Q_OBJECT

public:
    explicit HxProjTreeView(QWidget* parent = nullptr);
    ~HxProjTreeView() override;

    void setModel(QAbstractItemModel* model) override;

    void cut() override;
    void copy() override;
    bool canCut() const override { return true; }
    /// Pastes once at each selected row: into a selected collection at its
    /// end, before a selected preset.
    void paste() override;
    void pasteInsert() override {}
    void selectAll() override {}
    bool isDeviceEditor() const override { return false; }
    bool hasSelection() override;
    bool acceptsMimeData(const QMimeData* mime) override;
    void changePresets(const HxPresetDataLocations& locations) override;
    QUndoStack* undoStack() override { return m_undoStack; }
    /// The whole tree as one message in the collection file format.
    HxMidiDataList_t presets() override;
    HxPresetDescription presetDescription() override;
    int containerKind() const override { return 1; }

signals:
    void copyAvailable(bool available);
    void canPaste(bool possible);
    void presetDataChanged(HxMidiDataList_t newData, HxMidiDataList_t oldData, QVariant ctx);
    void selectionChangedSignal(bool hasSelection);

public slots:
    void deleteSelected();
    /// Removes the collections and presets of the rows as one undo step; a
    /// preset whose collection goes too is left to it.
    QModelIndex removeItems(const QModelIndexList& rowIndexs);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void removeSelectedRows() override { deleteSelected(); }

private:
    void takeCommand(QUndoCommand* cmd);

    QPointer<HxProjTreeModel> m_model;
    QModelIndex m_lastExpandedIndex;
    QUndoStack* m_undoStack;
};
