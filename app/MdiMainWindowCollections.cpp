// The main window's side of the "Preset Collections" dock, which belongs to
// HxCollectionsDock, and the Edit actions on the focused preset container.
#include "app/MdiMainWindow.h"

#include "app/HxCollectionsDock.h"
#include "app/HxMdiEditor.h"
#include "cmn/qt/qcmn/HxMdiEditorBase.h"
#include "cmn/qt/qcmn/HxProjTreeView.h"
#include "cmn/qt/qcmn/HxSzWidget.h"
#include "devices/HxDevConfigTags.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxLogCategories.h"

#include <QGraphicsScene>
#include <QInputDialog>
#include <QLineEdit>
#include <QStatusBar>

// Ties the main window to the preset collections dock and routes the editing commands. Most calls
// pass straight on to m_collections, so this method has to run before them. Cut, copy and paste go
// to the collection tree while it has keyboard focus and otherwise to the active editor. Actions
// chosen inside an editor arrive at execEditorAction together with the presets they concern, and
// go on to the collections, back to the editor, or through the rename dialog.
void MdiMainWindow::createPresetCollectionsDock()
{
    HxCollectionsDockHost& host = *this;
    m_collections = std::make_unique<HxCollectionsDock>(host, this, m_undoGroup);
    HxProjTreeView* tree = m_collections->tree();
    // Connected before load() fills the tree, so signals raised while it fills already reach the
    // window. m_collections is set by then, which treeHasFocus() and collectionTree() depend on.
    connect(tree, &HxTreeView::mousePressed, this, &MdiMainWindow::collectionTreeViewHasFocus);
    connect(tree, &HxProjTreeView::selectionChangedSignal, this,
            &MdiMainWindow::collectionTreeSelectionChanged);
    connect(tree, &HxTreeView::focusIn, this, &MdiMainWindow::updateMenus);
    connect(tree, &HxTreeView::focusOut, this, &MdiMainWindow::updateMenus);
    // The stored result is handed over as an rvalue and its holder dropped, so m_collectionRead
    // must be set when this runs and serves for one load only.
    m_collections->load(std::move(m_collectionRead->result()));
    m_collectionRead.reset();
}

HxDockWidget* MdiMainWindow::collectionsDock() const
{
    return m_collections->dock();
}

HxProjTreeView* MdiMainWindow::collectionTree() const
{
    return m_collections->tree();
}

HxProjTreeModel* MdiMainWindow::collectionModel() const
{
    return m_collections->model();
}

void MdiMainWindow::setCollectionSaveDelay(int ms)
{
    m_collections->setSaveDelay(ms);
}

void MdiMainWindow::showStatusMessage(const QString& text, int timeoutMs)
{
    statusBar()->showMessage(text, timeoutMs);
}

void MdiMainWindow::resizeCollectionDock(bool floating)
{
    m_collections->resizeDock(floating);
}

void MdiMainWindow::savePresetCollection()
{
    m_collections->savePresetCollection();
}

void MdiMainWindow::openPresetCollection()
{
    m_collections->openPresetCollection();
}

void MdiMainWindow::openCollectionFile(const QString& chosen)
{
    m_collections->openCollectionFile(chosen);
}

void MdiMainWindow::saveProjectAs()
{
    m_collections->saveProjectAs();
}

void MdiMainWindow::saveProjectTo(const QString& chosen)
{
    m_collections->saveProjectTo(chosen);
}

int MdiMainWindow::nextCounterValue()
{
    // Called on the class and not through m_collections, so it needs no dock; presetWithName works
    // the same way.
    return HxCollectionsDock::nextCounterValue();
}

HxMidiData MdiMainWindow::presetWithName(const HxMidiData& preset, const QString& name)
{
    return HxCollectionsDock::presetWithName(preset, name);
}

int MdiMainWindow::addCollection(const QString& name, const HxMidiDataList_t& presets)
{
    return m_collections->addCollection(name, presets);
}

void MdiMainWindow::newCollectionOfProduct(int product)
{
    m_collections->newCollectionOfProduct(product);
}

