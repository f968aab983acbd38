#pragma once

#include "rvk/fwupdate/HxDeviceUpdateInfo.h"
#include "rvk/fwupdate/HxFileDownloader.h"
#include "rvk/fwupdate/HxUpdateIndex.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <QUrl>

class HxMidiIdentity;
class QIODevice;

/// The client of the maker's update server: finds the package index through
/// the redirect file, and downloads a newer package for a pedal into the
/// update store. Everything the server sends is outside input: addresses must
/// be HTTPS (plain HTTP only when the server setting itself is http), names
/// from the server never leave the store, and the store changes only when a
/// file arrived whole and checked. Packages carry no signature; the firmware
/// installation checks an image in full before it is sent to a pedal.
/// Created for one check on the GUI thread; each download blocks in a local
/// event loop.
class HxSoftwareUpdate : public QObject
{
    Q_OBJECT

public:
    HxSoftwareUpdate();

    /// The server, scheme and host: "Updates/server".
    QUrl serverUrl;
    /// The staging package index used in test mode (a path, a share path
    /// beginning with two backslashes, or a URL): "Updates/stagingIndex".
    QString stagingIndexPath;
    /// The three bytes mixed into the redirect digest: "Updates/redirectDigestKey".
    QByteArray digestKey;
    /// The shell's test mode: the index comes from stagingIndexPath instead.
    bool testMode = false;
    HxDownloadLimits downloadLimits;
    /// A package may list at most this many files, of at most this many bytes
    /// together; each file also keeps to downloadLimits.maxBytes.
    int maxPackageFiles = 32;
    qint64 maxPackageBytes = 64 * 1024 * 1024;

    bool loadIndex(const QString& storePath, const QString& localRedirectPath);
    bool fetchDeviceUpdate(const HxMidiIdentity& identity, HxDeviceUpdateInfo& info);
    bool download(const QUrl& url, const QString& localPath);
    QString downloadToTemp(const QUrl& url);
    QString errorText() const { return m_errorText; }

    HxUpdateIndex& index() { return m_index; }
    const QString& updatesUrl() const { return m_updatesUrl; }
    const QString& localIndexPath() const { return m_localIndexPath; }

    /// MD5 over the lower-case hex MD5 of url followed by key.
    static QByteArray redirectDigest(const QByteArray& url, const QByteArray& key);
    /// Whether a name from the server is one plain file or folder name.
    static bool isSafeName(const QString& name);
    static bool isFirmwareFile(const QString& path);
    static bool isPresetFile(const QString& path);

    /// The redirect file's URL when bytes are a genuine redirect file.
    bool verifyRedirectFile(const QByteArray& bytes, QString& url) const;

    QString packageDir(const HxUpdateVersion& version) const;
    QString packageFilePath(const HxUpdateVersion& version, const QString& name) const;
    QString progressFilePath(const HxUpdateVersion& version) const;
    QString prevProgressFilePath(const HxUpdateVersion& version) const;

private:
    bool isAllowedUrl(const QUrl& url) const;
    bool fetch(const QUrl& url, QByteArray& bytes, QString* why);
    bool fetchTo(const QUrl& url, QIODevice* sink, qint64 maxBytes, qint64* size, QString* why);
    bool fetchRedirectFile(const QString& localRedirectPath);
    bool fetchIndex();
    bool fetchStagingIndex();
    bool openIndexBytes(const QByteArray& bytes);
    bool writeFile(const QString& path, const QByteArray& bytes);
    bool safePackage(const HxUpdateVersion& version);

    bool downloadPackage(const HxUpdateVersion& version);
    bool writeProgressFile(const HxUpdateVersion& version);
    bool backupProgressFile(const HxUpdateVersion& version, QString& path);
    bool validProgressFile(const HxUpdateVersion& version, QString& path);
    bool nextPendingFile(const HxUpdateVersion& version, QString& path);
    bool removePendingFile(const HxUpdateVersion& version, const QString& path);
    bool changeLogPath(const HxUpdateVersion& version, QString& path);
    bool packageDirExists(const HxUpdateVersion& version) const;
    bool makePackageDir(const HxUpdateVersion& version) const;

    HxUpdateIndex m_index;
    QString m_storePath;
    QString m_updatesUrl;
    QString m_localIndexPath;
    QString m_errorText;
    QTextStream m_error;
    bool m_allowBeta = true;
};
