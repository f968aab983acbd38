// The main window's actions and menus, the rules that enable them, and the
// commands that belong to the main window itself.
#include "app/MdiMainWindow.h"

#include "app/HxAboutDialog.h"
#include "app/HxDataFolders.h"
#include "app/HxDockWidget.h"
#include "app/HxMdiEditor.h"
#include "app/HxMenuRules.h"
#include "app/HxPreferenceDialog.h"
#include "app/HxStartupImages.h"
#include "cmn/qt/qcmn/HxMdiEditorBase.h"
#include "cmn/qt/qcmn/HxPresetStream.h"
#include "cmn/qt/qcmn/HxProjTreeView.h"
#include "devices/HxPedalRecord.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxGraphicsView.h"
#include "panel/HxMultiDevCtrl.h"
#include "panel/HxPixmapLoader.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUrl>

namespace {

// Only the platform's first binding for the standard key is taken, because QKeySequence built from
// a StandardKey keeps one sequence. Undo and Redo instead go through setShortcuts with the
// StandardKey itself, which takes the whole list of platform bindings.
QList<QKeySequence> keys(QKeySequence::StandardKey key)
{
    return {QKeySequence(key)};
}

QList<QKeySequence> keys(const QString& text)
{
    return {QKeySequence(text)};
}

// Busy: online, with the editor's read switched off while a transfer runs.
HxFocusSituation editorSituation(HxMdiEditorBase* editor)
{
    // The cast is null for a null editor and for an editor base that is not an HxMdiEditor, and
    // both then count as offline. Offline is also tested before busy, so a transfer flag on an
    // offline editor never yields BusyEditor.
    const auto* device = dynamic_cast<HxMdiEditor*>(editor);
    if (!device || device->isOffline()) {
        return HxFocusSituation::OfflineEditor;
    }
    return device->isBusy() ? HxFocusSituation::BusyEditor : HxFocusSituation::IdleEditor;
}

} // namespace

// The window is the parent and so owns the action, but the action is not yet attached to a widget.
// Its shortcut works only once createMenus puts it into a menu or hands it to QWidget::addActions,
// so a new action needs a place there too.
QAction* MdiMainWindow::addAction(const QString& text, const QList<QKeySequence>& shortcuts,
                                  const QString& statusTip)
{
    auto* action = new QAction(text, this);
    action->setShortcuts(shortcuts);
    action->setStatusTip(statusTip);
    return action;
}

// Files the action under a group name besides creating it. The group must equal a menu's title
// without its ampersand, such as "View" for "&View", since addGroupActions looks it up by that
// text. A group without such a menu, like "Save Snapshots", has to be attached to the window in
// another way.
QAction* MdiMainWindow::addGroupedAction(const QString& group, const QString& text,
                                         const QString& iconPath,
                                         const QList<QKeySequence>& shortcuts,
                                         const QString& statusTip)
{
    QAction* action = addAction(text, shortcuts, statusTip);
    action->setIcon(QIcon(iconPath));
    m_actionGroups.insert(group, action);
    return action;
}

QAction* MdiMainWindow::addTestAction(const QString& text, const QString& shortcut)
{
    auto* action = new QAction(text, this);
    if (!shortcut.isEmpty()) {
        // Two actions on one key make it fire neither: the user's command keeps it.
        const QKeySequence key(shortcut);
        QAction* holder = nullptr;
        // The new action is itself a child of the window, hence the test against it. The search
        // sees only actions that exist by now, so the user's commands must be created first. Whole
        // sequences are compared: "Ctrl+s" parses to the same key as Save's Ctrl+S, so "New Cycle
        // Alignment" ends up with no shortcut and a logged warning, while a chord that merely
        // begins with the same key would not count as a holder.
        for (QAction* other : findChildren<QAction*>()) {
            if (other != action && other->shortcuts().contains(key)) {
                holder = other;
            }
        }
        if (holder) {
            qCWarning(hxlib_errors).noquote()
                << text << "left without" << key.toString() << "which" << holder->text() << "holds";
        } else {
            action->setShortcut(key);
        }
    }
    m_testActions.append(action);
    return action;
}

