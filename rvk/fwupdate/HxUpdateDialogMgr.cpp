#include "rvk/fwupdate/HxUpdateDialogMgr.h"

#include "cmn/qt/qcmn/IoProgressDialog.h"
#include "midilib/HxLogCategories.h"
#include "rvk/fwupdate/HxFileDownloader.h"
#include "rvk/fwupdate/HxFirmwareImage.h"
#include "rvk/fwupdate/HxFirmwareInstaller.h"
#include "rvk/fwupdate/HxSysexReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

namespace {

// Repaints the dialog; the user's input waits, so nothing can interrupt the pedal.
void letPaintingRun()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

HxUpdateDialogMgr::HxUpdateDialogMgr(const QString& storePath, HxBootControl* bootControl,
                                     const HxDeviceDetails* details, QWidget* parent)
    : m_storePath(storePath), m_bootControl(bootControl), m_details(*details), m_parent(parent)
{
    QString application = QCoreApplication::applicationName();
    m_redirectPath = storePath + QStringLiteral("upd_") +
                     application.replace(QLatin1Char(' '), QLatin1Char('_')) +
                     QStringLiteral(".bin");
    qCDebug(hxlib_dbg).noquote()
        << QStringLiteral("UPDATE DETAILS: %1").arg(m_details.identity.memberCode(), 0, 16);
}

bool HxUpdateDialogMgr::isDownloadUrl(const QString& pathOrUrl)
{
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
    m_errorText.clear();
    m_leftInBootCode = false;
    progress->setFormat(QStringLiteral("%p%"));
    progress->reset();
    progress->setModal(true);
    progress->show();
    progress->setMessage(QStringLiteral("Reading firmware file"));
    letPaintingRun();

    HxFirmwareImage image;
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
    HxDownloadLimits limits;
    limits.idleTimeoutMs = m_downloadTimeoutMs;
    limits.maxBytes = HxFirmwareImage::maxFileSize;
    limits.cancelRequested = [progress] { return progress->cancled(); };
    const HxFileDownloader downloader{QUrl(url), limits};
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
    QObject::connect(&installer, &HxFirmwareInstaller::stepStarted,
                     [progress](const QString& message, int packets) {
                         progress->reset();
                         progress->setNoCancel(true);
                         progress->setMessage(message);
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
    m_leftInBootCode = installer.leftInBootCode();
    if (!ok) {
        m_errorText = installer.errorText();
    }
    return ok;
}
