#pragma once

#include "midilib/HxMidiData.h"
#include "rvk/fwupdate/HxDeviceDetails.h"
#include "rvk/fwupdate/HxDeviceUpdateInfo.h"

#include <QString>

class HxBootControl;
class HxFirmwareImage;
class IoProgressDialog;
class QWidget;

/// Drives the firmware update of one pedal under a progress dialog: reads
/// the image from a file, a resource or a URL, checks it whole for the pedal
/// and only then installs it through the boot control. Lives for one update,
/// on the GUI thread. Owns neither the boot control nor the parent.
class HxUpdateDialogMgr
{
public:
    /// storePath is the updates store folder, ending in "/".
    HxUpdateDialogMgr(const QString& storePath, HxBootControl* bootControl,
                      const HxDeviceDetails* details, QWidget* parent);

    /// Appends the messages of a .syx file to list, without those that
    /// contain one of skip (when given); false, with errorText(), when the
    /// file cannot be read or the list stays empty.
    bool readSysexFile(const QString& path, HxMidiDataList_t& list,
                       const HxMidiDataList_t* skip = nullptr);

    /// Installs the image file (or resource) at path; the failure is in errorText().
    bool installFirmware(const QString& path);
    /// 0 installed, 3 failed. An http or https URL is downloaded first,
    /// anything else is read as a file or resource path.
    int installFromFile(const QString& pathOrUrl);
    QString errorText() const { return m_errorText; }
    /// Whether the last installation stopped with the pedal waiting in its
    /// boot code for another try.
    bool leftInBootCode() const { return m_leftInBootCode; }

    /// The acknowledgement time limit for each packet (2000 ms); tests shorten it.
    void setPacketTimeout(int ms) { m_packetTimeoutMs = ms; }
    /// The longest silence of a download's server (30 s); tests shorten it.
    void setDownloadTimeout(int ms) { m_downloadTimeoutMs = ms; }
    /// The shell's test mode, handed to the update check.
    void setTestMode(bool testMode) { m_testMode = testMode; }

    static bool isDownloadUrl(const QString& pathOrUrl);
    const QString& storePath() const { return m_storePath; }
    /// The local copy of the update server's redirect file in the store.
    const QString& redirectPath() const { return m_redirectPath; }

    /// Asks the update server for a newer package for the pedal, shows what
    /// it offers and, when the user agrees, installs it: 0 installed, 1 no
    /// newer package or the user went back, 3 the check or the installation
    /// failed, 2 the user cancelled the check or the firmware writing, 5 the
    /// firmware went in but the preset programming was cancelled, 6 the
    /// firmware went in but a preset file could not be read.
    /// The reason is in errorText().
    int checkAndInstall();
    /// Installs the firmware of updateInfo() and, with reinit, sends its
    /// preset files to the boot code.
    bool install(bool reinit);
    /// What the last check found on the server.
    const HxDeviceUpdateInfo& updateInfo() const { return m_updateInfo; }

private:
    bool programPresets(IoProgressDialog* progress);
    int checkCancelled();
    bool readAndInstall(const QString& pathOrUrl, IoProgressDialog* progress);
    bool download(const QString& url, IoProgressDialog* progress, HxFirmwareImage& image);
    bool install(const HxFirmwareImage& image, IoProgressDialog* progress);

    QString m_storePath;
    QString m_redirectPath;
    HxBootControl* m_bootControl;
    const HxDeviceDetails m_details;
    QWidget* m_parent;
    QString m_errorText;
    bool m_leftInBootCode = false;
    int m_packetTimeoutMs = 2000;
    int m_downloadTimeoutMs = 30000;
    bool m_testMode = false;
    HxDeviceUpdateInfo m_updateInfo;
    // Outcome of the last installation step: 3 failed, 7 preparing, 5 and 6 presets.
    int m_state = 3;
    // The dialog of the running check, for install(); none outside a check.
    IoProgressDialog* m_progress = nullptr;
};