// Must run before createMenus, which places these actions, and after the device control, the undo
// group and both docks exist, since their signals are connected and the docks' state is read here.
void MdiMainWindow::createActions()
{
    for (const HxPedalRecord* pedal : pedalRecords()) {
        // The id is copied into a local so that the lambda holds its own value after the loop has
        // moved on. The comma in "Ctrl+N, %1" makes a two-step chord: with the letter X the user
        // presses Ctrl+N and then X. The offline editors below use the same letter directly, as
        // Ctrl+X in that case.
        const int product = pedal->product.productId;
        QAction* action = addAction(tr("%1 Collection").arg(pedal->product.productName),
                                    keys(tr("Ctrl+N, %1").arg(pedal->shell.shortcutLetter)),
                                    tr("Create a new preset bundle"));
        connect(action, &QAction::triggered, this,
                [this, product] { newCollectionOfProduct(product); });
        m_newCollectionActs.append(action);
    }
    m_openAct = addAction(tr("Open Project..."), keys(QKeySequence::Open),
                          tr("Open an existing project file"));
    connect(m_openAct, &QAction::triggered, this, &MdiMainWindow::openPresetCollection);
    m_saveAct =
        addAction(tr("Save Project"), keys(QKeySequence::Save), tr("Save the project to disk"));
    connect(m_saveAct, &QAction::triggered, this, &MdiMainWindow::savePresetCollection);
    m_saveAsAct = addAction(tr("Save Project As..."), keys(QKeySequence::SaveAs),
                            tr("Save the project under a new name"));
    connect(m_saveAsAct, &QAction::triggered, this, &MdiMainWindow::saveProjectAs);
    m_exitAct = addAction(tr("Exit"), keys(QKeySequence::Quit), tr("Exit the application"));
    // Closing the windows, rather than quitting at once, sends each one a close event, so a window
    // can still refuse and keep the application running.
    connect(m_exitAct, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    m_cutAct = addAction(tr("Cut"), keys(QKeySequence::Cut),
                         tr("Cut the current selection's contents to the clipboard"));
    connect(m_cutAct, &QAction::triggered, this, &MdiMainWindow::cut);
    m_copyAct = addAction(tr("Copy"), keys(QKeySequence::Copy),
                          tr("Copy the current selection's contents to the clipboard"));
    connect(m_copyAct, &QAction::triggered, this, &MdiMainWindow::copy);
    m_pasteAct = addAction(tr("Paste"), keys(QKeySequence::Paste),
                           tr("Paste the clipboard's contents into the current selection"));
    connect(m_pasteAct, &QAction::triggered, this, &MdiMainWindow::paste);
    m_pasteInsertAct = addAction(tr("Paste Insert"), keys(tr("Shift+Ctrl+V")),
                                 tr("Insert the clipboard's contents at the current selection "
                                    "moving subsequent presets down"));
    connect(m_pasteInsertAct, &QAction::triggered, this, &MdiMainWindow::pasteSpecial);
    m_selectAllAct = addAction(tr("Select All"), keys(QKeySequence::SelectAll), tr("Select All"));
    connect(m_selectAllAct, &QAction::triggered, this, &MdiMainWindow::selectAllAction_triggered);
    (new QAction(this))->setSeparator(true); // after "Select All", in no menu
    // These start disabled because nothing is known yet about focus, selection or clipboard. From
    // then on updateMenus alone decides their state in this file.
    for (QAction* action : {m_cutAct, m_copyAct, m_pasteAct, m_pasteInsertAct, m_selectAllAct}) {
        action->setEnabled(false);
    }

    m_closeAct = addAction(tr("Close"), keys(QKeySequence::Close), tr("Close the active window"));
    m_nextAct = addAction(tr("Ne&xt"), keys(QKeySequence::NextChild),
                          tr("Move the focus to the next window"));
    m_previousAct = addAction(tr("Pre&vious"), keys(QStringLiteral("Ctrl+Shift+Tab")),
                              tr("Move the focus to the previous window"));
    connect(m_closeAct, &QAction::triggered, this, &MdiMainWindow::closeActiveDevice);
    connect(m_nextAct, &QAction::triggered, m_deviceCtrl, &HxMultiDevCtrl::activateNextSubWindow);
    connect(m_previousAct, &QAction::triggered, m_deviceCtrl,
            &HxMultiDevCtrl::activatePreviousSubWindow);
    m_separatorAct = new QAction(this);
    m_separatorAct->setSeparator(true);

    m_aboutAct = addAction(tr("&About"), {}, tr("Show the application's About box"));
    connect(m_aboutAct, &QAction::triggered, this, [this] { HxAboutDialog::showAbout(this); });
    m_aboutQtAct = addAction(tr("About &Qt"), {}, tr("Show the Qt library's About box"));
    connect(m_aboutQtAct, &QAction::triggered, qApp, &QApplication::aboutQt);

    m_insertRowAct = addAction(tr("Insert Row"), {}, tr("Insert an item into the project tree"));
    connect(m_insertRowAct, &QAction::triggered, this, &MdiMainWindow::on_insertRow);
    m_removeRowAct = addAction(tr("Remove Row"), {}, tr("Remove an item from the tree"));
    connect(m_removeRowAct, &QAction::triggered, this, &MdiMainWindow::on_removeRow);

    m_firmwareUpdateAct = addAction(tr("Firmware Update"), {}, tr("Check for new device firmware"));
    connect(m_firmwareUpdateAct, &QAction::triggered, this,
            &MdiMainWindow::on_deviceUpdateFirmwareAction_triggered);
    m_detectDevicesAct = addAction(tr("Detect Devices"), {}, tr("Detect Velmari devices"));
    connect(m_detectDevicesAct, &QAction::triggered, this, &MdiMainWindow::detectDevices);
    m_backupAct = addAction(tr("Backup Presets"), {}, tr("Backup device presets"));
    connect(m_backupAct, &QAction::triggered, this, &MdiMainWindow::deviceBackupAction_triggered);
    m_showBackupsAct = addAction(tr("Show Backups"), {},
                                 tr("Show the backup location in the file system browser"));
    connect(m_showBackupsAct, &QAction::triggered, this, &MdiMainWindow::showBackups);
    m_restoreAct =
        addAction(tr("Restore Presets..."), {}, tr("Restore device presets from backup"));
    connect(m_restoreAct, &QAction::triggered, this, &MdiMainWindow::deviceRestoreAction_triggered);
    for (const HxPedalRecord* pedal : pedalRecords()) {
        const int product = pedal->product.productId;
        const QString name = QLatin1String(pedal->product.productName);
        QAction* action =
            addAction(tr("Offline %1").arg(name),
                      keys(QStringLiteral("Ctrl+") + QLatin1String(pedal->shell.shortcutLetter)),
                      tr("Create offline %1 editor").arg(name));
        action->setIcon(HxStartupImages::icon(QLatin1String(pedal->shell.offlineIcon)));
        connect(action, &QAction::triggered, this, [this, product] { openOfflineEditor(product); });
        m_offlineActs.append(action);
    }

    m_showLogAct = addAction(tr("Diagnostics"), keys(QStringLiteral("Alt+L")),
                             tr("Control the visibility of the application log file"));
    m_showLogAct->setCheckable(true);
    m_showLogAct->setChecked(false);
    connect(m_showLogAct, &QAction::triggered, this, &MdiMainWindow::ShowLogAction_triggered);
    m_offlineToolbarAct =
        addAction(tr("Offline Toolbar"), {}, tr("Show the offline device toolbar"));
    m_editToolbarAct = addAction(tr("Edit Toolbar"), {}, tr("Show the edit toolbar"));
    m_historyToolbarAct =
        addAction(tr("History Toolbar"), {}, tr("Show the undo/redo history toolbar"));
    for (QAction* action : {m_offlineToolbarAct, m_editToolbarAct, m_historyToolbarAct}) {
        action->setCheckable(true);
    }

    const QString window = QStringLiteral("Window");
    m_cycleArrangeAct =
        addGroupedAction(window, QStringLiteral("Cycle Arrangement"), QString(),
                         keys(QStringLiteral("3")), QStringLiteral("Organized the editor windows"));
    m_arrangeHorzAct =
        addGroupedAction(window, QStringLiteral("Arrange Horizontally"), QString(),
                         keys(QStringLiteral("2")), QStringLiteral("Organized the editor windows"));
    m_maximumAct =
        addGroupedAction(window, QStringLiteral("Maximum"), QString(), keys(QStringLiteral("1")),
                         QStringLiteral("Maximize an editor window"));
    const struct
    {
        QAction* action;
        int mode;
    } arrangements[] = {{m_cycleArrangeAct, HxMultiDevCtrl::alignFocus},
                        {m_arrangeHorzAct, HxMultiDevCtrl::alignRow},
                        {m_maximumAct, HxMultiDevCtrl::alignMaximise}};
    for (const auto& arrangement : arrangements) {
        // The lambda needs the mode by value: the table is a local array and is gone when the user
        // triggers the action. A further arrangement takes a row in the table, plus a place in
        // updateWindowMenu and in the enabling loop of updateMenus.
        const int mode = arrangement.mode;
        connect(arrangement.action, &QAction::triggered, this,
                [this, mode] { arrangeWindows(mode); });
    }
    m_deviceDetailsAct = addGroupedAction(QStringLiteral("View"), QStringLiteral("Device Details"),
                                          QString(), keys(QStringLiteral("Ctrl+2")),
                                          QStringLiteral("Display the device details panel"));
    m_deviceDetailsAct->setCheckable(true);
    // The connection uses triggered, which fires on a user's action but not on setChecked. That
    // keeps the link with visibilityChanged below from looping: the dock's change sets the check,
    // and setting the check does not call setVisible again.
    connect(m_deviceDetailsAct, &QAction::triggered, m_deviceDetailsDock, &QWidget::setVisible);
    m_presetCollectionsAct = addGroupedAction(
        QStringLiteral("View"), QStringLiteral("Preset Collections"), QString(),
        keys(QStringLiteral("Ctrl+1")), QStringLiteral("Display the preset collections"));
    m_presetCollectionsAct->setCheckable(true);
    connect(m_presetCollectionsAct, &QAction::triggered, collectionsDock(), &QWidget::setVisible);
    // Closing a dock by its own button clears its check.
    m_deviceDetailsAct->setChecked(!m_deviceDetailsDock->isHidden());
    // Tested with isHidden rather than isVisible, because a dock counts as not visible while its
    // main window has not been shown, even when it will appear with it. isHidden reports only a
    // dock that is itself hidden, so the check starts out right before the first show.
    m_presetCollectionsAct->setChecked(!collectionsDock()->isHidden());
    connect(m_deviceDetailsDock, &QDockWidget::visibilityChanged, m_deviceDetailsAct,
            &QAction::setChecked);
    connect(collectionsDock(), &QDockWidget::visibilityChanged, m_presetCollectionsAct,
            &QAction::setChecked);

    for (int n = 1; n <= 4; ++n) {
        m_restoreSnapshotActs.append(addGroupedAction(
            QStringLiteral("Restore Snapshots"), QStringLiteral("Restore %1").arg(n), QString(),
            keys(QStringLiteral("Ctrl+Shift+%1").arg(n)),
            QStringLiteral("Restore the window postilions using snapshot %1").arg(n)));
    }
    for (int n = 1; n <= 4; ++n) {
        // The function keys are offset by four, so snapshots 1 to 4 are saved with F5 to F8 and
        // restored with Ctrl+Shift+1 to Ctrl+Shift+4.
        m_saveSnapshotActs.append(addGroupedAction(
            QStringLiteral("Save Snapshots"), QStringLiteral("Save %1").arg(n), QString(),
            keys(QStringLiteral("F%1").arg(n + 4)),
            QStringLiteral("Save the window postilions using snapshot %1").arg(n)));
    }
    for (int n = 1; n <= 4; ++n) {
        // Snapshots are numbered from 1 and the lists from 0, hence n - 1 for the action and n for
        // the device control. The lists must have been filled in ascending order by the two loops
        // above.
        connect(m_restoreSnapshotActs.at(n - 1), &QAction::triggered, m_deviceCtrl,
                [this, n] { m_deviceCtrl->restoreSnapshot(n); });
        connect(m_saveSnapshotActs.at(n - 1), &QAction::triggered, m_deviceCtrl,
                [this, n] { m_deviceCtrl->saveSnapshot(n); });
    }

    m_clearUndoAct = addAction(tr("Clear Undo"), {}, tr("Clear the undo stack"));
    connect(m_clearUndoAct, &QAction::triggered, this, &MdiMainWindow::ClearUndoAction_triggered);
    // The group's undo and redo actions follow whichever stack is active, so they need no handler
    // here. updateMenus steers them by changing the active stack, and with no active stack both
    // are disabled.
    m_undoAct = m_undoGroup->createUndoAction(this);
    m_undoAct->setShortcuts(QKeySequence::Undo);
    m_redoAct = m_undoGroup->createRedoAction(this);
    m_redoAct->setShortcuts(QKeySequence::Redo);
    m_preferencesAct = addGroupedAction(QStringLiteral("Edit"), QStringLiteral("Preferences"),
                                        QString(), keys(QStringLiteral("Ctrl+,")),
                                        QStringLiteral("Show the preference dialog"));
    connect(m_preferencesAct, &QAction::triggered, this, &MdiMainWindow::showPreferences);

    // Stays last: addTestAction gives way to shortcuts already taken, so the user's commands must
    // exist before the test actions look for free keys.
    setupTestMode();
}

void MdiMainWindow::setupTestMode()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The mere existence of this folder on the desktop turns test mode on; its contents do not
    // matter. The check runs once, while the actions are created, so adding or removing the folder
    // later has no effect until the next start. The result is also published as a property of the
    // application object, where code without access to this window can read it.
    m_testMode = QDir(desktop + QStringLiteral("/Velmari_Testing")).exists();
    qApp->setProperty("testmode", m_testMode);
    if (m_testMode) {
        createTestActions();
    }
}

