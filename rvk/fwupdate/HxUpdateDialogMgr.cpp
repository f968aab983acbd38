/*
 * Runs a pedal's firmware update from the server check to the last preset message, with an
 * IoProgressDialog showing the stages. checkAndInstall() loads the index, fetches the package
 * details, asks the user and calls install(bool), which goes through readAndInstall() and, on
 * request, programPresets(). installFirmware() and installFromFile() enter at readAndInstall() and
 * skip the check. An image must be accepted for the pedal's identity before install(image) hands
 * it to the installer. Failures travel as a bool plus m_errorText, while m_state holds the number
 * checkAndInstall() returns when its installation fails.
 */
#include "rvk/fwupdate/HxUpdateDialogMgr.h"

#include "cmn/qt/qcmn/IoProgressDialog.h"
#include "midilib/HxLogCategories.h"
#include "rvk/fwupdate/HxBootControl.h"
#include "rvk/fwupdate/HxFileDownloader.h"
#include "rvk/fwupdate/HxFirmwareImage.h"
#include "rvk/fwupdate/HxFirmwareInstaller.h"
#include "rvk/fwupdate/HxSoftwareUpdate.h"
#include "rvk/fwupdate/HxSysexReader.h"
#include "rvk/fwupdate/HxUpdateAvailableDialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <memory>

