// The main window's road to a firmware update of one pedal, and the
// firmware chooser after a scan.

#include "app/HxFirmwareFlow.h"

#include "app/HUD.h"
#include "app/HxDataFolders.h"
#include "app/HxFirmwareGate.h"
#include "app/HxMdiEditor.h"
#include "connection/HxDeviceMgr.h"
#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "rvk/fwupdate/HxBootCodeRecovery.h"
#include "rvk/fwupdate/HxBootControl.h"
#include "rvk/fwupdate/HxDeviceDetails.h"
#include "rvk/fwupdate/HxDeviceUpdaterMgr.h"
#include "rvk/fwupdate/HxFirmwareImage.h"
#include "rvk/fwupdate/HxSoftwareUpdate.h"
#include "rvk/fwupdate/HxTestFirmware.h"
#include "rvk/fwupdate/HxUpdateDialogMgr.h"
#include "rvk/fwupdate/HxUpdateOutcome.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

namespace {

// updateDeviceFirmware shows this when the device check names no product. The tags make
// QMessageBox render it as rich text, which is why the menu path writes its ">" as an entity.
const char* const kNoProductText =
    "<h2>Unable to complete the software update.</h2>The connected device is running its boot "
    "code (\"update/boot mode\") and did not say which device it is.<br><br>Try this:<ol>"
    "<li>Restart the device by unplugging the power.</li><li>From the menu 'Device &gt; Detect "
    "Devices', verify the device connection.</li></ol>";

// The chooser's decision when no chooser was shown, or when it was closed
// while a modifier key was held: open the ports as usual.
constexpr int openPortsResult = 5;

// Any one of these keys is enough to turn a closed chooser into opening the ports instead of
// quitting.
constexpr Qt::KeyboardModifiers scanModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// Asks the system for the keys down right now instead of the state at the last handled event, so a
// Shift pressed since then counts too.
bool shiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// The product a pedal found in its boot code reports in its device check, as
// an identity reply; empty when it names none of ours or its ports do not open.
HxMidiData bootCodeProduct(const HxDeviceConnection& connection, const HxBootTimings& timings)
{
    HxMidiIn midiIn;
    HxMidiOut midiOut;
    // The chain stops at the first failure, and the empty reply makes the caller keep listing the
    // pedal under its scanned identity.
    if (!midiIn.init() || !midiIn.open(connection.inPortIndex()) || !midiOut.init() ||
        !midiOut.open(connection.outPortIndex())) {
        return {};
    }
    HxDeviceDetails details;
    details.fill(connection.midiIdentity().reply(), connection.deviceName());
    // bootControl works through pointers to the two ports and the details, so all three are
    // declared before it and outlive it.
    HxBootControl bootControl(&midiIn, &midiOut, &details);
    bootControl.setTimings(timings);
    const HxMidiData product = HxBootCodeRecovery::productIdentityReply(
        bootControl, connection.midiIdentity(), HxDeviceUpdaterMgr::knownMemberCodes());
    midiIn.close();
    midiOut.close();
    return product;
}

} // namespace

HxFirmwareFlow::HxFirmwareFlow(HxFirmwareFlowHost& host, QWidget* window)
    : m_host(host), m_window(window), m_quit(&QCoreApplication::quit)
{}