void MdiMainWindow::createTestActions()
{
    connect(addTestAction(QStringLiteral("ImageCacheInfo"), QString()), &QAction::triggered, this,
            &MdiMainWindow::showImageCacheInfo);
    connect(addTestAction(QStringLiteral("Toggle Antialiasing"), QString()), &QAction::triggered,
            this, &MdiMainWindow::toggleAntialiasing);
    connect(addTestAction(QStringLiteral("Toggle ZoomPan (Shift-Ctrl-<mouse>)"), QString()),
            &QAction::triggered, this, &MdiMainWindow::toggleZoomPan);
    connect(addTestAction(QStringLiteral("New Cycle Alignment"), QStringLiteral("Ctrl+s")),
            &QAction::triggered, this, [this] { m_deviceCtrl->cycleAlignment(-1, 0); });
    connect(addTestAction(QStringLiteral("Resize Preset Tree Columns"), QString()),
            &QAction::triggered, this, [this] {
                collectionTree()->resizeColumnToContents(0);
                collectionTree()->resizeColumnToContents(1);
            });
    connect(addTestAction(QStringLiteral("Search Preset Table"), QString()), &QAction::triggered,
            this, [this] { collectionTree()->keyboardSearch(QStringLiteral("TUBES")); });
}

void MdiMainWindow::addGroupActions(QMenu* menu)
{
    // The menu's title is the lookup key, so "&Edit" finds the group "Edit" and brings in
    // Preferences. A title with no group, such as "Device", gives an empty list and adds nothing.
    const QString key = menu->title().remove(QLatin1Char('&'));
    // Qt's multi-value containers return the values of a key newest first, so the menu order is
    // the reverse of creation. Device Details is created before Preset Collections, yet the View
    // menu lists Preset Collections first. Reordering the addGroupedAction calls therefore
    // reorders the menu.
    for (QAction* action : m_actionGroups.values(key)) {
        // Adding an action the menu holds already moves it to the end.
        menu->removeAction(action);
        menu->addAction(action);
    }
}