void MdiMainWindow::newDrevonBund()
{
    newCollectionOfProduct(DrevonDevConfigTag::productId);
}

void MdiMainWindow::newKelvaneBund()
{
    newCollectionOfProduct(KelvaneDevConfigTag::productId);
}

void MdiMainWindow::newOstrelBund()
{
    newCollectionOfProduct(OstrelDevConfigTag::productId);
}

void MdiMainWindow::on_insertRow()
{
    m_collections->insertRow();
}

void MdiMainWindow::on_removeRow()
{
    m_collections->removeRow();
}

void MdiMainWindow::addCollectionFromEditor(const QString& name)
{
    // With no editor active this passes null on, so the dock's method is the one that has to deal
    // with it.
    addCollectionFromEditor(name, activeEditor());
}

void MdiMainWindow::addCollectionFromEditor(const QString& name, HxMdiEditorBase* editor)
{
    m_collections->addCollectionFromEditor(name, editor);
}

void MdiMainWindow::collectionTreeViewHasFocus()
{
    // Area 2 is the collection tree, 3 is set by activeDeviceChanged and 4 by deviceDetailsFocuse.
    // Further presses in the tree stop here, so the scene's selection is cleared once per move
    // into the tree and not at each click.
    if (m_focusArea == 2) {
        return;
    }
    // Set before the activation and the clearing, so whatever those two trigger already finds the
    // tree as the current area.
    m_focusArea = 2;
    m_collections->contents()->activateWindow();
    m_scene->clearSelection();
}

void MdiMainWindow::collectionTreeSelectionChanged(bool)
{
    updateMenus();
}

HxMdiEditorBase* MdiMainWindow::activeEditor() const
{
    // A pedal's editor that is active in the scene wins over the one remembered by
    // setActiveEditor. The remembered one counts only while m_activeEditorWidget is set, which
    // setActiveEditor and editorClosing keep in step with it.
    if (HxMdiEditor* editor = getActiveEditor()) {
        return editor;
    }
    return m_activeEditorWidget ? m_activeEditor : nullptr;
}

void MdiMainWindow::setActiveEditor(HxMdiEditorBase* editor)
{
    m_activeEditor = editor;
    m_activeEditorWidget = editor ? editor->owner() : nullptr;
    updateMenus();
}

bool MdiMainWindow::treeHasFocus() const
{
    // The null test comes first because collectionTree() goes through m_collections.
    return m_collections && collectionTree()->hasFocus();
}

void MdiMainWindow::cut()
{
    // Keyboard focus decides here, not m_focusArea. With the tree focused the active editor is
    // left alone, and with neither at hand the command does nothing. copy() and paste() choose in
    // the same way.
    if (treeHasFocus()) {
        collectionTree()->cut();
    } else if (HxMdiEditorBase* editor = activeEditor()) {
        editor->cut();
    }
}

void MdiMainWindow::copy()
{
    if (treeHasFocus()) {
        collectionTree()->copy();
    } else if (HxMdiEditorBase* editor = activeEditor()) {
        editor->copy();
    }
}

void MdiMainWindow::paste()
{
    if (treeHasFocus()) {
        collectionTree()->paste();
    } else if (HxMdiEditorBase* editor = activeEditor()) {
        editor->paste();
    }
}

void MdiMainWindow::pasteSpecial()
{
    // The tree has no insert paste of its own.
    if (HxMdiEditorBase* editor = activeEditor()) {
        editor->pasteInsert();
    }
}

bool MdiMainWindow::collectionsSavedForClose()
{
    return m_collections->savedForClose(m_closingOnSignal);
}