// Fills the chooser from the scan, shows it if needed and turns its answer into one of three ways
// on: quit, scan again, or false, after which the caller opens the ports.
bool HxFirmwareFlow::chooserTakesScan(const HxDeviceConnectionList_t& conList)
{
    // Read before the chooser is filled and shown: what counts later is a key held when the scan
    // result came in, not one held when the chooser closes.
    const bool modifierAtResult = QGuiApplication::queryKeyboardModifiers() & scanModifiers;
    auto* chooser = new HxDeviceUpdaterMgr(m_window, m_window);
    m_updater = chooser;
    fillFirmwareChooser(conList);

    int result = openPortsResult;
    // updatesRequired depends on the pedals just filled in. When neither condition holds, result
    // stays at openPortsResult and the function ends with false.
    if (chooser->updatesRequired() || shiftHeld()) {
        m_host.closeSplash();
        // The listed pedals stay reachable while the chooser is up.
        m_host.deviceMgr()->openPorts();
        result = chooser->exec();
    }
    // fillFirmwareChooser registered the chooser as a receiver for each listed pedal. The
    // receivers are cleared before it is deleted, also when it was never shown.
    m_host.deviceMgr()->removeAllDataInRecivers();
    bool updated = false;
    if (result == HxDeviceUpdaterMgr::Update) {
        // The result code is not looked at: the update closes the editors and ports before it
        // tries anything, so a rescan has to follow a failed update as well.
        updateDeviceFirmware(chooser->currentDevice(), false, chooser->currentFirmwarePath(),
                             false);
        updated = true;
    } else if (result == HxDeviceUpdaterMgr::Closed) {
        // With Ctrl held at the scan result, closing the chooser gives 5 and the ports open; with
        // no key held it counts as Quit.
        result = modifierAtResult ? openPortsResult : int(HxDeviceUpdaterMgr::Quit);
    }
    // Deleted only after the update has used its device and path. m_updater is a QPointer, so
    // chooser() turns null by itself once the object is gone.
    chooser->deleteLater();

    if (result == HxDeviceUpdaterMgr::Quit) {
        // Out through the window's own close: the collections (with what the
        // editors closed for this scan handed them), the settings, the ports.
        QTimer::singleShot(0, this, [this] {
            // close() returns false when the window refuses to close; the program then keeps
            // running and the quit handler is not called.
            if (m_window->close()) {
                m_quit();
            }
        });
        return true;
    }
    if (result == HxDeviceUpdaterMgr::Refresh || updated) {
        m_host.hud()->showMessageIfEnabled(tr("Looking for Velmari Devices"), 800, 400);
        // The scan starts from the event loop, after this call has returned true and so kept the
        // caller from opening the ports first.
        QTimer::singleShot(10, this, [this] { m_host.detectDevices(); });
        return true;
    }
    return false;
}

// Lists the pedals group by group and registers the chooser for the data of each by connection id.
// The held-back set is rebuilt here, so heldBack() answers for the latest scan only, and only
// pedals needing an update enter it.
void HxFirmwareFlow::fillFirmwareChooser(const HxDeviceConnectionList_t& conList)
{
    const HxFirmwareSorting sorting = HxFirmwareGate::sort(conList);
    m_firmwareHeldBack.clear();
    // The server is asked only about pedals that need an update.
    HxSoftwareUpdate softwareUpdate;
    softwareUpdate.testMode = m_host.isTestMode();
    bool indexLoaded = false;
    if (!sorting.needsUpdate.isEmpty()) {
        const QString store = HxDataFolders::current().updates;
        const QString appName =
            QCoreApplication::applicationName().replace(QLatin1Char(' '), QLatin1Char('_'));
        // One index serves all pedals of this scan. Spaces in the application name become
        // underscores, so "My App" gives "upd_My_App.bin", appended to the folder path without a
        // separator. A failed load is only logged: the pedals are still listed, just without a
        // server lookup.
        indexLoaded = softwareUpdate.loadIndex(store, store + QStringLiteral("upd_") + appName +
                                                          QStringLiteral(".bin"));
        if (!indexLoaded) {
            qCDebug(hxlib_dbg).noquote() << softwareUpdate.errorText();
        }
    }
    for (const HxDeviceConnection& con : sorting.needsUpdate) {
        m_updater->addUpdateDevice(con);
        m_host.deviceMgr()->addDataReciver(con.id(), m_updater);
        m_firmwareHeldBack.insert(con.id());
        // A pedal in its boot code is listed, and looked up, as the product it reports.
        HxDeviceConnection product = con;
        if (HxBootCodeRecovery::runsBootCode(con.midiIdentity())) {
            // This opens and closes the pedal's ports on its own, before chooserTakesScan has the
            // device manager open them. Without a reply, product stays the scanned connection.
            const HxMidiData reply = bootCodeProduct(con, m_bootTimings);
            if (!reply.isEmpty()) {
                m_updater->setBootCodeProduct(con, HxMidiIdentity(reply));
                // A fresh connection that carries only the reported identity. It serves the lookup
                // below, while the chooser's entry and the receiver stay tied to con.
                product = HxDeviceConnection();
                product.setIdentityFromReply(reply);
            }
        }
        if (indexLoaded) {
            checkServerForNewFirmware(product, softwareUpdate);
        }
    }
    for (const HxDeviceConnection& con : sorting.sharedBus) {
        m_updater->addSharedBusDevice(con);
        m_host.deviceMgr()->addDataReciver(con.id(), m_updater);
    }
    for (const HxDeviceConnection& con : sorting.valid) {
        m_updater->addValidDevice(con);
        m_host.deviceMgr()->addDataReciver(con.id(), m_updater);
    }
}