namespace {

// Repaints the dialog; the user's input waits, so nothing can interrupt the pedal.
void letPaintingRun()
{
    // Input events stay queued rather than being dropped: a click made meanwhile is delivered by
    // the next event processing that allows input, such as the one in programPresets().
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Names the dialog of the running check for as long as the check runs.
class ProgressInUse
{
public:
    // The slot is a reference to the manager's own pointer, so install(bool) finds the dialog
    // without having it passed along.
    ProgressInUse(IoProgressDialog*& slot, IoProgressDialog* dialog) : m_slot(slot)
    {
        m_slot = dialog;
    }
    // Runs on every return path of checkAndInstall(), so m_progress cannot keep pointing to a
    // dialog that is gone. A later install(bool) then sees null and makes its own.
    ~ProgressInUse() { m_slot = nullptr; }
    // A copy would empty the slot when it died, while the check was still running.
    ProgressInUse(const ProgressInUse&) = delete;
    ProgressInUse& operator=(const ProgressInUse&) = delete;

private:
    IoProgressDialog*& m_slot;
};

// The reason under a heading of the error box.
QString reasonParagraph(const QString& reason)
{
    const QString text = reason.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    // Escaping comes before the line breaks go in; the other way round the break tags would be
    // escaped too and appear as text.
    return QStringLiteral("<p>") + text.toHtmlEscaped().replace(QLatin1Char('\n'), "<br>") +
           QStringLiteral("</p>");
}

} // namespace

// details is dereferenced at once and must not be null. The details are copied, but the boot
// control and the parent are kept as plain pointers and must stay valid while updates run.
HxUpdateDialogMgr::HxUpdateDialogMgr(const QString& storePath, HxBootControl* bootControl,
                                     const HxDeviceDetails* details, QWidget* parent)
    : m_storePath(storePath), m_bootControl(bootControl), m_details(*details), m_parent(parent)
{
    QString application = QCoreApplication::applicationName();
    // Folder and file name are joined without a separator: "/store/" and an application called "My
    // App" give "/store/upd_My_App.bin".
    m_redirectPath = storePath + QStringLiteral("upd_") +
                     application.replace(QLatin1Char(' '), QLatin1Char('_')) +
                     QStringLiteral(".bin");
    qCDebug(hxlib_dbg).noquote()
        << QStringLiteral("UPDATE DETAILS: %1").arg(m_details.identity.memberCode(), 0, 16);
}

bool HxUpdateDialogMgr::isDownloadUrl(const QString& pathOrUrl)
{
    // A Windows path such as C:/fw.bin parses with the scheme "c", and a resource path has no
    // scheme, so both count as files.
    const QString scheme = QUrl(pathOrUrl).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool HxUpdateDialogMgr::readSysexFile(const QString& path, HxMidiDataList_t& list,
                                      const HxMidiDataList_t* skip)
{
    m_errorText.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorText = QStringLiteral("Unable to open the file: ") + path;
        return false;
    }
    // The messages are appended and the test below looks at the whole list, so a list that already
    // holds messages passes even if this file adds none. Pass an empty list to learn about one
    // file, as programPresets() does.
    list += HxSysexReader::read(file.readAll(), skip ? *skip : HxMidiDataList_t()).messages;
    if (list.isEmpty()) {
        m_errorText = path + QStringLiteral(" did not contain any MIDI data\n");
        return false;
    }
    return true;
}

bool HxUpdateDialogMgr::installFirmware(const QString& path)
{
    IoProgressDialog progress(m_parent);
    return readAndInstall(path, &progress);
}

// Every failure gives 3, a cancelled download included; only errorText() tells them apart.
int HxUpdateDialogMgr::installFromFile(const QString& pathOrUrl)
{
    IoProgressDialog progress(m_parent);
    const bool ok = readAndInstall(pathOrUrl, &progress);
    progress.hide();
    if (ok) {
        qCDebug(hxlib_dbg) << "Update success";
        return 0;
    }
    qCDebug(hxlib_dbg).noquote() << "Updated failed: " + m_errorText;
    return 3;
}

bool HxUpdateDialogMgr::readAndInstall(const QString& pathOrUrl, IoProgressDialog* progress)
{
    // Both results of an earlier try are dropped first, since a failure before the installer runs
    // would otherwise report the old boot code state.
    m_errorText.clear();
    m_leftInBootCode = false;
    progress->setFormat(QStringLiteral("%p%"));
    progress->reset();
    progress->setModal(true);
    progress->show();
    progress->setMessage(QStringLiteral("Reading firmware file"));
    letPaintingRun();

    HxFirmwareImage image;
    // Both branches give the pedal's identity to the image, and a failure in either returns before
    // the boot control is used.
    if (isDownloadUrl(pathOrUrl)) {
        if (!download(pathOrUrl, progress, image)) {
            return false;
        }
    } else if (!image.load(pathOrUrl, m_details.identity)) {
        m_errorText = image.errorText();
        return false;
    }
    return install(image, progress);
}

bool HxUpdateDialogMgr::download(const QString& url, IoProgressDialog* progress,
                                 HxFirmwareImage& image)
{
    // Until the image has been checked the pedal is untouched, so Cancel may end the download.
    HxDownloadLimits limits = HxDownloadLimits::fromSettings();
    // The manager's own timeout and the image size limit replace whatever the settings gave for
    // these two.
    limits.idleTimeoutMs = m_downloadTimeoutMs;
    limits.maxBytes = HxFirmwareImage::maxFileSize;
    limits.cancelRequested = [progress] { return progress->cancled(); };
    const HxFileDownloader downloader{QUrl(url), limits};
    // Tested before the downloader's error, so that a cancelled download is reported as cancelled
    // and not as a network failure. A cancel that arrives just as the data is complete still
    // counts.
    if (progress->cancled()) {
        m_errorText = QStringLiteral("Firmware update was cancled");
        qCDebug(hxlib_dbg).noquote() << m_errorText;
        return false;
    }
    if (downloader.hasError()) {
        m_errorText = QStringLiteral("Failed downloading %1 Error: %2")
                          .arg(url, downloader.errorString().isEmpty()
                                        ? QStringLiteral("unknown network error")
                                        : downloader.errorString());
        return false;
    }
    if (!image.parse(downloader.downloadedData(), url, m_details.identity)) {
        m_errorText = image.errorText();
        return false;
    }
    return true;
}

bool HxUpdateDialogMgr::install(const HxFirmwareImage& image, IoProgressDialog* progress)
{
    HxFirmwareInstaller installer(m_bootControl, m_details);
    installer.setPacketTimeout(m_packetTimeoutMs);
    // The lambdas hold the bare dialog pointer. That holds up because the installer, and its
    // connections with it, ends with this method while the caller's dialog lives on.
    QObject::connect(&installer, &HxFirmwareInstaller::stepStarted,
                     [progress](const QString& message, int packets) {
                         progress->reset();
                         // From the first step on the pedal is being written, so cancelling is
                         // turned off again at each step after the reset.
                         progress->setNoCancel(true);
                         progress->setMessage(message);
                         // A step without a packet count leaves the bar's maximum as the reset
                         // left it.
                         if (packets > 0) {
                             progress->setMax(packets);
                         }
                         letPaintingRun();
                     });
    QObject::connect(&installer, &HxFirmwareInstaller::packetWritten, [progress] {
        progress->inc();
        letPaintingRun();
    });
    QObject::connect(&installer, &HxFirmwareInstaller::ioHealthChanged,
                     [progress](int health) { progress->setIoHealth(health); });
    const bool ok = installer.install(image);
    // Copied on success and failure alike, because the installer is gone once this method returns.
    m_leftInBootCode = installer.leftInBootCode();
    if (!ok) {
        m_errorText = installer.errorText();
    }
    return ok;
}

int HxUpdateDialogMgr::checkAndInstall()
{
    const QString version = m_details.identity.versionText();
    HxSoftwareUpdate update;
    update.testMode = m_testMode;
    update.downloadLimits.idleTimeoutMs = m_downloadTimeoutMs;
    IoProgressDialog progress(m_parent);
    update.downloadLimits.cancelRequested = [&progress] { return progress.cancled(); };
    // Declared after the dialog and so destroyed before it: m_progress is emptied while the dialog
    // still exists.
    const ProgressInUse inUse(m_progress, &progress);
    progress.setFormat(QStringLiteral("%p%"));
    progress.reset();
    progress.setModal(true);
    progress.setMessage(QStringLiteral("Checking for updates..."));
    progress.show();
    letPaintingRun();

    if (!update.loadIndex(m_storePath, m_redirectPath)) {
        progress.hide();
        // A cancel also makes the load fail, so the dialog decides between code 2 and code 3.
        if (progress.cancled()) {
            return checkCancelled();
        }
        m_errorText = QStringLiteral("<h2>Error Obtaining Update Information</h2>") +
                      reasonParagraph(update.errorText());
        qCDebug(hxlib_dbg).noquote() << update.errorText();
        qCDebug(hxlib_dbg).noquote() << "Current Version: " + version;
        return 3;
    }
    HxUpdateAvailableDialog available(m_parent);
    available.setInstalledVersion(version);
    progress.reset();
    progress.setModal(true);
    progress.setMessage(QStringLiteral("Downloading update data..."));
    progress.show();
    letPaintingRun();

    // Forgets the package of an earlier check, which updateInfo() would otherwise still report if
    // this fetch fails.
    m_updateInfo = HxDeviceUpdateInfo();
    if (!update.fetchDeviceUpdate(m_details.identity, m_updateInfo)) {
        progress.hide();
        if (progress.cancled()) {
            return checkCancelled();
        }
        // Always say what failed: the box would otherwise show an empty or stale text.
        m_errorText = QStringLiteral("<h2>Error Obtaining Update Information</h2>") +
                      reasonParagraph(update.errorText());
        qCDebug(hxlib_dbg).noquote() << update.errorText();
        return 3;
    }
    // A successful fetch with an empty path means that nothing newer exists. The dialog is then
    // shown without setLatest(), and its answer does not matter.
    if (m_updateInfo.firmwarePath.isEmpty()) {
        progress.hide();
        qCDebug(hxlib_dbg).noquote()
            << "Success, no updates are available, device has version " + version;
        available.exec();
        return 1;
    }
    qCDebug(hxlib_dbg) << "New Firmware Available";
    qCDebug(hxlib_dbg).noquote() << "Your Version : " + version;
    qCDebug(hxlib_dbg).noquote() << "Latest Version: " + m_updateInfo.version.versionText();
    available.setLatest(m_updateInfo.version.versionText(), m_details.imagePath, false);
    // Only web links are shown; a local path from server data is never opened.
    available.setReleaseNotesUrl(m_updateInfo.releaseNotesUrl);
    // Hidden but kept alive while the user decides; m_progress still points to it, so
    // install(bool) shows the same dialog again.
    progress.reset();
    progress.hide();
    letPaintingRun();

    if (available.exec() != QDialog::Accepted) {
        qCWarning(hxlib_errors) << "User cancled update";
        return 1;
    }
    qCDebug(hxlib_dbg) << "User clicked install";
    progress.setMessage(QStringLiteral("Preparing Update"));
    progress.show();
    letPaintingRun();
    m_state = 7;
    if (install(available.reinitRequested())) {
        qCDebug(hxlib_dbg) << "Update completed successfully";
        progress.hide();
        return 0;
    }
    qCWarning(hxlib_errors) << "There was a problem during the update";
    // By now install(bool) has replaced the 7: 3 means the firmware failed, 5 or 6 that it went in
    // but the presets did not all follow.
    const int result = m_state;
    progress.hide();
    m_errorText = QStringLiteral("<h2>Update Failed</h2>") + reasonParagraph(m_errorText);
    return result;
}

// Shared by both server requests of the check, so a cancel in either gives the same text and code.
int HxUpdateDialogMgr::checkCancelled()
{
    m_errorText = QStringLiteral("Firmware update was cancled");
    qCDebug(hxlib_dbg).noquote() << m_errorText;
    return 2;
}

bool HxUpdateDialogMgr::install(bool reinit)
{
    if (m_updateInfo.firmwarePath.isEmpty()) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Internal logic error: ") + QLatin1String(__FILE__);
        return false;
    }
    // Lives to the end of the method because programPresets() may still use the dialog after
    // readAndInstall() is done.
    std::unique_ptr<IoProgressDialog> own;
    IoProgressDialog* progress = m_progress;
    if (progress == nullptr) {
        own = std::make_unique<IoProgressDialog>(m_parent);
        progress = own.get();
    }
    // Covers any failure up to the end of the firmware, and also clears a 5 or 6 from an earlier
    // run, which programPresets() would take for its own result.
    m_state = 3;
    if (!readAndInstall(m_updateInfo.firmwarePath, progress)) {
        qCDebug(hxlib_dbg).noquote() << "Updated failed: " + m_errorText;
        return false;
    }
    if (!reinit) {
        return true;
    }
    return programPresets(progress);
}

