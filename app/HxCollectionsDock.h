#pragma once

#include "cmn/qt/qcmn/HxCollectionImage.h"
#include "cmn/qt/qcmn/HxOnceJob.h"
#include "midilib/HxMidiData.h"

#include <QObject>
#include <QString>

#include <memory>

class HUD;
class HxDockWidget;
class HxMdiEditorBase;
class HxProjTreeModel;
class HxProjTreeView;
class HxSzWidget;
class QMainWindow;
class QModelIndex;
class QTimer;
class QUndoGroup;

/// What the collections dock needs of the window that holds it.
class HxCollectionsDockHost
{
public:
    virtual ~HxCollectionsDockHost() = default;
    /// Null until the first show made it.
    virtual HUD* hud() const = 0;
    virtual void showStatusMessage(const QString& text, int timeoutMs) = 0;
};

/// The "Preset Collections" dock of the main window: the collection tree and
/// its model, the collection file it is loaded from and saved to soon after
/// every change, project files, and new collections. The dock, its contents
/// and the model are the window's children; this builds and drives them.
class HxCollectionsDock : public QObject
{
    Q_OBJECT

public:
    /// The share of a collection file's bound at which the user is warned.
    static constexpr double collectionWarningShare = 0.5;

    /// Builds the dock on \a window, the tree's undo stack in \a undoGroup;
    /// load() fills it with what startReading() read.
    HxCollectionsDock(HxCollectionsDockHost& host, QMainWindow* window, QUndoGroup* undoGroup);

    HxDockWidget* dock() const { return m_dock; }
    HxSzWidget* contents() const { return m_contents; }
    HxProjTreeView* tree() const { return m_treeView; }
    HxProjTreeModel* model() const { return m_treeModel; }

    /// The reading of the collection file, made from the default collection
    /// when missing, by a start-up worker while the window is built.
    using Reading = HxOnceJob<HxCollectionRead>;
    /// GUI thread, once the data folders are set.
    static std::shared_ptr<Reading> startReading();
    /// Fills the tree with the collection file read; then the tree's columns
    /// fitted and its nodes collapsed.
    void load(HxCollectionRead read);

    /// How long after a change of the tree the collection file is saved; an
    /// Auto Save is saved at once.
    void setSaveDelay(int ms) { m_saveDelayMs = ms; }
    /// The stored collection name counter, which is stored plus one.
    static int nextCounterValue();
    /// A copy of \a preset named \a name, checksum included.
    static HxMidiData presetWithName(const HxMidiData& preset, const QString& name);

    void savePresetCollection();
    void openPresetCollection();
    /// Opens a collection file the user chose (".vlmcol" added when missing),
    /// after the changes of the tree are saved or given up.
    void openCollectionFile(const QString& chosen);
    void saveProjectAs();
    /// Writes the tree to a project file the user chose (".vlmproj" added
    /// when missing).
    void saveProjectTo(const QString& chosen);
    /// Saves the collections as the window closes; when that fails, false
    /// unless the user chooses to lose the changes. A close for a quit
    /// signal asks nothing: a recovery file is left instead.
    bool savedForClose(bool closingOnSignal);

    /// Adds a collection at the end of the tree; its index's row, or -1.
    int addCollection(const QString& name, const HxMidiDataList_t& presets);
    void newCollectionOfProduct(int product);
    /// The editor's presets as a new collection of that name, its name being edited.
    void addCollectionFromEditor(const QString& name, HxMdiEditorBase* editor);
    /// The presets as "Collection N", its name being edited.
    void createCollection(const HxMidiDataList_t& presets);
    /// The changed presets of a closing editor as an Auto Save, saved at once;
    /// \a pedal names it in the status bar.
    void keepAutoSave(const HxMidiDataList_t& presets, const QString& pedal);
    void insertRow();
    void removeRow();
    void resizeDock(bool floating);

private:
    void build(QUndoGroup* undoGroup);
    /// What the last load of the tree left out, and how near it is to a bound.
    void reportCollectionLoad();
    void scheduleCollectionSave();
    void warnIfCollectionsNearABound();
    /// A passing word on the tree: status bar and overlay.
    void collectionMessage(const QString& text);
    /// A word on the tree the user must not miss: a box that waits for its OK
    /// without stopping the program.
    void showCollectionNotice(const QString& text);
    /// The presets of an Auto Save the tree had no room for, as a .syx file.
    void keepAutoSaveOutsideTree(const HxMidiDataList_t& presets);
    /// Before the tree is replaced: false when the user keeps the window, so
    /// nothing is replaced or lost.
    bool collectionChangesHandled(const QString& question);
    /// Writes the tree beside the collection file; its path, empty on failure.
    QString saveRecoveryFile(const QString& collectionFile);
    void showAdded(const QModelIndex& added, bool expand);

    HxCollectionsDockHost& m_host;
    QMainWindow* m_window;
    HxDockWidget* m_dock = nullptr;
    HxSzWidget* m_contents = nullptr;
    HxProjTreeView* m_treeView = nullptr;
    HxProjTreeModel* m_treeModel = nullptr;
    QTimer* m_saveTimer = nullptr;
    int m_saveDelayMs = 1000;
    bool m_boundWarned = false;
};