// Leaves the chooser unchanged when the server has nothing usable for this product; the failure is
// only logged.
void HxFirmwareFlow::checkServerForNewFirmware(const HxDeviceConnection& connection,
                                               HxSoftwareUpdate& softwareUpdate)
{
    HxDeviceUpdateInfo info;
    if (!softwareUpdate.fetchDeviceUpdate(connection.midiIdentity(), info)) {
        qCDebug(hxlib_dbg).noquote() << softwareUpdate.errorText();
        return;
    }
    // Not above the requirement: the update goes the usual way instead.
    if (info.version.number > HxDeviceUpdaterMgr::requiredFwVersion(connection)) {
        m_updater->setUpdateInfo(HxDeviceUpdaterMgr::productKey(connection), info);
    }
}

int HxFirmwareFlow::updateFirmwareFromFile(const QString& path, HxMdiEditor* editor)
{
    // Worked out before the active editor is filled in below, so a call without an editor leaves
    // it false.
    const bool skipTestOffer = editor && !path.isEmpty() && QFileInfo::exists(path);
    if (!editor) {
        editor = m_host.activeDeviceEditor();
    }
    if (!editor) {
        return HxUpdateOutcome::NotStarted;
    }
    return updateAndRescan(editor->connection(), skipTestOffer, path);
}

int HxFirmwareFlow::updateAndRescan(const HxDeviceConnection& connection, bool skipTestOffer,
                                    const QString& path)
{
    // Any answer but Discard ends here, with the editors and ports still as they were.
    if (m_host.askUnsavedChanges() != QMessageBox::Discard) {
        return HxUpdateOutcome::NotStarted;
    }
    m_host.firmwareUpdateStarted();
    const int result = updateDeviceFirmware(connection, skipTestOffer, path, false);
    // Runs whatever the result, because the update has closed every editor and port by then. The
    // menu update comes last, as it ends the wait that firmwareUpdateStarted began.
    rescanAfterUpdate();
    m_host.updateMenus();
    return result;
}

void HxFirmwareFlow::rescanAfterUpdate()
{
    if (!m_host.deviceMgr()) {
        return;
    }
    m_host.hud()->showMessage(tr("Looking for \nVelmari MIDI \nDevices"), 1300, 400);
    m_host.scanAgain();
}

