// The main window's side of firmware updates: the flow itself belongs to
// HxFirmwareFlow.

#include "app/HxSplashScreen.h"
#include "app/MdiMainWindow.h"

#include <QAction>

// Hands firmware requests to m_firmware and carries out what an update needs from the window
// itself: closing the splash and disabling the menu action. The menu command uses the same entry
// as an update with a known file, but passes an empty path and no editor.
void MdiMainWindow::on_deviceUpdateFirmwareAction_triggered()
{
    updateFirmwareFromFile(QString(), nullptr);
}

int MdiMainWindow::updateFirmwareFromFile(const QString& path, HxMdiEditor* editor)
{
    return m_firmware->updateFirmwareFromFile(path, editor);
}

int MdiMainWindow::updateDeviceFirmware(const HxDeviceConnection& connection, bool skipTestOffer,
                                        const QString& firmwarePath, bool quiet)
{
    return m_firmware->updateDeviceFirmware(connection, skipTestOffer, firmwarePath, quiet);
}

int MdiMainWindow::installDroppedFirmware(const HxMidiData& fw,
                                          const HxDeviceConnection& connection)
{
    return m_firmware->installDroppedFirmware(fw, connection);
}

void MdiMainWindow::checkServerForNewFirmware(const HxDeviceConnection& connection,
                                              HxSoftwareUpdate& softwareUpdate)
{
    m_firmware->checkServerForNewFirmware(connection, softwareUpdate);
}

bool MdiMainWindow::askYesNo(const QString& text)
{
    return m_firmware->askYesNo(text);
}

void MdiMainWindow::makeUpdateDeviceDetails(HxDeviceDetails& out, const HxMidiIdentity& identity,
                                            const QString& deviceName)
{
    // Called on the class, so it fills out without using m_firmware.
    HxFirmwareFlow::makeUpdateDeviceDetails(out, identity, deviceName);
}

void MdiMainWindow::closeSplash()
{
    // The splash may already be gone by now, and then there is nothing to close.
    if (m_splash) {
        m_splash->close();
    }
}

void MdiMainWindow::firmwareUpdateStarted()
{
    // Keeps the menu from starting another update once one has begun.
    m_firmwareUpdateAct->setEnabled(false);
}