bool HxUpdateDialogMgr::programPresets(IoProgressDialog* progress)
{
    progress->show();
    int counter = 0;
    // Each file read empties the error text, so the failures are kept apart.
    QStringList problems;
    // A local copy, so the loop does not depend on m_updateInfo while events are being processed.
    const QStringList files = m_updateInfo.presetFiles;
    for (const QString& path : files) {
        qCDebug(hxlib_dbg).noquote() << "Loading preset file " + path;
        progress->reset();
        progress->setMessage(QStringLiteral("Loading Preset Update #%1").arg(counter));
        letPaintingRun();
        HxMidiDataList_t messages;
        if (!readSysexFile(path, messages)) {
            qCDebug(hxlib_dbg).noquote()
                << "failed reading preset file: " + path + " - " + m_errorText;
            problems << m_errorText.trimmed();
            // One unreadable file does not stop the others, and a later good file does not clear
            // the 6. A cancel afterwards turns it into 5, with both reasons kept in problems.
            m_state = 6;
            continue;
        }
        progress->reset();
        progress->setMessage(QStringLiteral("Preset Update ") +
                             QStringLiteral(" %1 out of %2").arg(counter).arg(files.size()));
        ++counter;
        progress->setMax(messages.size());
        letPaintingRun();
        qCDebug(hxlib_dbg) << "Programming preset data";
        for (const HxMidiData& md : messages) {
            m_bootControl->sendRaw(md);
            progress->inc();
            // Unlike letPaintingRun() this lets input through, so a click can reach the dialog
            // before the test below. Messages already sent are not taken back.
            QCoreApplication::processEvents();
            if (progress->cancled()) {
                qCDebug(hxlib_dbg) << "Preset programming canceled";
                problems << QStringLiteral("Preset programming canceled");
                m_state = 5;
                break;
            }
        }
        // The break above leaves only the message loop; this one stops the remaining files.
        if (m_state == 5) {
            break;
        }
    }
    qCDebug(hxlib_dbg) << "Preset update complete";
    m_errorText = problems.join(QLatin1Char('\n'));
    // The 3 set by install(bool) counts as success here, since it means that no preset step
    // changed it. An empty file list also ends this way.
    return m_state != 5 && m_state != 6;
}