void MdiMainWindow::createMenus()
{
    m_fileMenu = menuBar()->addMenu(tr("&File"));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAct);

    m_editMenu = menuBar()->addMenu(tr("&Edit"));
    m_editMenu->addAction(m_undoAct);
    m_editMenu->addAction(m_redoAct);
    m_editMenu->addSeparator();
    m_editMenu->addAction(m_selectAllAct);
    m_editMenu->addAction(m_cutAct);
    m_editMenu->addAction(m_copyAct);
    m_editMenu->addAction(m_pasteAct);
    m_editMenu->addAction(m_pasteInsertAct);
    m_editMenu->addSeparator();
    addGroupActions(m_editMenu);

    m_viewMenu = menuBar()->addMenu(tr("&View"));
    addGroupActions(m_viewMenu);
    menuBar()->addSeparator();

    m_deviceMenu = menuBar()->addMenu(tr("&Device"));
    m_deviceMenu->addAction(m_detectDevicesAct);
    m_deviceMenu->addSeparator();
    m_deviceMenu->addAction(m_backupAct);
    m_deviceMenu->addAction(m_restoreAct);
    m_deviceMenu->addAction(m_showBackupsAct);
    m_deviceMenu->addSeparator();
    QMenu* offline = m_deviceMenu->addMenu(tr("New &Offline Device"));
    offline->addActions(m_offlineActs);
    m_deviceMenu->addSeparator();
    m_deviceMenu->addAction(m_firmwareUpdateAct);
    m_deviceMenu->addSeparator();
    addGroupActions(m_deviceMenu);

    m_windowMenu = menuBar()->addMenu(tr("&Window"));
    // Filled once here as well as on each opening, because a shortcut answers only when its action
    // is attached to something. Without this call Close, Next and Previous would have no working
    // keys until the menu had been opened.
    updateWindowMenu();
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MdiMainWindow::updateWindowMenu);
    menuBar()->addSeparator();

    // The list is filled only in test mode, so this menu does not exist otherwise. Diagnostics is
    // attached here and nowhere else in these menus, which ties its Alt+L shortcut to test mode
    // too.
    if (!m_testActions.isEmpty()) {
        m_testMenu = menuBar()->addMenu(QStringLiteral("&Testing"));
        m_testMenu->addAction(m_showLogAct);
        m_testMenu->addSeparator();
        m_testMenu->addActions(m_testActions);
    }

    m_helpMenu = menuBar()->addMenu(tr("&Help"));
    m_helpMenu->addAction(m_aboutAct);
    addGroupActions(m_helpMenu);

    // In no menu, but their shortcuts answer anywhere in the window.
    QWidget::addActions(m_newCollectionActs);
    QWidget::addActions(
        {m_openAct, m_saveAct, m_saveAsAct, m_insertRowAct, m_removeRowAct, m_clearUndoAct});
    QWidget::addActions(m_restoreSnapshotActs);
    QWidget::addActions(m_saveSnapshotActs);
}

