// The main window's side of the pedals' editors: the editors themselves
// belong to HxDeviceEditors; the window shows them in its menus, its
// details dock and its undo group.

#include "app/HUD.h"
#include "app/HxDockWidget.h"
#include "app/HxMdiEditor.h"
#include "app/HxSplashScreen.h"
#include "app/MdiMainWindow.h"
#include "devices/HxDevConfigTags.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxDevItem.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"

#include <QMessageBox>
#include <QTimer>

namespace {

// Passes the window's calls about pedals to m_deviceEditors and answers what the editors ask in
// return. An opened editor updates the Window menu and fills the details dock; a closing one is
// dropped from the window's own pointers, and editorsClosed fills the dock again from the editors
// that remain. Work that waits on a dialog calls closedMeanwhile afterwards, to learn whether its
// editor is still usable. Offline editors are made from a product id, without a connection.
constexpr quint8 velmariFamily = 0x12;
const char* const offlineFirmware = "0999";

} // namespace

void MdiMainWindow::setDeviceTimings(const HxWorkerTiming& timing, const HxScanTiming& scanTiming)
{
    m_deviceTiming = timing;
    m_scanTiming = scanTiming;
}

QMap<QString, HxMdiEditor*> MdiMainWindow::editors() const
{
    return m_deviceEditors->editors();
}

HxMdiEditor* MdiMainWindow::getActiveEditor() const
{
    // Without m_deviceCtrl there is no active pedal to ask for, so null is the answer;
    // activeEditor() can therefore be called that early.
    return m_deviceCtrl ? m_deviceEditors->activeEditor() : nullptr;
}

HxMultiDev* MdiMainWindow::getActiveMultiDev() const
{
    return m_deviceCtrl ? m_deviceCtrl->activeDevice() : nullptr;
}

void MdiMainWindow::on_deviceAvailable(quint32 id)
{
    m_deviceEditors->deviceAvailable(id);
}

void MdiMainWindow::startDevice(quint32 id)
{
    m_deviceEditors->startDevice(id);
}

HxMdiEditor* MdiMainWindow::createDeviceEditor(const HxDeviceConnection& connection)
{
    return m_deviceEditors->createDeviceEditor(connection);
}

void MdiMainWindow::connectEditor(HxMdiEditor* editor, HxDeviceMgr* mgr, bool offline)
{
    m_deviceEditors->connectEditor(editor, mgr, offline);
}

void MdiMainWindow::closeDeviceByEsn(const HxDeviceConnection& connection)
{
    m_deviceEditors->closeDeviceByEsn(connection);
}

QString MdiMainWindow::closeDevice()
{
    return m_deviceEditors->closeDevice();
}

void MdiMainWindow::closeAllDevices()
{
    m_deviceEditors->closeAllDevices();
}

void MdiMainWindow::on_statMessage(QString msg)
{
    m_deviceEditors->showStatMessage(msg);
}

void MdiMainWindow::createOfflineDevice(quint8 pid, quint8 ch, quint8 fam, const char* fwver)
{
    m_deviceEditors->createOfflineDevice(pid, ch, fam, fwver);
}

// ---------------------------------------------------------------------------
// What the editors ask of the window

void MdiMainWindow::showEditorProgress(const QString& text, bool last)
{
    if (!m_splash) {
        return;
    }
    showSplashMessage(text);
    if (last) {
        // Only the last message starts the fade. With the splash as context, the timer is dropped
        // if the splash is destroyed first.
        QTimer::singleShot(6000, m_splash, [this] { HxSplashScreen::fadeOut(m_splash, 400); });
    }
}

void MdiMainWindow::editorOpened(HxMdiEditor* editor)
{
    updateWindowMenu();
    fillDeviceDetails(editor);
}

void MdiMainWindow::editorClosing(HxMdiEditor* editor)
{
    // Both pointers are dropped while the editor still exists, so menus and commands that follow
    // do not reach for it. The dock's content is dealt with separately, in refillDeviceDetails().
    if (m_currentEditor == editor) {
        m_currentEditor = nullptr;
    }
    if (m_activeEditor == editor) {
        m_activeEditor = nullptr;
        m_activeEditorWidget = nullptr;
    }
}

void MdiMainWindow::editorsClosed()
{
    refillDeviceDetails();
}

bool MdiMainWindow::closedMeanwhile(QWidget* editor, const QString& operation,
                                    const QString& deviceName)
{
    // A device editor that is closing has handed its changes on already:
    // what the operation would still do to it would be lost.
    const auto* device = qobject_cast<const HxMdiEditor*>(editor);
    // The editor counts as closed when the pointer is null, as a caller's QPointer becomes on
    // deletion, or when it is a device editor in the middle of closing. Any other widget counts as
    // open for as long as it exists.
    if (editor && !(device && device->isClosing())) {
        return false;
    }
    qCWarning(hxlib_errors).noquote()
        << operation +
               QStringLiteral(" stopped: the %1 editor closed while it ran").arg(deviceName);
    if (m_hud) {
        m_hud->showMessage(
            tr("%1 STOPPED\nThe %2 editor closed").arg(operation.toUpper(), deviceName), 4000, 400);
    }
    // True tells the caller to stop without touching the editor; the user has already been told.
    return true;
}

void MdiMainWindow::refillDeviceDetails()
{
    // Tested first because first() below needs a map that is not empty.
    if (m_deviceEditors->isEmpty()) {
        showHardwareNotFound(true);
        return;
    }
    // The docked panel stays if its editor is still listed, so closing one pedal does not change
    // the details shown for another.
    if (m_dockEditor && m_dockEditor->sidePanel() == m_deviceDetailsDock->widget() &&
        editors().values().contains(m_dockEditor)) {
        return;
    }
    HxMdiEditor* next = getActiveEditor();
    if (!next) {
        // The map is sorted by key, so this is the editor with the lowest key and not the one
        // opened first.
        next = editors().first();
    }
    fillDeviceDetails(next);
}

void MdiMainWindow::on_closeMe(HxDevItem* item)
{
    // closeDevice() takes no argument, so the item to close has to be made the active one first.
    m_deviceCtrl->setActiveItem(item);
    closeDevice();
}

int MdiMainWindow::askUnsavedChanges()
{
    // Each editor hands its changed presets to the collection tree as it
    // closes, so nothing is left that closing could lose.
    return QMessageBox::Discard;
}

// ---------------------------------------------------------------------------
// Activity of the scene

void MdiMainWindow::activeDeviceChanged(HxMultiDev* dev)
{
    // A null device leaves the area as it was, so losing the active panel does not by itself count
    // as moving elsewhere; the menus are refreshed either way.
    if (dev) {
        m_focusArea = 3;
    }
    updateMenus();
}

// ---------------------------------------------------------------------------
// Offline editors

void MdiMainWindow::deviceCreateOfflineDrevonAction_triggered()
{
    openOfflineEditor(DrevonDevConfigTag::productId);
}

void MdiMainWindow::deviceCreateOfflineKelvaneAction_triggered()
{
    openOfflineEditor(KelvaneDevConfigTag::productId);
}

void MdiMainWindow::deviceCreateOfflineOstrelAction_triggered()
{
    openOfflineEditor(OstrelDevConfigTag::productId);
}

void MdiMainWindow::openOfflineEditor(int product)
{
    // The id is narrowed to eight bits, so product has to lie between 0 and 255.
    createOfflineDevice(quint8(product), 0, velmariFamily, offlineFirmware);
    updateWindowMenu();
}