// The update opens the pedal's ports itself, so the device manager has to let go of them first.
// Ports and receivers go before the editors, so that no pedal data is handed out while those
// close.
void HxFirmwareFlow::releasePedalsForUpdate()
{
    if (HxDeviceMgr* mgr = m_host.deviceMgr()) {
        mgr->closePorts();
        mgr->removeAllDataInRecivers();
    }
    m_host.closeAllDevices();
    // Work queued for the ports just closed finishes before they open again.
    for (int i = 0; i < 500; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

void HxFirmwareFlow::makeUpdateDeviceDetails(HxDeviceDetails& out, const HxMidiIdentity& identity,
                                             const QString& deviceName)
{
    out.fill(identity.reply(), deviceName);
}

// The message ends at a second comma: "A,b,c" shows the title "A" and the message "b". Neither
// part may therefore contain a comma.
bool HxFirmwareFlow::askYesNo(const QString& text)
{
    const QString title = text.section(QLatin1Char(','), 0, 0);
    const QString message = text.section(QLatin1Char(','), 1, 1);
    return QMessageBox::question(m_window, title, message, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

QString HxFirmwareFlow::offerTestFirmware(const QString& deviceName, const QString& versionText)
{
    // The folder is checked first, so a user without one is never asked. Each empty return sends
    // updateDeviceFirmware on to chooseFirmwareSource.
    if (!QFileInfo(HxTestFirmware::folder()).isDir() ||
        !askYesNo(QStringLiteral("Testing?,Would you like test firmware?"))) {
        return {};
    }
    const QString found = HxTestFirmware::find(HxTestFirmware::folder(), deviceName);
    if (found.isEmpty()) {
        return {};
    }
    QMessageBox box;
    // completeBaseName cuts only the last suffix, so "pedal.1.2.syx" shows as "pedal.1.2". Both
    // values go in with one arg call, which keeps a "%2" in the file name from being replaced.
    box.setText(QStringLiteral("Test Firmware %1 was found.\nYour current version is %2.")
                    .arg(QFileInfo(found).completeBaseName(), versionText));
    box.setInformativeText(QStringLiteral("Do you want to update your ") + deviceName +
                           QStringLiteral("?"));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? found : QString();
}

// Three outcomes: true with an empty path means the update server, true with a path means that
// file, and false means the user backed out.
bool HxFirmwareFlow::chooseFirmwareSource(const QString& deviceName, QString& path)
{
    // Kavri carries no firmware: the image comes from the update server or a file.
    QMessageBox box(m_window);
    box.setWindowTitle(QStringLiteral("Firmware Update"));
    box.setIcon(QMessageBox::Question);
    box.setText(
        QStringLiteral("Where should the new firmware for the %1 come from?").arg(deviceName));
    QPushButton* server =
        box.addButton(QStringLiteral("Check Update Server"), QMessageBox::AcceptRole);
    QPushButton* file = box.addButton(QStringLiteral("Choose File..."), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(server);
    box.exec();
    if (box.clickedButton() == server) {
        path.clear();
        return true;
    }
    if (box.clickedButton() != file) {
        return false;
    }
    // A cancelled file dialog gives an empty path. It must return false, or the caller would take
    // it for the choice of the server.
    path = QFileDialog::getOpenFileName(m_window, QStringLiteral("Choose Firmware"), QString(),
                                        QStringLiteral("Firmware (*.syx)"));
    return !path.isEmpty();
}

// Releases all pedals, opens this one's ports, finds out the product if only boot code runs,
// settles on an image and runs the installer. Editors and ports are closed on every way out, so
// the rescan is left to the callers.
int HxFirmwareFlow::updateDeviceFirmware(const HxDeviceConnection& connection, bool skipTestOffer,
                                         const QString& firmwarePath, bool quiet)
{
    const QString deviceName = connection.deviceName();
    const HxMidiIdentity identity = connection.midiIdentity();
    const QString versionText = QString::number(identity.versionNumber());
    releasePedalsForUpdate();

    HxMidiIn midiIn;
    HxMidiOut midiOut;
    // By the scanned names: the lists may have changed since the scan.
    if (!midiIn.init() || !midiIn.openByName(connection.inPortName())) {
        qCWarning(hxlib_errors) << "Failed to open midiIn for update: " << connection.inPortName();
        return HxUpdateOutcome::MidiInFailed;
    }
    if (!midiOut.init() || !midiOut.openByName(connection.outPortName())) {
        qCWarning(hxlib_errors) << "Failed to open midiOut for update: "
                                << connection.outPortName();
        return HxUpdateOutcome::MidiOutFailed;
    }
    qCDebug(hxlib_dbg).noquote() << "User clicked Update, VersionString =  " + versionText;

    HxDeviceDetails details;
    makeUpdateDeviceDetails(details, identity, deviceName);
    HxBootControl bootControl(&midiIn, &midiOut, &details);
    bootControl.setTimings(m_bootTimings);
    QString productName = deviceName;
    // This comes before the image is chosen, because the test firmware search, the dialogs and the
    // installer all use the product found here.
    if (HxBootCodeRecovery::runsBootCode(identity)) {
        qCDebug(hxlib_dbg).noquote() << "The device is running boot code, version = " + versionText;
        // The boot code names no product; its device check does, and the
        // image is then checked against that product.
        const HxMidiData product = HxBootCodeRecovery::productIdentityReply(
            bootControl, identity, HxDeviceUpdaterMgr::knownMemberCodes());
        if (product.isEmpty()) {
            QMessageBox box(QMessageBox::Information,
                            QStringLiteral("Unable to Complete the Software Update"),
                            QLatin1String(kNoProductText), QMessageBox::Ok, m_window);
            box.exec();
            return HxUpdateOutcome::NotStarted;
        }
        productName = HxMidiIdentity(product).productName();
        // Refills the same object that bootControl and later the installer get by address, in
        // place of the boot code's own identity.
        makeUpdateDeviceDetails(details, HxMidiIdentity(product), productName);
    }

    QString path = firmwarePath;
    // A path starting with a colon is a Qt resource and is used as it stands. Only an empty path
    // leads to the test firmware offer, and if it is still empty after that, to the question of
    // the source.
    if (path.startsWith(QLatin1Char(':'))) {
        qCDebug(hxlib_dbg).noquote() << "res file update: " + path;
    } else if (path.isEmpty() && !skipTestOffer) {
        path = offerTestFirmware(productName, versionText);
    }
    if (path.isEmpty() && !chooseFirmwareSource(productName, path)) {
        return HxUpdateOutcome::NotStarted;
    }

    HxUpdateDialogMgr manager(HxDataFolders::current().updates, &bootControl, &details, m_window);
    manager.setTestMode(m_host.isTestMode());
    manager.setPacketTimeout(m_packetTimeoutMs);
    // An empty path at this point can only mean that the user picked the update server.
    const int code = path.isEmpty() ? manager.checkAndInstall() : manager.installFromFile(path);
    const HxUpdateOutcome outcome =
        HxUpdateOutcome::fromInstallerCode(code, manager.errorText(), manager.leftInBootCode());
    // quiet suppresses just the box; the caller gets the same result code either way.
    if (outcome.showBox && !quiet) {
        outcome.makeBox(m_window)->exec();
    }
    midiIn.close();
    midiOut.close();
    return outcome.result;
}

bool HxFirmwareFlow::confirmDroppedFirmware(const HxMidiData& fw,
                                            const HxDeviceConnection& connection)
{
    HxFirmwareImage image;
    // Parsed against this pedal's identity before the question, so an unsuitable image is turned
    // down while the editors and connections are still up.
    if (!image.parse(fw.bytes(), QStringLiteral("The dropped firmware"),
                     connection.midiIdentity())) {
        QMessageBox::warning(m_window, QStringLiteral("Firmware Update Error"), image.errorText());
        return false;
    }
    const QString question =
        QStringLiteral("Install the dropped firmware image (%1 packets) on the %2 at MIDI IN "
                       "\"%3\" and MIDI OUT \"%4\"?<br><br>Its editor and the connection to "
                       "every device close while the firmware is written.")
            .arg(image.packets().size())
            .arg(connection.deviceName().toHtmlEscaped(), connection.inPortName().toHtmlEscaped(),
                 connection.outPortName().toHtmlEscaped());
    // No is the default button, so pressing Enter on an accidental drop installs nothing.
    return QMessageBox::question(m_window, QStringLiteral("Install Firmware?"), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

int HxFirmwareFlow::installDroppedFirmware(const HxMidiData& fw,
                                           const HxDeviceConnection& connection)
{
    if (!confirmDroppedFirmware(fw, connection)) {
        return HxUpdateOutcome::NotStarted;
    }
    QTemporaryFile file;
    // A short write ends here, before any editor or port is closed, so a truncated image never
    // reaches the installer.
    if (!file.open() || file.write(fw.bytes()) != fw.size()) {
        return HxUpdateOutcome::NotStarted;
    }
    // Closing flushes the bytes but keeps the file on disk. It is removed when the local object
    // goes out of scope, after updateAndRescan has read it by name.
    file.close();
    return updateAndRescan(connection, true, file.fileName());
}