void MdiMainWindow::updateWindowMenu()
{
    // Clearing deletes the separators, which the menu owns, but only detaches the commands, which
    // belong to the main window. That makes the rebuild repeatable without leaks or lost actions.
    m_windowMenu->clear();
    m_windowMenu->addAction(m_closeAct);
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(m_cycleArrangeAct);
    m_windowMenu->addAction(m_arrangeHorzAct);
    m_windowMenu->addAction(m_maximumAct);
    // This moves the three arrangement actions just added to the end, in the group's order, so the
    // menu reads Maximum, Arrange Horizontally, Cycle Arrangement, matching the keys 1, 2 and 3.
    addGroupActions(m_windowMenu);
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(m_nextAct);
    m_windowMenu->addAction(m_previousAct);
}

void MdiMainWindow::updateMenus()
{
    // The cut action stands for whether createActions has run, so an early call has nothing to
    // enable and returns before touching null pointers.
    if (!m_cutAct) {
        return;
    }
    HxMdiEditorBase* editor = activeEditor();
    // With neither an editor active nor the tree focused, m_currentEditor keeps its former value:
    // it changes only when a new editor becomes active or the tree takes the focus.
    if (editor) {
        m_currentEditor = editor;
        // The dock shows the editor the commands act on, also after a new
        // pedal's editor was put there while another panel stayed active.
        fillDeviceDetails(qobject_cast<HxMdiEditor*>(editor->owner()));
    }
    const bool treeFocus = treeHasFocus();
    if (treeFocus) {
        m_currentEditor = nullptr;
        m_undoGroup->setActiveStack(collectionTree()->undoStack());
    }
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    // Null unless the clipboard holds the preset format, so ordinary text or images can never
    // enable Paste. The clipboard itself may also return no data, which the same test covers.
    const QMimeData* pasteData =
        clipboard && clipboard->hasFormat(HxPresetStream::mimeType) ? clipboard : nullptr;

    HxMenuInputs inputs;
    inputs.hasDevices = !m_deviceCtrl->devices().isEmpty();
    // An active editor takes precedence over the tree's focus. Pasting into an editor needs a
    // selection as its target, while the tree only has to accept the data. Whether cutting is
    // possible is asked of the tree alone.
    if (editor) {
        inputs.focus = editorSituation(editor);
        inputs.hasSelection = editor->hasSelection();
        inputs.canPaste = pasteData && editor->acceptsMimeData(pasteData) && inputs.hasSelection;
    } else if (treeFocus) {
        inputs.focus = HxFocusSituation::CollectionTree;
        inputs.hasSelection = collectionTree()->hasSelection();
        inputs.canPaste = pasteData && collectionTree()->acceptsMimeData(pasteData);
        inputs.canCut = collectionTree()->canCut();
    }
    const HxMenuStates states = menuStates(inputs);
    if (editor) {
        // A null stack switches off both Undo and Redo when the rules forbid them for this editor,
        // for instance by its busy state. For an allowed editor this also replaces a tree stack
        // set further up.
        m_undoGroup->setActiveStack(states.undoRedo ? editor->undoStack() : nullptr);
    } else if (!treeFocus) {
        // The stack left active from before must not undo into a transfer.
        for (HxMdiEditor* open : editors()) {
            if (open->isBusy() && m_undoGroup->activeStack() == open->undoStack()) {
                m_undoGroup->setActiveStack(nullptr);
            }
        }
    }
    // The Device commands work on the dock's editor while no panel is active.
    HxMenuInputs device = inputs;
    // Only the focus is replaced; the other inputs stay as gathered. With the focus in the tree
    // and an idle editor in the dock, Cut and Copy follow the rules for the tree, while Backup,
    // Restore and Firmware Update follow those for an idle editor. Hence menuStates is asked
    // twice.
    if (HxMdiEditor* deviceEditor = activeDeviceEditor()) {
        device.focus = editorSituation(deviceEditor);
    }
    const HxMenuStates deviceStates = menuStates(device);
    m_firmwareUpdateAct->setEnabled(deviceStates.firmwareUpdate);
    m_backupAct->setEnabled(deviceStates.backupPresets);
    m_restoreAct->setEnabled(deviceStates.restorePresets);
    m_cutAct->setEnabled(states.cut);
    m_copyAct->setEnabled(states.copy);
    m_pasteAct->setEnabled(states.paste);
    m_pasteInsertAct->setEnabled(states.pasteInsert);
    m_selectAllAct->setEnabled(states.selectAll);
    m_saveAct->setEnabled(true);
    m_saveAsAct->setEnabled(true);
    for (QAction* action : {m_arrangeHorzAct, m_cycleArrangeAct, m_maximumAct}) {
        action->setEnabled(states.arrangements);
    }
    for (QAction* action : {m_nextAct, m_previousAct, m_closeAct}) {
        action->setEnabled(states.windowNavigation);
    }
    m_separatorAct->setVisible(states.windowNavigation);
}

