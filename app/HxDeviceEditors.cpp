/*
 * Opens, connects and closes one preset editor with its side panel for each pedal, online or
 * offline. An arriving pedal passes through a start-up queue that builds editors one after
 * another, because building one runs the event loop and further arrivals can come in meanwhile.
 * Each open editor has an entry in m_editors, which pairs it with its panel and says whether it
 * has finished loading. The closing paths take the entry out of that map first and then share
 * closeEditor(), which saves changes before the editor goes. An output port index of -1 marks a
 * connection as offline throughout.
 */
#include "app/HxDeviceEditors.h"

#include "app/HUD.h"
#include "app/HxMdiEditor.h"
#include "app/HxPresetBackups.h"
#include "connection/HxDeviceMgr.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxDevItem.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QRegExp>
#include <QThread>
#include <QTimer>
#include <QUndoGroup>

namespace {

QString onlineDescription(const HxDeviceConnection& con, const QString& esn)
{
    QString in = con.inPortName();
    // Drops a leading port number, so "2- USB MIDI" is shown as "USB MIDI".
    in.remove(QRegExp(QStringLiteral("^[0-9]?\\- ")));
    QString out = con.outPortName();
    out.remove(QRegExp(QStringLiteral("^[0-9 ]\\- ")));
    out.remove(QRegExp(QStringLiteral("^ *\\- ")));
    // The arguments go into the literal only, before the device name is joined on, so a percent
    // sign in the name is harmless. Channels are stored from 0 and shown from 1.
    return con.deviceName() +
           QStringLiteral(" v%1    |    %2    |    midi ch %3    |    in %4    |    "
                          "out %5")
               .arg(con.midiIdentity().versionText(), esn)
               .arg(con.midiIdentity().channel() + 1)
               .arg(in, out);
}

QString offlineDescription(const HxDeviceConnection& con)
{
    return con.deviceName() +
           QStringLiteral(" *offline*    |    %1    |    midi ch ..    |    in .....    |    "
                          "out ......")
               .arg(con.esnString());
}

// "%1:%2%3": the input port, the first 32 bytes, and the last two of a longer message.
QString monitorInText(const QString& inPort, const HxMidiData& md)
{
    const QString tail =
        md.size() > 32 ? QStringLiteral(" ... %1").arg(md.rightHexString(2)) : QString();
    return QStringLiteral("%1:%2%3").arg(inPort, md.toHexString(' ', 32), tail);
}

// The pedal's own display traffic and global-settings dump would pull the
// window forward every time the pedal refreshes them.
bool bringsDeviceForward(const HxMidiData& md)
{
    // The pattern covers nine bytes, two of them free; index 7 is the second free one, so it can
    // be read once the pattern has matched. Such a message with another value than 1 there still
    // brings the pedal forward.
    if (md.matchesAnchored("F0 00 01 55 12 .. 61 .. F7") && md.at(7) == 1) {
        return false;
    }
    // The size test has to come first, since byte 6 exists only from seven bytes on; shorter
    // messages count as activity.
    return !(md.size() > 6 && md.at(6) == 0x6B);
}

} // namespace

HxDeviceEditors::HxDeviceEditors(HxDeviceEditorsHost& host, QWidget* window,
                                 HxMultiDevCtrl* deviceCtrl)
    : m_host(host), m_window(window), m_deviceCtrl(deviceCtrl)
{}

QMap<QString, HxMdiEditor*> HxDeviceEditors::editors() const
{
    QMap<QString, HxMdiEditor*> open;
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        // An entry can outlast its editor, whose guarded pointer is then null. Editors that are
        // still loading are included here, unlike in activeEditor().
        if (it->editor) {
            open.insert(it.key(), it->editor);
        }
    }
    return open;
}