void MdiMainWindow::execEditorAction(HxMdiEditorBase* editor, HxMdiEditorAction action,
                                     const HxPresetDataLocations& locations)
{
    // This guard covers the paste actions too, although they do not read locations: no action runs
    // without an editor and at least one preset.
    if (!editor || locations.presets.isEmpty()) {
        return;
    }
    switch (action) {
    case HxMdiEditorAction::CreateCollection:
        m_collections->createCollection(locations.presets);
        break;
    case HxMdiEditorAction::SuffixNames:
    case HxMdiEditorAction::SequenceNames:
        renameSelectedPresets(editor, action, locations);
        break;
    case HxMdiEditorAction::CopyPresets:
        // Copy and the two pastes do not hand locations on; the editor works from its own state.
        editor->copy();
        break;
    case HxMdiEditorAction::PasteReplace:
        editor->paste();
        break;
    case HxMdiEditorAction::PasteInsert:
        editor->pasteInsert();
        break;
    case HxMdiEditorAction::ExportPresets:
        // Export needs a pedal's editor. For other kinds of editor the cast gives null and the
        // action ends quietly.
        if (auto* device = dynamic_cast<HxMdiEditor*>(editor)) {
            exportPresets(device, locations);
        }
        break;
    case HxMdiEditorAction::SaveChangedPresets: {
        const auto* device = dynamic_cast<HxMdiEditor*>(editor);
        // The label says where the presets came from: device name and ESN for a pedal's editor, a
        // general phrase for the others.
        m_collections->keepAutoSave(
            locations.presets,
            device ? tr("%1 %2").arg(device->deviceName(), device->esnString()) : tr("An editor"));
        break;
    }
    default:
        break;
    }
}

void MdiMainWindow::renameSelectedPresets(HxMdiEditorBase* editor, HxMdiEditorAction action,
                                          const HxPresetDataLocations& locations)
{
    const bool suffix = action == HxMdiEditorAction::SuffixNames;
    // The name is asked in a dialog of its own, in which the editor may close.
    const QPointer<QWidget> owner(editor->owner());
    // Read before the dialog opens, because closedMeanwhile needs the name when the editor itself
    // may be gone.
    const QString deviceName = editor->presetDescription().productName;
    bool accepted = false;
    const QString text =
        suffix ? QInputDialog::getText(this, tr("Suffix Names of Selected Presets"), tr("Suffix:"),
                                       QLineEdit::Normal, QStringLiteral("A"), &accepted)
               : QInputDialog::getText(this, tr("Sequence Naming"), tr("Base Name:"),
                                       QLineEdit::Normal, QStringLiteral("RETRO_GIG"), &accepted);
    // A cancelled dialog ends the method before closedMeanwhile is asked, so no "stopped" message
    // appears. The editor pointer may be used again only after this test has passed.
    if (!accepted || closedMeanwhile(owner, tr("Rename"), deviceName)) {
        return;
    }
    const HxPresetDescription desc = editor->presetDescription();
    HxPresetDataLocations changed;
    for (int i = 0; i < locations.presets.size(); ++i) {
        const HxMidiData& preset = locations.presets.at(i);
        // Suffix mode keeps the old name: "LEAD" with "A" becomes "LEAD A". Sequence mode drops it
        // and appends the position in the list, from 0, so three presets become RETRO_GIG0,
        // RETRO_GIG1 and RETRO_GIG2.
        const QString wanted =
            suffix ? desc.presetName(preset) + QLatin1Char(' ') + text : text + QString::number(i);
        const QString name = normalizePresetName(desc, wanted);
        // A name that had to be altered to fit is still used; the log records both forms.
        if (name != wanted) {
            qCWarning(hxlib_errors).noquote()
                << "New preset name modified due to invalid format. was:" << wanted
                << "is:" << name;
        }
        const HxMidiData renamed = desc.renamePreset(preset, name);
        // An empty result means the rename failed. That preset is left out and the rest go on, but
        // its number is used up: if the second of three fails, the names end in 0 and 2.
        if (renamed.size() == 0) {
            qCWarning(hxlib_errors) << "Failed to update preset name";
            continue;
        }
        changed.presets.append(renamed);
        // Kept parallel to changed.presets, since skipped presets shift the positions. value()
        // gives a default entry where indexes is shorter than presets.
        changed.indexes.append(locations.indexes.value(i));
    }
    // All renamed presets go to the editor in one call, and none is made when every rename failed.
    if (!changed.presets.isEmpty()) {
        editor->changePresets(changed);
    }
}
