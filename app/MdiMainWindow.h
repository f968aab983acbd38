#pragma once

#include "app/HxCollectionsDock.h"
#include "app/HxConCheckWindow.h"
#include "app/HxDeviceEditors.h"
#include "app/HxFirmwareFlow.h"
#include "app/HxMdiEditorAction.h"
#include "app/HxPresetBackups.h"
#include "cmn/qt/qcmn/HxPresetDataLocations.h"
#include "connection/HxMidiPortScanner.h"
#include "connection/HxWorkerTiming.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"
#include "panel/HxImageEntry.h"
#include "rvk/fwupdate/HxBootControl.h"
#include "rvk/fwupdate/HxDeviceUpdaterMgr.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class HUD;
class HxDeviceDetails;
class HxBackgroundAssertLoader;
class HxDevItem;
class HxDeviceMgr;
class HxDockWidget;
class HxGraphicsView;
class HxGraphicsViewZoom;
class HxLog;
class HxLogDialog;
class HxMidiIdentity;
class HxMultiDev;
class HxMultiDevCtrl;
class HxMdiEditor;
class HxMdiEditorBase;
class HxProjTreeModel;
class HxProjTreeView;
class HxSoftwareUpdate;
class HxSplashScreen;
class HxSzWidget;
class QAction;
class QGraphicsItem;
class QGraphicsScene;
class QKeySequence;
class QMenu;
class QTimer;
class QUndoGroup;