void MdiMainWindow::selectAllAction_triggered()
{
    if (HxMdiEditorBase* editor = activeEditor()) {
        editor->selectAll();
    } else if (treeHasFocus()) {
        collectionTree()->selectAll();
    }
}

void MdiMainWindow::ClearUndoAction_triggered()
{
    if (QUndoStack* stack = m_undoGroup->activeStack()) {
        stack->setClean();
    }
}

void MdiMainWindow::ShowLogAction_triggered(bool show)
{
    showLogDialog(show);
}

void MdiMainWindow::closeActiveDevice()
{
    // The order matters: the panel goes first, the remaining ones are then laid out again, and the
    // menus are refreshed last so that they reflect whatever is active after the close.
    // m_lastArrangement is left alone, so choosing the former mode again still counts as a repeat.
    closeDevice();
    m_deviceCtrl->arrange(HxMultiDevCtrl::alignLast);
    updateMenus();
}

void MdiMainWindow::arrangeWindows(int mode)
{
    // Only the row arrangement with a non-empty scene and no active panel comes here. The returned
    // device is not used; updateMenus then reads the active editor afresh.
    if (mode == HxMultiDevCtrl::alignRow && !m_scene->items().isEmpty() &&
        !m_scene->activePanel()) {
        m_deviceCtrl->currentDevice();
        updateMenus();
    }
    // Repeating a mode arranges around the active panel instead of starting afresh. Pressing 2, 2,
    // 3 gives a plain row, a row around the active panel, then a plain cycle arrangement. The mode
    // is stored only at the end, so that this comparison still sees the previous one.
    if (m_lastArrangement == mode) {
        m_deviceCtrl->arrangeAroundActive(mode);
    } else {
        m_deviceCtrl->arrange(mode);
    }
    update();
    m_lastArrangement = mode;
}

