#pragma once

#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"
#include "rvk/fwupdate/HxBootControl.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class HUD;
class HxDeviceDetails;
class HxDeviceMgr;
class HxDeviceUpdaterMgr;
class HxMdiEditor;
class HxMidiIdentity;
class HxSoftwareUpdate;
class QWidget;

/// What the firmware flow needs of the window it runs in.
class HxFirmwareFlowHost
{
public:
    virtual ~HxFirmwareFlowHost() = default;
    virtual HxDeviceMgr* deviceMgr() const = 0;
    virtual HUD* hud() const = 0;
    virtual bool isTestMode() const = 0;
    /// The pedal the Device commands act on; null when none.
    virtual HxMdiEditor* activeDeviceEditor() const = 0;
    /// QMessageBox::Discard when an update may close the editors.
    virtual int askUnsavedChanges() = 0;
    virtual void closeAllDevices() = 0;
    /// The chooser is about to show: the splash makes way for it.
    virtual void closeSplash() = 0;
    /// An update of one pedal runs: its command waits until the menus are next updated.
    virtual void firmwareUpdateStarted() = 0;
    /// Closes the ports and scans again, editors closed first.
    virtual void detectDevices() = 0;
    /// A new scan on the open device manager.
    virtual void scanAgain() = 0;
    virtual void updateMenus() = 0;
};

/// The main window's road to a firmware update of one pedal: the firmware
/// chooser after a scan, the update from the Device menu or from an image
/// dropped on an editor, and the rescan after it.
class HxFirmwareFlow : public QObject
{
    Q_OBJECT

public:
    /// Dialogs open on \a window, which the chooser's "Quit Kavri" closes.
    HxFirmwareFlow(HxFirmwareFlowHost& host, QWidget* window);

    /// Runs the firmware chooser when the scan asks for it; true when the
    /// chooser's answer replaces opening the ports (an update, a rescan, quit).
    bool chooserTakesScan(const HxDeviceConnectionList_t& conList);
    /// The firmware chooser of the running scan result; null outside it.
    HxDeviceUpdaterMgr* chooser() const { return m_updater; }
    /// Whether the last scan found this pedal below its minimum firmware, so
    /// that it gets no editor.
    bool heldBack(quint32 conId) const { return m_firmwareHeldBack.contains(conId); }
    /// Stores a newer package of the update server for a pedal below its
    /// minimum in the firmware chooser.
    void checkServerForNewFirmware(const HxDeviceConnection& connection,
                                   HxSoftwareUpdate& softwareUpdate);

    /// One firmware update of the pedal on its own ports, from firmwarePath
    /// (a file, a URL, or empty: test firmware when offered, then the update
    /// server or a file the user picks). Returns an HxUpdateOutcome result
    /// code; the outcome box is shown unless quiet.
    int updateDeviceFirmware(const HxDeviceConnection& connection, bool skipTestOffer,
                             const QString& firmwarePath, bool quiet);
    /// The pedal of editor (the active one when null) updated from path, then
    /// a rescan; NotStarted when nothing was tried.
    int updateFirmwareFromFile(const QString& path, HxMdiEditor* editor);
    /// Installs a dropped firmware image once the user has agreed, then scans again.
    int installDroppedFirmware(const HxMidiData& fw, const HxDeviceConnection& connection);
    /// text is "title,message".
    bool askYesNo(const QString& text);
    static void makeUpdateDeviceDetails(HxDeviceDetails& out, const HxMidiIdentity& identity,
                                        const QString& deviceName);

    /// What the chooser's "Quit Kavri" does once the window has closed.
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }
    void setBootTimings(const HxBootTimings& timings) { m_bootTimings = timings; }
    void setPacketTimeout(int ms) { m_packetTimeoutMs = ms; }

private:
    void fillFirmwareChooser(const HxDeviceConnectionList_t& conList);
    /// Takes every pedal off the device connection so one can be updated on its own ports.
    void releasePedalsForUpdate();
    /// Asks about unsaved changes, updates the pedal and scans again; the result code.
    int updateAndRescan(const HxDeviceConnection& connection, bool skipTestOffer,
                        const QString& path);
    void rescanAfterUpdate();
    QString offerTestFirmware(const QString& deviceName, const QString& versionText);
    bool chooseFirmwareSource(const QString& deviceName, QString& path);
    bool confirmDroppedFirmware(const HxMidiData& fw, const HxDeviceConnection& connection);

    HxFirmwareFlowHost& m_host;
    QWidget* m_window;
    HxBootTimings m_bootTimings;
    int m_packetTimeoutMs = 2000;
    QSet<quint32> m_firmwareHeldBack;
    QPointer<HxDeviceUpdaterMgr> m_updater;
    std::function<void()> m_quit;
};