HxMdiEditor* HxDeviceEditors::activeEditor() const
{
    const HxMultiDev* active = m_deviceCtrl->activeDevice();
    if (!active) {
        return nullptr;
    }
    for (const EditorEntry& entry : m_editors) {
        if (entry.panel == active) {
            // Null while the editor is still being built, so menus and status messages do not work
            // on a half-connected one.
            return entry.ready ? entry.editor.data() : nullptr;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Start-up queue

void HxDeviceEditors::deviceAvailable(quint32 id)
{
    QMutexLocker lock(&m_startupMutex);
    // Reached when the event loop, run by a start in progress, delivers another pedal. The id is
    // only noted; the call already draining the queue picks it up.
    if (m_startupDraining) {
        m_startupQueue.append(id);
        return;
    }
    m_startupDraining = true;
    // The mutex must be free while an editor is built: startDevice() runs events, and a nested
    // deviceAvailable() would otherwise wait for a lock its own thread holds.
    lock.unlock();
    startDevice(id);
    lock.relock();
    while (!m_startupQueue.isEmpty()) {
        // The newest arrival goes first: if 3, 4 and 5 queue up while 2 starts, they are started
        // as 5, 4, 3.
        const quint32 next = m_startupQueue.takeLast();
        lock.unlock();
        startDevice(next);
        lock.relock();
    }
    // Cleared under the same lock that saw the queue empty, so no id can slip in between and be
    // left waiting.
    m_startupDraining = false;
}

void HxDeviceEditors::startDevice(quint32 id)
{
    if (m_startRunning) {
        qCDebug(hxlib_dbg).noquote() << id << "Wants to run while " << m_startingId << " is active";
    }
    m_startRunning = true;
    m_startingId = id;
    QCoreApplication::processEvents();
    HxDeviceConnection record;
    // Looked up only after the events above have run, so the record reflects a pedal that went
    // away or changed in the meantime.
    if (m_host.deviceMgr()->getConnection(id, record) && record.outPortIndex() != -1) {
        createDeviceEditor(record);
        // Gives the new editor at least ten milliseconds of event handling before the next pedal
        // in the queue starts.
        for (int i = 0; i < 10; ++i) {
            QThread::msleep(1);
            QCoreApplication::processEvents();
        }
    } else {
        qCWarning(hxlib_errors).noquote() << "Available but no connect?? ID: " << id;
    }
    m_startingId = 0;
    m_startRunning = false;
}

// ---------------------------------------------------------------------------
// Making an editor

QString HxDeviceEditors::uniqueEditorKey(const QString& key) const
{
    if (!m_editors.contains(key)) {
        return key;
    }
    qCWarning(hxlib_errors).noquote() << "Duplicate DevMapKey Found: " << key;
    // Both pedals stay in the map, so that every way of closing reaches both.
    for (int n = 2;; ++n) {
        // With "A" taken the second pedal gets "A#2" and the third "A#3"; a number freed by
        // closing is used again.
        const QString numbered = key + QStringLiteral("#%1").arg(n);
        if (!m_editors.contains(numbered)) {
            return numbered;
        }
    }
}

// Builds panel and editor, registers them, connects them, and starts the link in that order.
// Returns null when firmware holds the pedal back, when no panel could be made, or when the editor
// was closed again while events ran.
HxMdiEditor* HxDeviceEditors::createDeviceEditor(const HxDeviceConnection& connection)
{
    const bool offline = connection.outPortIndex() == -1;
    if (!offline && m_host.firmwareHeldBack(connection.id())) {
        return nullptr;
    }
    const QString esn =
        offline ? m_offlineDevices.nextSerialText(connection) : connection.esnString(true);
    m_deviceCtrl->pushFocusHistory();
    m_host.showEditorProgress(tr("Creating %1 preset editor").arg(connection.deviceName()), false);

    // Keeps the device control silent while panel and editor are only partly set up. Every way out
    // from here on has to unblock it, or its signals stay lost for all pedals.
    m_deviceCtrl->blockSignals(true);
    HxMultiDev* panel = m_deviceCtrl->createDevice(connection, esn);
    if (!panel) {
        m_deviceCtrl->blockSignals(false);
        return nullptr;
    }
    panel->setDescription(offline ? offlineDescription(connection)
                                  : onlineDescription(connection, esn));
    panel->fadeIn();
    auto* editor = new HxMdiEditor(panel, connection, m_window);
    // What the user sees of it is its side panel, in the dock.
    editor->hide();
    // The device control is shared by all editors, so this runs again for each one; without the
    // unique connection a message would be shown once per editor opened.
    connect(m_deviceCtrl, &HxMultiDevCtrl::statMessage, this, &HxDeviceEditors::showStatMessage,
            Qt::UniqueConnection);
    connect(editor, &HxMdiEditor::deviceDetailsPressed, this, &HxDeviceEditors::detailsPressed);
    m_host.showEditorProgress(tr("Loading..."), true);

    const QString key = uniqueEditorKey(HxMultiDevCtrl::devMapKey(panel));
    // Entered as not ready, so activeEditor() passes over it until the link has been started
    // below.
    m_editors.insert(key, EditorEntry{editor, panel, false});
    editor->setObjectName(QStringLiteral("MdiEditor_%1").arg(m_editorCounter++));
    editor->setMouseTracking(true);
    editor->backupPresets(HxPresetBackups::folderOf(editor), false);
    m_host.undoGroup()->addStack(editor->undoStack());
    connectEditor(editor, m_host.deviceMgr(), offline);
    // Guarded because the actions and the delayed preset read may run after the editor has been
    // deleted.
    const QPointer<HxMdiEditor> guarded(editor);
    connect(editor, &HxMdiEditor::execAction, this,
            [this, guarded](HxMdiEditorAction action, const HxPresetDataLocations& locations) {
                emit editorAction(guarded, action, locations);
            });

    m_host.editorOpened(editor);
    // Comes after connectEditor(), so that whatever the editor sends from here on already has its
    // way to the device manager.
    editor->initDeviceLink();
    if (!offline) {
        QTimer::singleShot(m_presetReadDelayMs, this, [guarded] {
            if (guarded) {
                guarded->readAllPresets();
            }
        });
    }

    m_editors[key].ready = true;
    // Unblocked before the focus changes below, so that listeners hear of them.
    m_deviceCtrl->blockSignals(false);
    if (m_deviceCtrl->devices().size() == 1) {
        m_deviceCtrl->arrange(HxMultiDevCtrl::alignRow);
        // The first pedal's editor is the one the menus work on.
        m_deviceCtrl->focusDevice(panel);
    } else {
        m_deviceCtrl->focusLastActive();
        QCoreApplication::processEvents();
    }
    m_host.updateMenus();
    // Null when the events just run closed it already.
    return guarded && !guarded->isClosing() ? guarded.data() : nullptr;
}

void HxDeviceEditors::connectEditor(HxMdiEditor* editor, HxDeviceMgr* mgr, bool offline)
{
    // An offline editor gets no data path, batch queue or firmware drop; only the selection,
    // notice and save connections further down apply to it.
    if (!offline && mgr) {
        // The manager is the context here, so this connection can outlive this object. That is why
        // the guarded pointer is tested after sending and before any member is read.
        connect(editor, &HxMdiEditor::dataOut, mgr,
                [this, self = QPointer<HxDeviceEditors>(this), mgr](quint32 conid, HxMidiData md) {
                    mgr->dataOut(int(conid), md);
                    if (self && m_midiMonitor && m_host.hud()) {
                        m_host.hud()->showMessageIfEnabled(
                            QStringLiteral("OUT:%1").arg(md.toHexString(' ', 16)), 800, 400);
                    }
                });
        connect(editor, &HxMdiEditor::invokeBatch, mgr, &HxDeviceMgr::queueBatchCmds);
        connect(editor, &HxMdiEditor::activeDataIn, this,
                [this, editor](const HxMidiData& md) { onEditorActivity(editor, md); });
        // Installed from the event loop: the drop that found the image is
        // still on the stack, and the install's dialogs and its closing of
        // every editor must not run inside it.
        const QPointer<HxMdiEditor> guarded(editor);
        connect(
            editor, &HxMdiEditor::firmwareDrop, this,
            [this, guarded](const HxMidiData& fw) {
                if (!guarded || guarded->isClosing()) {
                    qCWarning(hxlib_errors)
                        << "Dropped firmware not installed: its editor closed before the install";
                    return;
                }
                emit firmwareDropped(fw, guarded->connection());
            },
            Qt::QueuedConnection);
        connect(editor, &HxMdiEditor::devStatusChanged, this, &HxDeviceEditors::menusChanged);
        // Paired with the removal in closeEditor(), which uses the same connection id.
        mgr->addDataReciver(editor->connection().id(), editor);
    }
    connect(editor, &HxMdiEditor::selectionUpdate, this, &HxDeviceEditors::menusChanged);
    connect(editor, &HxMdiEditor::userNotice, this, [this](const QString& text) {
        if (m_host.hud()) {
            m_host.hud()->showMessage(text, 6000, 400);
        }
    });
    connect(editor, &HxMdiEditor::savePresets, this,
            [this, editor](const QString& name) { emit presetsToCollection(name, editor); });
}

void HxDeviceEditors::onEditorActivity(HxMdiEditor* editor, const HxMidiData& md)
{
    if (m_midiMonitor && m_host.hud()) {
        m_host.hud()->showMessageIfEnabled(monitorInText(editor->connection().inPortName(), md),
                                           800, 400);
    }
    // Independent of the monitor setting: activity moves the focus even when no message text is
    // shown.
    if (editor->deviceItem() && bringsDeviceForward(md)) {
        m_deviceCtrl->focusOnActivity(editor->deviceItem());
    }
}

void HxDeviceEditors::createOfflineDevice(quint8 pid, quint8 ch, quint8 fam, const char* fwver)
{
    // Takes the same road as a real pedal, with a made-up identity in place of a received one.
    createDeviceEditor(HxOfflineDevice::buildIdentityReply(pid, ch, fam, fwver));
}

// ---------------------------------------------------------------------------
// Closing

void HxDeviceEditors::deviceUnavailable(quint32 id)
{
    HxDeviceConnection record;
    if (!m_host.deviceMgr()->getConnection(id, record) || record.outPortIndex() == -1) {
        return;
    }
    const QString esn = record.esnString(true);
    qCDebug(hxlib_dbg).noquote() << "STARTING DEVICE REMOVAL: " + record.deviceName() + " " + esn;
    if (m_host.hud()) {
        m_host.hud()->showMessageIfEnabled(
            QStringLiteral("%1 REMOVAL:%2").arg(record.deviceName(), esn), 800, 400);
    }
    closeDeviceByEsn(record);
    qCDebug(hxlib_dbg) << "DEVICE REMOVAL COMPLETE";
}

void HxDeviceEditors::closeEditor(HxMdiEditor* editor)
{
    // Null is expected, since an entry's guarded pointer may have been cleared before its turn to
    // close.
    if (!editor) {
        return;
    }
    // The table's changes go into a new collection before anything else.
    editor->saveChangedPresets();
    m_host.editorClosing(editor);
    // Unregistered before it closes, so that no incoming data is handed to an editor waiting for
    // deletion. Offline editors were not registered.
    if (m_host.deviceMgr() && !editor->isOffline()) {
        m_host.deviceMgr()->removeDataInReciver(editor->connection().id(), editor);
    }
    // Sets its closing mark, so late batch replies are ignored, and deletes it later.
    editor->close();
}

void HxDeviceEditors::closeDeviceByEsn(const HxDeviceConnection& connection)
{
    // Two pedals may share a serial number ("Invalid ESN"): the connection
    // id tells them apart, the key the Part names finds the rest.
    const QString key = connection.esnString(true) + connection.deviceName();
    auto found = m_editors.end();
    for (auto it = m_editors.begin(); it != m_editors.end(); ++it) {
        if (it->editor && !it->editor->isOffline() &&
            it->editor->connection().id() == connection.id()) {
            found = it;
            break;
        }
    }
    if (found == m_editors.end()) {
        found = m_editors.find(key);
    }
    if (found == m_editors.end() || !found->editor) {
        return;
    }
    // Copied out before the erase, which makes the iterator invalid. With the entry gone first,
    // nothing that runs during the close can find this editor in the map.
    const EditorEntry entry = *found;
    m_editors.erase(found);
    closeEditor(entry.editor);
    if (entry.panel) {
        m_deviceCtrl->closeDevice(entry.panel);
    }
    m_host.editorsClosed();
    m_host.updateMenus();
}

QString HxDeviceEditors::closeDevice()
{
    // Fetched before the window closes, as the control's active device may be another one
    // afterwards.
    const HxMultiDev* active = m_deviceCtrl->activeDevice();
    const QString panelKey = m_deviceCtrl->closeActiveSubWindow();
    if (panelKey.isEmpty()) {
        return panelKey;
    }
    QString key = panelKey;
    // The panel decides, because the control's key knows nothing of the number uniqueEditorKey()
    // may have added: a pedal stored as "A#2" can come back as "A". The key returned is the one
    // used in the map.
    for (auto it = m_editors.begin(); it != m_editors.end(); ++it) {
        if (it->panel == active) {
            key = it.key();
            break;
        }
    }
    const EditorEntry entry = m_editors.take(key);
    closeEditor(entry.editor);
    m_host.editorsClosed();
    return key;
}

void HxDeviceEditors::closeAllDevices()
{
    m_deviceCtrl->setClosingAll();
    const QList<EditorEntry> open = m_editors.values();
    // Emptied before the first editor closes, so the loop works on its own copy and calls made
    // meanwhile find no editors.
    m_editors.clear();
    for (const EditorEntry& entry : open) {
        closeEditor(entry.editor);
    }
    m_deviceCtrl->closeAllSubWindows();
    m_host.editorsClosed();
}

void HxDeviceEditors::reopenEditors(const QList<HxDeviceConnection>& connections)
{
    // The ports are still open, so the pedals answer as they did; what the
    // editors held went to the collection tree as they closed.
    for (const HxDeviceConnection& connection : connections) {
        createDeviceEditor(connection);
    }
}

void HxDeviceEditors::showStatMessage(const QString& msg)
{
    if (m_host.hud()) {
        m_host.hud()->showMessage(msg, 600, 400);
    }
    // The text also goes to the active editor's own status line; with none active or ready, the
    // overlay alone shows it.
    if (HxMdiEditor* editor = activeEditor()) {
        editor->showStatusMessage(msg);
    }
}
