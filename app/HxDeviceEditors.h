#pragma once

#include "app/HxMdiEditorAction.h"
#include "app/HxOfflineDevice.h"
#include "cmn/qt/qcmn/HxPresetDataLocations.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

class HUD;
class HxDeviceMgr;
class HxMdiEditor;
class HxMultiDev;
class HxMultiDevCtrl;
class QUndoGroup;
class QWidget;

/// What the pedals' editors need of the window that shows them.
class HxDeviceEditorsHost
{
public:
    virtual ~HxDeviceEditorsHost() = default;
    /// Null until the first show made it.
    virtual HxDeviceMgr* deviceMgr() const = 0;
    /// Null until the first show made it.
    virtual HUD* hud() const = 0;
    virtual QUndoGroup* undoGroup() const = 0;
    /// Whether the last scan found this pedal below its minimum firmware.
    virtual bool firmwareHeldBack(quint32 conId) const = 0;
    /// A step of making an editor, on the splash while there is one; the last
    /// one lets the splash fade later.
    virtual void showEditorProgress(const QString& text, bool last) = 0;
    /// A new editor is wired: the Window menu and the details dock take it.
    virtual void editorOpened(HxMdiEditor* editor) = 0;
    /// An editor is closing: the window lets go of it.
    virtual void editorClosing(HxMdiEditor* editor) = 0;
    /// Entries left the map: the details dock shows another editor or none.
    virtual void editorsClosed() = 0;
    virtual void updateMenus() = 0;
};

/// The pedals' editors of the main window: one editor and front panel per
/// announced pedal, made one after another through the start-up queue, wired
/// to the device manager, and closed again when the pedal goes missing, when
/// the user closes it, or before a rescan. The editors are the window's
/// children; this holds them by key.
class HxDeviceEditors : public QObject
{
    Q_OBJECT

public:
    /// The editor of a pedal and its front panel; the key of editors() is
    /// the panel's map key, made unique when two pedals share it.
    struct EditorEntry
    {
        QPointer<HxMdiEditor> editor;
        QPointer<HxMultiDev> panel;
        // Cleared while the editor is still being made.
        bool ready = false;
    };

    /// \a window is the editors' parent and \a deviceCtrl the scene's manager.
    HxDeviceEditors(HxDeviceEditorsHost& host, QWidget* window, HxMultiDevCtrl* deviceCtrl);

    /// How long after its creation an online editor starts reading its presets.
    void setPresetReadDelay(int ms) { m_presetReadDelayMs = ms; }

    /// Every open editor, by key.
    QMap<QString, HxMdiEditor*> editors() const;
    bool isEmpty() const { return m_editors.isEmpty(); }
    /// The editor of the scene's active front panel; null when none is
    /// active or its editor is still being made.
    HxMdiEditor* activeEditor() const;

    /// A pedal finished its handshake: its editor is made once the ones
    /// announced before it are.
    void deviceAvailable(quint32 id);
    void startDevice(quint32 id);
    /// Makes, registers and starts one editor; offline when the connection has
    /// no output port. Null for a product without a front panel and for a
    /// pedal held back for its firmware.
    HxMdiEditor* createDeviceEditor(const HxDeviceConnection& connection);
    void connectEditor(HxMdiEditor* editor, HxDeviceMgr* mgr, bool offline);
    void createOfflineDevice(quint8 pid, quint8 ch, quint8 fam, const char* fwver);
    /// The pedal of the connection id went missing.
    void deviceUnavailable(quint32 id);

    /// Closes the editor of the connection's pedal (its changed presets are
    /// kept in a new collection).
    void closeDeviceByEsn(const HxDeviceConnection& connection);
    /// Closes the active front panel and its editor; the closed key, or empty.
    QString closeDevice();
    /// Closes every editor and front panel, each editor first handing its
    /// changed presets to the collection tree.
    void closeAllDevices();
    /// Opens again the editors a refused close had closed.
    void reopenEditors(const QList<HxDeviceConnection>& connections);
    /// A scene message on the overlay and the active editor's status line.
    void showStatMessage(const QString& msg);

signals:
    /// An editor's selection or device status changed.
    void menusChanged();
    void editorAction(HxMdiEditor* editor, HxMdiEditorAction action,
                      const HxPresetDataLocations& locations);
    /// The editor's presets, as a new collection of that name.
    void presetsToCollection(const QString& name, HxMdiEditor* editor);
    /// A firmware image dropped on an online editor that is still open.
    void firmwareDropped(const HxMidiData& fw, const HxDeviceConnection& connection);
    void detailsPressed(HxMultiDev* gui);

private:
    QString uniqueEditorKey(const QString& key) const;
    void onEditorActivity(HxMdiEditor* editor, const HxMidiData& md);
    /// What every way of closing does to one editor; the caller removes its entry.
    void closeEditor(HxMdiEditor* editor);

    HxDeviceEditorsHost& m_host;
    QWidget* m_window;
    HxMultiDevCtrl* m_deviceCtrl;
    QMap<QString, EditorEntry> m_editors;
    QList<quint32> m_startupQueue;
    bool m_startupDraining = false;
    QMutex m_startupMutex;
    // The announcement startDevice is working on, for its log line when
    // another one would start inside it.
    bool m_startRunning = false;
    quint32 m_startingId = 0;
    // Numbers the editors' object names.
    int m_editorCounter = 0;
    int m_presetReadDelayMs = 500;
    bool m_midiMonitor = true;
    HxOfflineDevice m_offlineDevices;
};