void MdiMainWindow::showPreferences()
{
    HxPreferenceDialog dialog(this, this);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.exec();
}

void MdiMainWindow::showBackups()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(HxDataFolders::current().backup));
}

void MdiMainWindow::showImageCacheInfo()
{
    // The cache limit is counted in kilobytes and the loaded amounts in bytes, hence the different
    // divisors: a limit of 10240 shows as 10MB and 3145728 loaded bytes show as 3MB. The size
    // shown is the limit, not the space in use.
    const HxImageCacheStats stats = imageCacheStats();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Image Cache Data"),
                    QStringLiteral("Hits %1 Misses %2 Size %3MB Loaded %4MB TotalThur %5MB")
                        .arg(stats.hits)
                        .arg(stats.reloads)
                        .arg(QPixmapCache::cacheLimit() / 1024)
                        .arg(stats.firstLoadBytes / 1048576)
                        .arg(stats.totalBytes / 1048576),
                    QMessageBox::Close, this);
    box.exec();
}

void MdiMainWindow::toggleAntialiasing()
{
    // The flag holds the value the next call will apply, not the current state, so it is used
    // first and flipped afterwards. Its initial value must be the opposite of the view's starting
    // setting, or the first use changes nothing. toggleZoomPan follows the same pattern.
    m_view->setRenderHint(QPainter::Antialiasing, m_antialiasingFlag);
    m_view->setRenderHint(QPainter::TextAntialiasing, m_antialiasingFlag);
    m_view->setRenderHint(QPainter::SmoothPixmapTransform, m_antialiasingFlag);
    m_antialiasingFlag = !m_antialiasingFlag;
    m_view->viewport()->update();
}

