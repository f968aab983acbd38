// The main window's road to a firmware update of one pedal.

#include "app/HxDataFolders.h"
#include "app/MdiMainWindow.h"
#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "rvk/fwupdate/HxBootCodeRecovery.h"
#include "rvk/fwupdate/HxBootControl.h"
#include "rvk/fwupdate/HxDeviceDetails.h"
#include "rvk/fwupdate/HxDeviceUpdaterMgr.h"
#include "rvk/fwupdate/HxFirmwareImage.h"
#include "rvk/fwupdate/HxTestFirmware.h"
#include "rvk/fwupdate/HxUpdateDialogMgr.h"
#include "rvk/fwupdate/HxUpdateOutcome.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryFile>

namespace {

const char* const kNoProductText =
    "<h2>Unable to complete the software update.</h2>The connected device is running its boot "
    "code (\"update/boot mode\") and did not say which device it is.<br><br>Try this:<ol>"
    "<li>Restart the device by unplugging the power.</li><li>From the menu 'Device &gt; Detect "
    "Devices', verify the device connection.</li></ol>";

} // namespace

void MdiMainWindow::makeUpdateDeviceDetails(HxDeviceDetails& out, const HxMidiIdentity& identity,
                                            const QString& deviceName)
{
    out.fill(identity.reply(), deviceName);
}

bool MdiMainWindow::askYesNo(const QString& text)
{
    const QString title = text.section(QLatin1Char(','), 0, 0);
    const QString message = text.section(QLatin1Char(','), 1, 1);
    return QMessageBox::question(this, title, message, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

QString MdiMainWindow::offerTestFirmware(const QString& deviceName, const QString& versionText)
{
    if (!QFileInfo(HxTestFirmware::folder()).isDir() ||
        !askYesNo(QStringLiteral("Testing?,Would you like test firmware?"))) {
        return {};
    }
    const QString found = HxTestFirmware::find(HxTestFirmware::folder(), deviceName);
    if (found.isEmpty()) {
        return {};
    }
    QMessageBox box;
    box.setText(QStringLiteral("Test Firmware %1 was found.\nYour current version is %2.")
                    .arg(QFileInfo(found).completeBaseName(), versionText));
    box.setInformativeText(QStringLiteral("Do you want to update your ") + deviceName +
                           QStringLiteral("?"));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? found : QString();
}

bool MdiMainWindow::chooseFirmwareSource(const QString& deviceName, QString& path)
{
    // Kavri carries no firmware: the image comes from the update server or a file.
    QMessageBox box(this);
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
    path = QFileDialog::getOpenFileName(this, QStringLiteral("Choose Firmware"), QString(),
                                        QStringLiteral("Firmware (*.syx)"));
    return !path.isEmpty();
}

int MdiMainWindow::updateDeviceFirmware(const HxDeviceConnection& connection, bool skipTestOffer,
                                        const QString& firmwarePath, bool quiet)
{
    const QString deviceName = connection.deviceName();
    const HxMidiIdentity identity = connection.midiIdentity();
    const QString versionText = QString::number(identity.versionNumber());

    HxMidiIn midiIn;
    HxMidiOut midiOut;
    if (!midiIn.init() || !midiIn.open(connection.inPortIndex())) {
        qCWarning(hxlib_errors) << "Failed to open midiIn for update: " << connection.inPortIndex();
        return HxUpdateOutcome::MidiInFailed;
    }
    if (!midiOut.init() || !midiOut.open(connection.outPortIndex())) {
        qCWarning(hxlib_errors) << "Failed to open midiOut for update: "
                                << connection.outPortIndex();
        return HxUpdateOutcome::MidiOutFailed;
    }
    qCDebug(hxlib_dbg).noquote() << "User clicked Update, VersionString =  " + versionText;

    HxDeviceDetails details;
    makeUpdateDeviceDetails(details, identity, deviceName);
    HxBootControl bootControl(&midiIn, &midiOut, &details);
    bootControl.setTimings(m_bootTimings);
    QString productName = deviceName;
    if (HxBootCodeRecovery::runsBootCode(identity)) {
        qCDebug(hxlib_dbg).noquote() << "The device is running boot code, version = " + versionText;
        // The boot code names no product; its device check does, and the
        // image is then checked against that product.
        const HxMidiData product = HxBootCodeRecovery::productIdentityReply(
            bootControl, identity, HxDeviceUpdaterMgr::knownMemberCodes());
        if (product.isEmpty()) {
            QMessageBox box(QMessageBox::Information,
                            QStringLiteral("Unable to Complete the Software Update"),
                            QLatin1String(kNoProductText), QMessageBox::Ok, this);
            box.exec();
            return HxUpdateOutcome::NotStarted;
        }
        productName = HxMidiIdentity(product).productName();
        makeUpdateDeviceDetails(details, HxMidiIdentity(product), productName);
    }

    QString path = firmwarePath;
    if (path.startsWith(QLatin1Char(':'))) {
        qCDebug(hxlib_dbg).noquote() << "res file update: " + path;
    } else if (path.isEmpty() && !skipTestOffer) {
        path = offerTestFirmware(productName, versionText);
    }
    if (path.isEmpty() && !chooseFirmwareSource(productName, path)) {
        return HxUpdateOutcome::NotStarted;
    }

    HxUpdateDialogMgr manager(HxDataFolders::current().updates, &bootControl, &details, this);
    manager.setPacketTimeout(m_packetTimeoutMs);
    const int code = path.isEmpty() ? manager.checkAndInstall() : manager.installFromFile(path);
    const HxUpdateOutcome outcome =
        HxUpdateOutcome::fromInstallerCode(code, manager.errorText(), manager.leftInBootCode());
    if (outcome.showBox && !quiet) {
        outcome.makeBox(this)->exec();
    }
    midiIn.close();
    midiOut.close();
    return outcome.result;
}

bool MdiMainWindow::confirmDroppedFirmware(const HxMidiData& fw,
                                           const HxDeviceConnection& connection)
{
    HxFirmwareImage image;
    if (!image.parse(fw.bytes(), QStringLiteral("The dropped firmware"),
                     connection.midiIdentity())) {
        QMessageBox::warning(this, QStringLiteral("Firmware Update Error"), image.errorText());
        return false;
    }
    const QString question =
        QStringLiteral("Install the dropped firmware image (%1 packets) on the %2 at MIDI IN "
                       "\"%3\" and MIDI OUT \"%4\"?<br><br>Its editor and the connection to "
                       "every device close while the firmware is written.")
            .arg(image.packets().size())
            .arg(connection.deviceName().toHtmlEscaped(), connection.inPortName().toHtmlEscaped(),
                 connection.outPortName().toHtmlEscaped());
    return QMessageBox::question(this, QStringLiteral("Install Firmware?"), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

int MdiMainWindow::installDroppedFirmware(const HxMidiData& fw,
                                          const HxDeviceConnection& connection)
{
    if (!confirmDroppedFirmware(fw, connection)) {
        return HxUpdateOutcome::NotStarted;
    }
    QTemporaryFile file;
    if (!file.open() || file.write(fw.bytes()) != fw.size()) {
        return HxUpdateOutcome::NotStarted;
    }
    file.close();
    return updateDeviceFirmware(connection, true, file.fileName(), false);
}