/// Kavri's one main window: the front-panel scene in its central view, the
/// "Device Details" and "Preset Collections" docks, the overlay and the splash.
class MdiMainWindow : public QMainWindow,
                      private HxDeviceEditorsHost,
                      private HxCollectionsDockHost,
                      private HxFirmwareFlowHost,
                      private HxPresetBackupsHost
{
    Q_OBJECT

public:
    explicit MdiMainWindow(QWidget* parent = nullptr);
    ~MdiMainWindow() override;

    /// Set when construction could not complete (the artwork file is missing):
    /// the window must not be shown.
    bool quitRequested() const { return m_quitRequested; }
    /// The desktop folder "Velmari_Testing" existed at start-up; handed to
    /// the update check and the console's editor commands.
    bool isTestMode() const override { return m_testMode; }

    QSize sizeHint() const override { return m_defaultSize; }
    QSize defaultSize() const { return m_defaultSize; }
    QPoint defaultPos() const { return m_defaultPos; }
    /// Four fifths of the screen in each direction, centred on it.
    static QRect defaultGeometry(const QRect& screen);
    /// The application's font, which the window sets.
    static QFont applicationFont();

    HxGraphicsView* view() const { return m_view; }
    QGraphicsScene* scene() const { return m_scene; }
    /// Every pedal's front panel in the scene goes through it.
    HxMultiDevCtrl* deviceCtrl() const { return m_deviceCtrl; }
    HUD* hud() const override { return m_hud; }
    HxSplashScreen* splash() const { return m_splash; }
    HxDockWidget* deviceDetailsDock() const { return m_deviceDetailsDock; }
    HxDockWidget* collectionsDock() const;
    /// 0 nowhere yet, 1 main window, 2 collection tree, 3 device panel, 4 details dock.
    int focusArea() const { return m_focusArea; }

    /// Window geometry and dock layout from the settings, or the default geometry.
    void readSettings();
    void writeSettings();

    /// Zoom and pan of the view with Shift+Control; the choice is stored.
    void enableZoomAndPan(bool enable);
    /// The stored choice, off at the first start (and stored again).
    void restoreZoomPan();
    bool zoomAndPanEnabled() const { return !m_viewZoom.isNull(); }

    /// The log viewer, made on the first request to show it.
    void showLogDialog(bool show);
    /// Shows the log viewer when it was open at the last close.
    void restoreLogDialog();
    HxLogDialog* logDialog() const { return m_logDialog.get(); }

    /// The notice window it keeps; nothing shows it.
    const HxConCheckWindow& connectionCheck() const { return m_conCheck; }

    /// Shows \a text on the splash; false when the splash is not visible, so
    /// the caller uses the overlay instead.
    bool showSplashMessage(const QString& text);

    /// One firmware update of the pedal on its own ports, from firmwarePath
    /// (a file, a URL, or empty: test firmware when offered, then the update
    /// server or a file the user picks). A pedal stuck in its boot code is
    /// updated too. Returns an HxUpdateOutcome result code; the outcome box
    /// is shown unless quiet.
    int updateDeviceFirmware(const HxDeviceConnection& connection, bool skipTestOffer,
                             const QString& firmwarePath, bool quiet);
    /// Installs a firmware image dropped on the pedal's editor once the user
    /// has agreed, then scans again; an HxUpdateOutcome result code.
    int installDroppedFirmware(const HxMidiData& fw, const HxDeviceConnection& connection);
    /// The pedal of editor (the active one when null) updated from path (a
    /// file or empty, as updateDeviceFirmware takes it), then a rescan; the
    /// result code, NotStarted when nothing was tried.
    int updateFirmwareFromFile(const QString& path, HxMdiEditor* editor);
    /// Stores a newer package of the update server for a pedal below its
    /// minimum in the firmware chooser.
    void checkServerForNewFirmware(const HxDeviceConnection& connection,
                                   HxSoftwareUpdate& softwareUpdate);
    /// The firmware chooser of the running scan result; null outside it.
    HxDeviceUpdaterMgr* firmwareChooser() const { return m_firmware->chooser(); }
    /// What the chooser's "Quit Kavri" does once the window has closed; tests
    /// keep their process.
    void setQuitHandler(std::function<void()> quit) { m_firmware->setQuitHandler(std::move(quit)); }
    /// text is "title,message".
    bool askYesNo(const QString& text);
    static void makeUpdateDeviceDetails(HxDeviceDetails& out, const HxMidiIdentity& identity,
                                        const QString& deviceName);
    /// The boot code's and the packets' time limits; tests shorten them.
    void setBootTimings(const HxBootTimings& timings) { m_firmware->setBootTimings(timings); }
    void setFirmwarePacketTimeout(int ms) { m_firmware->setPacketTimeout(ms); }
    HxProjTreeView* collectionTree() const;
    /// Whether the collection tree has the keyboard focus, so the Edit
    /// actions work on it.
    bool treeHasFocus() const;
    HxProjTreeModel* collectionModel() const;
    QUndoGroup* undoGroup() const override { return m_undoGroup; }
    /// The pedal editor the Edit actions work on; null when none is active.
    HxMdiEditorBase* activeEditor() const;
    /// The editor the Edit actions work on while the scene's active panel
    /// has no editor ready; null for none.
    void setActiveEditor(HxMdiEditorBase* editor);

    /// Adds a collection at the end of the tree; its index's row, or -1.
    int addCollection(const QString& name, const HxMidiDataList_t& presets);
    /// The share of a collection file's bound at which the user is warned.
    static constexpr double collectionWarningShare = HxCollectionsDock::collectionWarningShare;
    /// How long after a change of the tree the collection file is saved; an
    /// Auto Save is saved at once.
    void setCollectionSaveDelay(int ms);
    /// The stored collection name counter, which is stored plus one.
    static int nextCounterValue();
    /// A copy of \a preset named \a name, checksum included.
    static HxMidiData presetWithName(const HxMidiData& preset, const QString& name);
    /// What an editor asks for its selected presets; no selection, nothing.
    void execEditorAction(HxMdiEditorBase* editor, HxMdiEditorAction action,
                          const HxPresetDataLocations& locations);

    /// Opens a collection file the user chose (".vlmcol" added when missing),
    /// after the changes of the tree are saved or given up.
    void openCollectionFile(const QString& chosen);

    /// Writes the tree to a project file the user chose (".vlmproj" added
    /// when missing).
    void saveProjectTo(const QString& chosen);

    /// Puts the chosen backup of the editor's pedal into its table as one
    /// undoable step, once the whole file has been checked; false, with the
    /// reason shown, when nothing was restored.
    bool restoreBackup(HxMdiEditor* editor, const QString& fileName);

    /// Product name followed by "*.*".
    static QString makeNameFilter(const QString& productName);
    /// The item as the central view shows it, at export size; null when it is
    /// outside the visible area.
    QImage grabItemImage(QGraphicsItem* item) override;
    /// Made at the first show; every scan, open and close of ports goes through it.
    HxDeviceMgr* deviceMgr() const override { return m_deviceMgr; }
    /// Whether the last scan found this pedal below its minimum firmware, so
    /// that it gets no editor.
    bool firmwareHeldBack(quint32 conId) const override { return m_firmware->heldBack(conId); }
    /// The heading of the hardware-not-found panel last built.
    QLabel* hardwareNotFoundLabel() const { return m_hardwareNotFoundLabel; }
    /// Puts \a widget into the details dock, keeping whether the dock is shown.
    void setDockContent(QWidget* widget);
    /// A freshly built hardware-not-found panel in the details dock.
    void showHardwareNotFound(bool show);

    /// Times the device manager is made with at the first show (tests shorten them).
    void setDeviceTimings(const HxWorkerTiming& timing, const HxScanTiming& scanTiming);
    /// How long after its creation an online editor starts reading its presets.
    void setPresetReadDelay(int ms) { m_deviceEditors->setPresetReadDelay(ms); }

    /// Every open editor, by key.
    QMap<QString, HxMdiEditor*> editors() const;
    /// The editor of the scene's active front panel; null when none is
    /// active or its editor is still being made.
    HxMdiEditor* getActiveEditor() const;
    HxMultiDev* getActiveMultiDev() const;
    /// Makes, registers and starts one editor; offline when the connection has
    /// no output port. Null for a product without a front panel and for a
    /// pedal held back for its firmware.
    HxMdiEditor* createDeviceEditor(const HxDeviceConnection& connection);
    /// Closes the editor of the connection's pedal (its changed presets are
    /// kept in a new collection).
    void closeDeviceByEsn(const HxDeviceConnection& connection);
    /// Closes the active front panel and its editor; the closed key, or empty.
    QString closeDevice();
    /// Closes every editor and front panel, each editor first handing its
    /// changed presets to the collection tree.
    void closeAllDevices() override;
    /// Closes the window for a quit signal: nothing may wait on the user, so a
    /// collection file that cannot be written leaves a recovery file instead.
    void closeOnSignal();
    /// QMessageBox::Discard when closing may go on, Cancel when not.
    int askUnsavedChanges() override;
    /// Shows the editor's side panel in the details dock.
    void fillDeviceDetails(HxMdiEditor* editor);

public slots:
    /// The start-up work of the first show: settings, overlay and splash.
    void completeAppInit();
    /// Closes the ports and scans again.
    void detectDevices() override;
    void on_scanComplete(HxDeviceConnectionList_t conList);
    /// A pedal finished its handshake: its editor is made once the ones
    /// announced before it are.
    void on_deviceAvailable(quint32 id);
    void on_closeMe(HxDevItem* item);
    void activeDeviceChanged(HxMultiDev* dev);
    void on_statMessage(QString msg);
    void deviceDetailsFocuse(HxMultiDev* gui);
    void deviceCreateOfflineDrevonAction_triggered();
    void deviceCreateOfflineKelvaneAction_triggered();
    void deviceCreateOfflineOstrelAction_triggered();
    void createOfflineDevice(quint8 pid, quint8 ch, quint8 fam, const char* fwver);
    void on_deviceUpdateFirmwareAction_triggered();

    void updateMenus() override;
    void updateWindowMenu();

    void savePresetCollection();
    void openPresetCollection();
    void saveProjectAs();
    void newDrevonBund();
    void newKelvaneBund();
    void newOstrelBund();
    void on_insertRow();
    void on_removeRow();
    void cut();
    void copy();
    void paste();
    void pasteSpecial();
    void addCollectionFromEditor(const QString& name);
    /// The editor's presets as a new collection of that name.
    void addCollectionFromEditor(const QString& name, HxMdiEditorBase* editor);
    void collectionTreeViewHasFocus();
    void collectionTreeSelectionChanged(bool hasSelection);
    void resizeCollectionDock(bool floating);
    void selectAllAction_triggered();
    void ClearUndoAction_triggered();
    void ShowLogAction_triggered(bool show);
    void deviceBackupAction_triggered();
    /// Writes a backup of the editor's presets; the overlay says whether it
    /// was written.
    void backupDevice(HxMdiEditor* editor);
    void deviceRestoreAction_triggered();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupDataPaths();
    bool checkResources();
    void setupStyle();
    void computeDefaultGeometry();
    void createScene();
    void createDeviceEditors();
    void fitSceneToView();
    void createDeviceDetailsDock();
    void createPresetCollectionsDock();
    void newCollectionOfProduct(int product);
    /// An offline editor of the product, then the Window menu rebuilt.
    void openOfflineEditor(int product);
    /// Saves the collections as the window closes; when that fails, false
    /// unless the user chooses to lose the changes.
    bool collectionsSavedForClose();
    void showStatusMessage(const QString& text, int timeoutMs) override;
    void renameSelectedPresets(HxMdiEditorBase* editor, HxMdiEditorAction action,
                               const HxPresetDataLocations& locations);

    /// The editor the Device commands act on: the active one when it is a
    /// pedal's, else the one the details dock shows.
    HxMdiEditor* activeDeviceEditor() const override;
    /// One .syx and one front-panel picture per selected preset.
    void exportPresets(HxMdiEditor* editor, const HxPresetDataLocations& locations);

    void createActions();
    QAction* addAction(const QString& text, const QList<QKeySequence>& shortcuts,
                       const QString& statusTip);
    QAction* addGroupedAction(const QString& group, const QString& text, const QString& iconPath,
                              const QList<QKeySequence>& shortcuts, const QString& statusTip);
    QAction* addTestAction(const QString& text, const QString& shortcut);
    void setupTestMode();
    void createTestActions();
    void createMenus();
    void addGroupActions(QMenu* menu);
    /// Window > Close: the active pedal's editor and panel; the others rearranged.
    void closeActiveDevice();
    /// Window menu arrangements: the same one again moves on to the next pedal.
    void arrangeWindows(int mode);
    void showPreferences();
    void showBackups();
    void showImageCacheInfo();
    void toggleAntialiasing();
    void toggleZoomPan();
    void createSplash();
    void fadeOutVisibleSplash();
    /// Its geometry and visibility for the next start; then hidden.
    void saveLogDialogState();
    void closeSplash() override;
    void firmwareUpdateStarted() override;
    void startDeviceScan(bool splashShown);
    void scanForDevices();
    /// A new scan on the open device manager, its announcements connected
    /// again only when the scan is through the firmware gate.
    void scanAgain() override;
    void connectDeviceMgrSignals(HxDeviceMgr* mgr, bool all);
    void startDevice(quint32 id);
    void connectEditor(HxMdiEditor* editor, HxDeviceMgr* mgr, bool offline);
    void showEditorProgress(const QString& text, bool last) override;
    void editorOpened(HxMdiEditor* editor) override;
    void editorClosing(HxMdiEditor* editor) override;
    void editorsClosed() override;
    /// After a dialog, a menu or an event pass: true when the editor (null
    /// once deleted) closed meanwhile, and the overlay and the log then say
    /// that the operation stopped. deviceName is taken before the loop.
    bool closedMeanwhile(QWidget* editor, const QString& operation,
                         const QString& deviceName) override;
    /// After an entry left: the hardware-not-found panel, or another editor in the dock.
    void refillDeviceDetails();
    QWidget* hardwareNotFoundPanel();
    void detailsDockFloated(bool floating);

    HxGraphicsView* m_view = nullptr;
    HxImageEntry m_backgroundTile;
    QGraphicsScene* m_scene = nullptr;
    HxMultiDevCtrl* m_deviceCtrl = nullptr;
    HxSplashScreen* m_splash = nullptr;
    QSize m_defaultSize;
    QPoint m_defaultPos;
    std::unique_ptr<HxLog> m_log;
    // A window of its own, without parent; it reads m_log, so it goes first.
    std::unique_ptr<HxLogDialog> m_logDialog;
    HxDockWidget* m_deviceDetailsDock = nullptr;
    // From the start of the constructor until the dock takes what it read.
    std::shared_ptr<HxCollectionsDock::Reading> m_collectionRead;
    std::unique_ptr<HxCollectionsDock> m_collections;
    std::unique_ptr<HxFirmwareFlow> m_firmware;
    std::unique_ptr<HxPresetBackups> m_backups;
    QPointer<QWidget> m_activeEditorWidget;
    HxMdiEditorBase* m_activeEditor = nullptr;
    HxMdiEditorBase* m_currentEditor = nullptr;

    /// The "New … Collection" and "Offline …" actions, in pedal record order.
    QList<QAction*> m_newCollectionActs;
    QList<QAction*> m_offlineActs;
    QAction* m_openAct = nullptr;
    QAction* m_saveAct = nullptr;
    QAction* m_saveAsAct = nullptr;
    QAction* m_exitAct = nullptr;
    QAction* m_cutAct = nullptr;
    QAction* m_copyAct = nullptr;
    QAction* m_pasteAct = nullptr;
    QAction* m_pasteInsertAct = nullptr;
    QAction* m_selectAllAct = nullptr;
    QAction* m_closeAct = nullptr;
    QAction* m_nextAct = nullptr;
    QAction* m_previousAct = nullptr;
    QAction* m_separatorAct = nullptr;
    QAction* m_aboutAct = nullptr;
    QAction* m_aboutQtAct = nullptr;
    QAction* m_insertRowAct = nullptr;
    QAction* m_removeRowAct = nullptr;
    QAction* m_firmwareUpdateAct = nullptr;
    QAction* m_detectDevicesAct = nullptr;
    QAction* m_backupAct = nullptr;
    QAction* m_showBackupsAct = nullptr;
    QAction* m_restoreAct = nullptr;
    QAction* m_showLogAct = nullptr;
    QAction* m_offlineToolbarAct = nullptr;
    QAction* m_editToolbarAct = nullptr;
    QAction* m_historyToolbarAct = nullptr;
    QAction* m_cycleArrangeAct = nullptr;
    QAction* m_arrangeHorzAct = nullptr;
    QAction* m_maximumAct = nullptr;
    QAction* m_deviceDetailsAct = nullptr;
    QAction* m_presetCollectionsAct = nullptr;
    QList<QAction*> m_restoreSnapshotActs;
    QList<QAction*> m_saveSnapshotActs;
    QAction* m_clearUndoAct = nullptr;
    QAction* m_undoAct = nullptr;
    QAction* m_redoAct = nullptr;
    QAction* m_preferencesAct = nullptr;
    QMultiMap<QString, QAction*> m_actionGroups;
    QList<QAction*> m_testActions;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_deviceMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_testMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    // The test commands' switches, as the first use finds them.
    bool m_antialiasingFlag = false;
    bool m_zoomPanFlag = true;
    int m_focusArea = 0;
    /// The arrangement last chosen from the Window menu; -1 none yet.
    int m_lastArrangement = -1;
    QUndoGroup* m_undoGroup = nullptr;
    HUD* m_hud = nullptr;
    bool m_quitRequested = false;
    bool m_testMode = false;
    bool m_closingOnSignal = false;
    QPointer<HxGraphicsViewZoom> m_viewZoom;
    QString m_resourceFile;
    // Reads the artwork file: stopped before the file is released.
    std::unique_ptr<HxBackgroundAssertLoader> m_preloader;
    HxDeviceMgr* m_deviceMgr = nullptr;
    QPointer<QLabel> m_hardwareNotFoundLabel;
    // The editor whose side panel is in the details dock; it gets it back when replaced.
    QPointer<HxMdiEditor> m_dockEditor;
    HxWorkerTiming m_deviceTiming;
    HxScanTiming m_scanTiming;
    std::unique_ptr<HxDeviceEditors> m_deviceEditors;
    HxConCheckWindow m_conCheck{this};
};