void MdiMainWindow::toggleZoomPan()
{
    enableZoomAndPan(m_zoomPanFlag);
    m_zoomPanFlag = !m_zoomPanFlag;
}

QString MdiMainWindow::makeNameFilter(const QString& productName)
{
    // As a wildcard this matches names that begin with the product name and contain a dot
    // somewhere after it: for "Abc" the filter is "Abc*.*", which accepts "Abc 1.x" but not "Abc".
    return productName + QStringLiteral("*.*");
}

namespace {

// What of an item is shown: its own bounds and those of its visible
// descendants.
QRectF shownSceneBounds(const QGraphicsItem* item)
{
    QRectF bounds = item->sceneBoundingRect();
    // An item's scene rectangle leaves out its children, so they are united in one by one. A
    // hidden child is skipped with its whole subtree. For an item spanning 0 to 100 with a visible
    // label from 90 to 130 and a hidden part from 0 to 400, the result spans 0 to 130.
    for (const QGraphicsItem* child : item->childItems()) {
        if (child->isVisible()) {
            bounds |= shownSceneBounds(child);
        }
    }
    return bounds;
}

} // namespace

QImage MdiMainWindow::grabItemImage(QGraphicsItem* item)
{
    // A panel's own bounds are those of what it shows: its group's bounds
    // also hold the room of its expanded layout, hidden until asked for.
    QRectF shown;
    for (const QGraphicsItem* child : item->childItems()) {
        if (child->isVisible()) {
            shown |= shownSceneBounds(child);
        }
    }
    // Reached when the item has no visible children or they cover no area; a plain item is then
    // grabbed by its own rectangle.
    if (shown.isEmpty()) {
        shown = item->sceneBoundingRect();
    }
    // Mapping a scene rectangle gives a polygon, since a view may be rotated, so its bounding
    // rectangle is taken. The grab renders the view at its present zoom, which therefore sets how
    // much detail the picture has before scaling.
    const QRect area = m_view->mapFromScene(shown).boundingRect();
    QImage image = m_view->grab(area).toImage();
    // A failed grab is handed back as a null image, which callers must test for; scaling it would
    // only produce a warning.
    if (image.isNull()) {
        return image;
    }
    // No fixed crop: it cut off the panel's title, right edge and footswitch labels.
    image = image.scaledToWidth(1768, Qt::SmoothTransformation);
    // The resolution is only metadata and leaves the pixels alone: 2835 dots per metre times
    // 0.0254 is about 72 dots per inch. Scaling above fixes the width and keeps the proportions,
    // so a grab of 884 by 400 becomes 1768 by 800.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
}
