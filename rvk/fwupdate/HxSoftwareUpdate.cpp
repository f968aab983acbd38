/*
 * Finds the package index, downloads the package that is newer than a pedal's firmware into the
 * store folder, and sorts its files into firmware, presets and others. loadIndex has to succeed
 * first: it sets the store path and opens the index that fetchDeviceUpdate asks. That method then
 * fills the package folder, writes an ini file listing the package's files, and takes entries off
 * that list one at a time until no candidate is left. The methods share one error stream, which is
 * not cleared between calls, so errorText gathers messages over the object's life.
 */
#include "rvk/fwupdate/HxSoftwareUpdate.h"

#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiIdentity.h"
#include "rvk/fwupdate/HxFileDownloader.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <memory>
#include <vector>

namespace {
// The leading slash matters: QUrl treats an address with a host and a path without one as invalid,
// and isAllowedUrl would then refuse it.
const QString redirectFileName = QStringLiteral("/upd_rvk.bin");
// Both names are used inside a package's own folder; the second holds the list of the previous
// run.
const QString progressName = QStringLiteral("_update_progress.ini");
const QString prevProgressName = QStringLiteral("_prev_update_progress.ini");
// Firmware images are far below this; anything larger is not one of ours.
constexpr qint64 maxUpdateFileBytes = 16 * 1024 * 1024;

bool isSharePath(const QString& path)
{
    // The literal is two backslashes once its escapes are resolved, as in \\host\share\index.ini.
    return path.startsWith(QLatin1String("\\\\"));
}

QString lastComponent(const QString& path)
{
    // Either kind of slash separates, so a\b/c.ini gives c.ini. A path that ends in a slash gives
    // an empty string, which isSafeName then refuses.
    return path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
}

QString productCodeOf(const HxMidiIdentity& identity)
{
    // The family goes above the low eight bits and the member into them. Family 1 and member 2
    // give 0x0102, written as "0102"; the zero padding keeps the code at four digits for the index
    // lookup.
    const int code = (identity.familyId() << 8) | identity.memberId();
    return QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0'));
}
} // namespace

// m_errorText is declared before m_error in the class, so the string exists when the stream takes
// its address and is destroyed after it. Swapping the two declarations would break that.
HxSoftwareUpdate::HxSoftwareUpdate() : m_error(&m_errorText)
{
    const QSettings settings;
    serverUrl = QUrl(
        settings
            .value(QStringLiteral("Updates/server"), QStringLiteral("https://updates.velmari.com"))
            .toString());
    stagingIndexPath = settings.value(QStringLiteral("Updates/stagingIndex")).toString();
    digestKey = settings.value(QStringLiteral("Updates/redirectDigestKey"), QByteArray("kvr"))
                    .toByteArray();
    downloadLimits = HxDownloadLimits::fromSettings();
    // Set after the settings are read, so a stored limit cannot replace the 16,777,216 bytes
    // allowed here.
    downloadLimits.maxBytes = maxUpdateFileBytes;
}

QByteArray HxSoftwareUpdate::redirectDigest(const QByteArray& url, const QByteArray& key)
{
    // The inner hash enters the outer one as 32 hex characters, not as 16 raw bytes; with a
    // three-byte key the outer input is 35 bytes long. The result is raw, so the digest stored in
    // a redirect file has to be raw too.
    const QByteArray inner = QCryptographicHash::hash(url, QCryptographicHash::Md5).toHex();
    return QCryptographicHash::hash(inner + key, QCryptographicHash::Md5);
}

bool HxSoftwareUpdate::isSafeName(const QString& name)
{
    // Two dots are refused anywhere, so even "a..b" fails. The colon rules out drive prefixes such
    // as "C:x", and a lone dot would name the folder itself.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String("..")) &&
           !name.contains(QLatin1Char(':')) && !QDir::isAbsolutePath(name) &&
           name != QLatin1String(".");
}

bool HxSoftwareUpdate::isFirmwareFile(const QString& path)
{
    // The pattern is built once and kept between calls. It is tied to the end of the path and is
    // case-sensitive: "x_fw.syx" and "x_fw2.syx" match, "x_FW.SYX" does not.
    static const QRegularExpression re(QStringLiteral("fw[0-9]?.syx$"));
    return re.match(path).hasMatch();
}

bool HxSoftwareUpdate::isPresetFile(const QString& path)
{
    // Accepts the endings "_up.syx" and "_fp.syx", in lower case.
    static const QRegularExpression re(QStringLiteral("_[uf]p.syx$"));
    return re.match(path).hasMatch();
}

bool HxSoftwareUpdate::isAllowedUrl(const QUrl& url) const
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") &&
            serverUrl.scheme().toLower() == QLatin1String("http"));
}

// Downloads into memory. bytes is assigned only on success and why only on failure; the caller
// decides whether why reaches m_error, since fetchRedirectFile can carry on without the server.
bool HxSoftwareUpdate::fetch(const QUrl& url, QByteArray& bytes, QString* why)
{
    if (!isAllowedUrl(url)) {
        *why = QStringLiteral("Refused ") + url.toDisplayString() +
               QStringLiteral(": updates come over HTTPS only");
        qCWarning(hxlib_errors).noquote() << *why;
        return false;
    }
    HxFileDownloader downloader(url, downloadLimits);
    // The outcome is read straight after construction, so the transfer has to be over by the time
    // the constructor returns.
    if (downloader.hasError()) {
        *why = QStringLiteral("Failed downloading ") + url.toDisplayString() +
               QStringLiteral(" Error: ") + downloader.errorString();
        qCWarning(hxlib_errors).noquote() << *why;
        return false;
    }
    bytes = downloader.downloadedData();
    return true;
}

// Like fetch, but the data goes to sink and the size limit is given per call. On failure size is
// left alone, and whatever reached the sink is the caller's to discard.
bool HxSoftwareUpdate::fetchTo(const QUrl& url, QIODevice* sink, qint64 maxBytes, qint64* size,
                               QString* why)
{
    if (!isAllowedUrl(url)) {
        *why = QStringLiteral("Refused ") + url.toDisplayString() +
               QStringLiteral(": updates come over HTTPS only");
        qCWarning(hxlib_errors).noquote() << *why;
        return false;
    }
    // A copy, so that the limit for this one file does not stay behind in the shared
    // downloadLimits.
    HxDownloadLimits limits = downloadLimits;
    limits.maxBytes = maxBytes;
    HxFileDownloader downloader(url, limits, sink);
    if (downloader.hasError()) {
        *why = QStringLiteral("Failed downloading ") + url.toDisplayString() +
               QStringLiteral(" Error: ") + downloader.errorString();
        qCWarning(hxlib_errors).noquote() << *why;
        return false;
    }
    *size = downloader.receivedBytes();
    return true;
}

bool HxSoftwareUpdate::writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and puts it in place on commit. If the open, the write
    // or the commit fails, the earlier file at path keeps its content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_error << "Cannot write " << path << ": " << file.errorString() << "\n";
        m_error.flush();
        qCWarning(hxlib_errors).noquote() << "Cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

bool HxSoftwareUpdate::verifyRedirectFile(const QByteArray& bytes, QString& url) const
{
    // The file is two serialized byte arrays, the address and its digest, each a length followed
    // by its bytes. Reading beyond the end changes the stream status, which is how a truncated
    // file is noticed.
    QDataStream in(bytes);
    QByteArray storedUrl;
    QByteArray digest;
    in >> storedUrl >> digest;
    if (in.status() != QDataStream::Ok || storedUrl.isEmpty()) {
        return false;
    }
    // Filled before the digest is compared so that the log below can show it; callers must go by
    // the return value and not by url being set.
    url = QString::fromUtf8(storedUrl);
    if (digest != redirectDigest(storedUrl, digestKey)) {
        qCDebug(hxlib_dbg).noquote() << "The URL File Check Failed:";
        qCDebug(hxlib_dbg).noquote() << "URL: " + url;
        qCDebug(hxlib_dbg).noquote() << "Digest: " + QString::fromLatin1(digest.toHex());
        return false;
    }
    return true;
}

bool HxSoftwareUpdate::loadIndex(const QString& storePath, const QString& localRedirectPath)
{
    // Results of an earlier load are dropped first, so a missing store folder does not leave the
    // old index open.
    m_index.close();
    m_storePath.clear();
    m_updatesUrl.clear();
    if (!QFileInfo(storePath).isDir()) {
        m_error << "The path used to store updates was not found\n"
                << "Path: " << storePath;
        m_error.flush();
        return false;
    }
    // Test mode needs no redirect file; the index address comes straight from stagingIndexPath.
    if (testMode) {
        qCDebug(hxlib_dbg) << "USING STAGING SERVER";
        m_storePath = storePath;
        return fetchStagingIndex();
    }
    if (!fetchRedirectFile(localRedirectPath)) {
        return false;
    }
    QFile local(localRedirectPath);
    QString url;
    // The local file is verified here even after a fresh download, because fetchRedirectFile also
    // returns true for an older copy it has not looked into. At most 4096 bytes are read, so a
    // record that needs more fails to parse.
    if (!local.open(QIODevice::ReadOnly) || !verifyRedirectFile(local.read(4096), url)) {
        qCDebug(hxlib_dbg).noquote() << "File: " + localRedirectPath;
        qCWarning(hxlib_errors) << "The URL file is invalid";
        m_error << "The URL file is invalid";
        m_error.flush();
        return false;
    }
    // A matching digest does not exempt the address from the scheme rule.
    if (!isAllowedUrl(QUrl(url))) {
        m_error << "The URL file names an address that is not used: " << url;
        m_error.flush();
        return false;
    }
    qCDebug(hxlib_dbg).noquote() << "UPDATES URL: " + url;
    m_updatesUrl = url;
    // Has to be set before fetchIndex, which builds the local index path from it.
    m_storePath = storePath;
    return fetchIndex();
}

bool HxSoftwareUpdate::fetchRedirectFile(const QString& localRedirectPath)
{
    QUrl url = serverUrl;
    // Replaces any path in the server setting, so only its scheme, host and port count.
    url.setPath(redirectFileName);
    QByteArray bytes;
    QString why;
    if (!fetch(url, bytes, &why)) {
        // Existence is enough at this point, since loadIndex verifies the content next.
        if (QFileInfo::exists(localRedirectPath)) {
            qCWarning(hxlib_errors) << "Failed to download the URL file.  Using the local copy.";
            return true;
        }
        qCWarning(hxlib_errors) << "URL file was not local and server is unreachable.";
        m_error << "Unable to contact server\n" << why;
        m_error.flush();
        return false;
    }
    // Only a genuine file replaces the local copy, which serves when the server cannot.
    QString indexUrl;
    // The fallback to the local copy covers a failed download only. Bytes that arrive but do not
    // verify end the load, and the local copy stays as it was.
    if (!verifyRedirectFile(bytes, indexUrl)) {
        qCDebug(hxlib_dbg).noquote() << "File: " + url.toDisplayString();
        qCWarning(hxlib_errors) << "The URL file is invalid";
        m_error << "The URL file is invalid";
        m_error.flush();
        return false;
    }
    qCDebug(hxlib_dbg) << "URL File was successfully downloaded";
    return writeFile(localRedirectPath, bytes);
}

bool HxSoftwareUpdate::fetchIndex()
{
    // Only the last part of the address path is taken, without a query: /a/index.ini?x=1 gives
    // index.ini. An address that ends in a slash gives an empty name and is refused.
    const QString name = QUrl(m_updatesUrl).fileName();
    if (!isSafeName(name)) {
        m_error << "The package index address names no plain file: " << m_updatesUrl;
        m_error.flush();
        return false;
    }
    m_localIndexPath = QDir::toNativeSeparators(QDir(m_storePath).filePath(name));
    QByteArray bytes;
    QString why;
    if (!fetch(QUrl(m_updatesUrl), bytes, &why)) {
        m_error << why;
        m_error.flush();
        return false;
    }
    return openIndexBytes(bytes);
}

bool HxSoftwareUpdate::fetchStagingIndex()
{
    // In test mode updatesUrl() therefore reports the staging source, which may be a file path.
    m_updatesUrl = stagingIndexPath;
    const QString name = lastComponent(stagingIndexPath);
    if (!isSafeName(name)) {
        m_error << "The staging package index names no plain file: " << stagingIndexPath;
        m_error.flush();
        return false;
    }
    m_localIndexPath = QDir::toNativeSeparators(QDir(m_storePath).filePath(name));
    QByteArray bytes;
    // Share paths are tested separately because QDir does not regard a path with leading
    // backslashes as absolute on every platform. What matches neither test is taken as a URL and
    // goes through fetch.
    if (isSharePath(stagingIndexPath) || QDir::isAbsolutePath(stagingIndexPath)) {
        QFile source(stagingIndexPath);
        if (!source.open(QIODevice::ReadOnly)) {
            m_error << "Cannot read the staging package index " << stagingIndexPath;
            m_error.flush();
            return false;
        }
        bytes = source.read(downloadLimits.maxBytes);
    } else {
        QString why;
        if (!fetch(QUrl(stagingIndexPath), bytes, &why)) {
            m_error << why;
            m_error.flush();
            return false;
        }
    }
    return openIndexBytes(bytes);
}

// Common last step of fetchIndex and fetchStagingIndex; m_localIndexPath must be set by then. On
// success m_index is open on the copy in the store.
bool HxSoftwareUpdate::openIndexBytes(const QByteArray& bytes)
{
    // Checked before it replaces the copy of an earlier run.
    QTemporaryFile probe(QDir::tempPath() + QStringLiteral("/kavri_index_XXXXXX.ini"));
    // The flush is needed because the index opens the file by name, apart from this handle, and
    // would miss bytes still in the buffer.
    if (!probe.open() || probe.write(bytes) != bytes.size() || !probe.flush()) {
        m_error << "Cannot write a temporary file for the package index";
        m_error.flush();
        return false;
    }
    if (!m_index.open(probe.fileName())) {
        m_error << "PackageIndex Error: " << m_index.errorText();
        m_error.flush();
        return false;
    }
    // The probe file is deleted when this method returns, so the index must let go of it and be
    // opened again on the lasting copy.
    m_index.close();
    if (!writeFile(m_localIndexPath, bytes)) {
        return false;
    }
    if (!m_index.open(m_localIndexPath)) {
        m_error << "PackageIndex Error: " << m_index.errorText();
        m_error.flush();
        return false;
    }
    return true;
}

// The whole file is held in memory before writing, so a failed transfer leaves an existing file at
// localPath untouched.
bool HxSoftwareUpdate::download(const QUrl& url, const QString& localPath)
{
    qCDebug(hxlib_dbg).noquote()
        << QStringLiteral("DOWNLOAD: %1 to %2").arg(url.toDisplayString(), localPath);
    QByteArray bytes;
    QString why;
    if (!fetch(url, bytes, &why)) {
        m_error << why << "\n";
        m_error.flush();
        return false;
    }
    return writeFile(localPath, bytes);
}

// Returns the path of the downloaded file, or an empty string on failure.
QString HxSoftwareUpdate::downloadToTemp(const QUrl& url)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (!QDir().mkpath(folder)) {
        qCWarning(hxlib_errors).noquote() << "Failed to create a file " + folder +
                                                 " before downloading : " + url.toDisplayString();
        return {};
    }
    // The name is fixed, so each successful call replaces the file of the one before; a caller
    // must be done with the old file first.
    const QString target = QDir(folder).filePath(QStringLiteral("hxfw.syx"));
    if (!download(url, target)) {
        qCWarning(hxlib_errors).noquote() << "Failed to download the file: " + folder;
        return {};
    }
    return target;
}

QString HxSoftwareUpdate::packageDir(const HxUpdateVersion& version) const
{
    // cleanPath resolves ".." instead of refusing it, so the id must have passed safePackage
    // before anything is written below this path. With store /s and id p/12 the result is /s/p/12.
    return QDir::toNativeSeparators(QDir::cleanPath(m_storePath + QLatin1Char('/') + version.id));
}

QString HxSoftwareUpdate::packageFilePath(const HxUpdateVersion& version, const QString& name) const
{
    // The name is joined as given; names that come from the index have to pass isSafeName first.
    return QDir::toNativeSeparators(packageDir(version) + QLatin1Char('/') + name);
}

QString HxSoftwareUpdate::progressFilePath(const HxUpdateVersion& version) const
{
    return packageFilePath(version, progressName);
}

QString HxSoftwareUpdate::prevProgressFilePath(const HxUpdateVersion& version) const
{
    return packageFilePath(version, prevProgressName);
}

bool HxSoftwareUpdate::packageDirExists(const HxUpdateVersion& version) const
{
    return QFileInfo(packageDir(version)).isDir();
}

bool HxSoftwareUpdate::makePackageDir(const HxUpdateVersion& version) const
{
    // Creates both levels of the id. The result is not read, because the check that follows
    // answers for new and existing folders alike.
    QDir().mkpath(packageDir(version));
    return packageDirExists(version);
}

bool HxSoftwareUpdate::safePackage(const HxUpdateVersion& version)
{
    // An id is exactly two plain names, as in "p/12". "p" and "a/b/c" have the wrong number of
    // parts, and "/12" has an empty first one.
    const QStringList parts = version.id.split(QLatin1Char('/'));
    if (parts.size() != 2 || !isSafeName(parts.at(0)) || !isSafeName(parts.at(1))) {
        m_error << "The package index names an unusable package: " << version.id;
        m_error.flush();
        return false;
    }
    return true;
}

// Downloads every file of the package before changing its folder. Returns false without a message
// when the number is zero or the id empty, as both stand for no package.
bool HxSoftwareUpdate::downloadPackage(const HxUpdateVersion& version)
{
    if (version.number == 0 || version.id.isEmpty() || !safePackage(version)) {
        return false;
    }
    const QStringList names = m_index.files(version);
    if (names.isEmpty()) {
        m_error << "The package " << version.id << " lists no files";
        m_error.flush();
        return false;
    }
    if (names.size() > maxPackageFiles) {
        m_error << "The package " << version.id << " lists " << names.size()
                << " files, more than the " << maxPackageFiles << " an update may have";
        m_error.flush();
        return false;
    }
    // All names are checked before the first download, so a bad last name costs no transfer.
    for (const QString& name : names) {
        if (!isSafeName(name)) {
            m_error << "The package " << version.id << " names an unusable file: " << name;
            m_error.flush();
            return false;
        }
    }
    const QString base = m_index.baseUrl(version);
    // Each file goes to a temporary file in the store as it arrives; only when
    // all arrived whole do they become the package, so it is never half there.
    std::vector<std::unique_ptr<QTemporaryFile>> parts;
    qint64 total = 0;
    for (const QString& name : names) {
        auto part = std::make_unique<QTemporaryFile>(
            QDir(m_storePath).filePath(QStringLiteral("kavri_download_XXXXXX.part")));
        if (!part->open()) {
            m_error << "Cannot write a temporary file in " << m_storePath << ": "
                    << part->errorString();
            m_error.flush();
            return false;
        }
        const qint64 left = maxPackageBytes - total;
        // The tighter of the file limit and what is left for the package applies. With the default
        // limits, after 58 MiB have arrived 6 MiB are left, so the next file may have 6 MiB
        // instead of 16.
        const qint64 cap = qMin(downloadLimits.maxBytes, left);
        qint64 size = 0;
        QString why;
        if (!fetchTo(QUrl(base + name), part.get(), cap, &size, &why)) {
            // A cap below the file limit means the package limit was the one that applied, and the
            // message should say so. The test relies on the words "larger than" in the
            // downloader's error text; with other wording the download still fails, only with the
            // less exact message.
            if (cap < downloadLimits.maxBytes && why.contains(QLatin1String("larger than"))) {
                why =
                    QStringLiteral("The package %1 is larger than the %2 bytes an update may have")
                        .arg(version.id)
                        .arg(maxPackageBytes);
            }
            m_error << why;
            m_error.flush();
            return false;
        }
        // Brings out write errors, such as a full disk, while the package folder is still
        // unchanged.
        if (!part->flush()) {
            m_error << "Cannot write " << part->fileName() << ": " << part->errorString();
            m_error.flush();
            return false;
        }
        total += size;
        // The vector keeps the temporary files alive until all have arrived. On an early return
        // its destruction deletes them.
        parts.push_back(std::move(part));
    }
    if (!makePackageDir(version)) {
        m_error << "Cannot make the package folder " << packageDir(version);
        m_error.flush();
        return false;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const QString path = packageFilePath(version, names.at(int(i)));
        // QFile::rename does not overwrite, so a file from an earlier download has to go first.
        if (QFileInfo::exists(path)) {
            QFile::remove(path);
        }
        if (!parts[i]->rename(path)) {
            m_error << "Cannot write " << path << ": " << parts[i]->errorString();
            m_error.flush();
            return false;
        }
        // After the rename the object refers to the final path; without this line its destructor
        // would delete the file just put in place.
        parts[i]->setAutoRemove(false);
    }
    return true;
}

// Clears the way for a new progress file. When it returns true, path holds the place to write to
// and no file is there; an existing list has been moved to the previous name.
bool HxSoftwareUpdate::backupProgressFile(const HxUpdateVersion& version, QString& path)
{
    if (!packageDirExists(version)) {
        return false;
    }
    path = progressFilePath(version);
    if (QFileInfo::exists(path)) {
        const QString prev = prevProgressFilePath(version);
        // QFile::copy fails if its target exists, hence the removal of the older backup.
        if (QFileInfo::exists(prev) && !QFile::remove(prev)) {
            return false;
        }
        return QFile::copy(path, prev) && QFile::remove(path);
    }
    {
        // Proves the folder takes a settings file before the real one is written.
        QSettings probe(path, QSettings::IniFormat);
        probe.setValue(QStringLiteral("testvalue"), 323);
        probe.sync();
    }
    // Fails if the probe never reached the disk, which is how an unwritable folder shows up. The
    // inner block ends first so that the probe's destructor cannot write the file again after it
    // is removed.
    return QFile::remove(path);
}

bool HxSoftwareUpdate::writeProgressFile(const HxUpdateVersion& version)
{
    QString path;
    if (version.number == 0 || version.id.isEmpty() || !backupProgressFile(version, path)) {
        m_error << "Cannot write the progress file of " << version.id;
        m_error.flush();
        return false;
    }
    // backupProgressFile left no file here, so no entries of an earlier list can mix with the new
    // ones.
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("info/creation_date"), QDate::currentDate().toString(Qt::TextDate));
    ini.setValue(QStringLiteral("info/desc_beta"), version.beta);
    ini.setValue(QStringLiteral("info/desc_iver"), version.number);
    ini.setValue(QStringLiteral("info/desc_id"), version.id);
    // validProgressFile compares this value to tell whether a list belongs to the version at hand.
    ini.setValue(QStringLiteral("info/desc_hash"), version.hash());
    ini.setValue(QStringLiteral("info/url"), m_index.baseUrl(version));
    ini.setValue(QStringLiteral("info/cl"), m_index.changeLog(version));
    // QSettings numbers array entries from 1 and stores the count, giving files/1/path,
    // files/2/path and files/size. The reading methods build these keys by hand, so the layout
    // must stay the same on both sides.
    ini.beginWriteArray(QStringLiteral("files"));
    int n = 0;
    for (const QString& name : m_index.files(version)) {
        if (name.contains(QLatin1String("cl.txt"))) {
            continue;
        }
        // The index advances only for files that are kept: x_fw.syx, x_cl.txt, x_up.syx become
        // entries 1 and 2 without a gap. The change log is reached through info/cl instead.
        ini.setArrayIndex(n++);
        ini.setValue(QStringLiteral("path"), packageFilePath(version, name));
    }
    ini.endArray();
    // Writes the file now, so that the status below covers the actual write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool HxSoftwareUpdate::validProgressFile(const HxUpdateVersion& version, QString& path)
{
    path = progressFilePath(version);
    if (!QFileInfo::exists(path)) {
        return false;
    }
    const QSettings ini(path, QSettings::IniFormat);
    // A list without a hash reads as "0" and so does not match a version with any other hash.
    return ini.value(QStringLiteral("info/desc_hash"), QStringLiteral("0")).toString() ==
           version.hash();
}

// Picks the next file to handle. False means the list cannot be used; true with an empty path
// means no candidate is left. The order is fw.syx, then fw1 to fw4, then other .syx files. From
// x_up.syx, x_fw2.syx and x_fw1.syx, successive rounds give fw1, fw2 and up, provided each is
// removed in between.
bool HxSoftwareUpdate::nextPendingFile(const HxUpdateVersion& version, QString& path)
{
    path.clear();
    QString progress;
    if (version.number == 0 || version.id.isEmpty() || !validProgressFile(version, progress)) {
        return false;
    }
    const QSettings ini(progress, QSettings::IniFormat);
    const int size = ini.value(QStringLiteral("files/size")).toInt();
    QString choice;
    // 99 stands for no numbered firmware found yet.
    int rank = 99;
    for (int i = 1; i <= size; ++i) {
        const QString entry = ini.value(QStringLiteral("files/%1/path").arg(i)).toString();
        // removePendingFile deletes an entry but leaves files/size as it is, so gaps are normal
        // here.
        if (entry.isEmpty()) {
            continue;
        }
        if (entry.contains(QLatin1String("fw.syx"))) {
            choice = entry;
            break;
        }
        if (entry.contains(QLatin1String("fw1.syx"))) {
            choice = entry;
            rank = 1;
            continue;
        }
        bool numbered = false;
        for (int k = 2; k <= 4 && !numbered; ++k) {
            if (entry.contains(QStringLiteral("fw%1.syx").arg(k))) {
                numbered = true;
                if (k < rank) {
                    choice = entry;
                    rank = k;
                }
            }
        }
        // While no numbered firmware has been seen, a later plain .syx replaces an earlier one, so
        // the last one listed is taken first.
        if (!numbered && rank == 99 && entry.contains(QLatin1String(".syx"))) {
            choice = entry;
        }
    }
    path = choice;
    return true;
}

// The path must be exactly the string nextPendingFile returned. False means that the list is not
// valid for this version or holds no such entry.
bool HxSoftwareUpdate::removePendingFile(const HxUpdateVersion& version, const QString& path)
{
    QString progress;
    if (!validProgressFile(version, progress)) {
        return false;
    }
    QSettings ini(progress, QSettings::IniFormat);
    const int size = ini.value(QStringLiteral("files/size")).toInt();
    for (int i = 1; i <= size; ++i) {
        const QString key = QStringLiteral("files/%1/path").arg(i);
        if (ini.value(key).toString() == path) {
            ini.remove(key);
            // Written out at once, since nextPendingFile opens the file anew in the next round.
            ini.sync();
            return true;
        }
    }
    return false;
}

bool HxSoftwareUpdate::changeLogPath(const HxUpdateVersion& version, QString& path)
{
    path.clear();
    QString progress;
    if (!validProgressFile(version, progress)) {
        return false;
    }
    const QSettings ini(progress, QSettings::IniFormat);
    const QString name = ini.value(QStringLiteral("info/cl")).toString();
    // The name originally came from the index, so it is checked before it becomes part of a path.
    // An empty one means there is no change log.
    if (!isSafeName(name)) {
        return false;
    }
    path = packageFilePath(version, name);
    return true;
}

// True covers two outcomes: a package was downloaded and info.version is set, or nothing newer
// exists and info is left as passed in. On false, info may already hold some file paths, but its
// version has not been set.
bool HxSoftwareUpdate::fetchDeviceUpdate(const HxMidiIdentity& identity, HxDeviceUpdateInfo& info)
{
    if (identity.isEmpty()) {
        m_error << "No pedal identity to look up";
        m_error.flush();
        return false;
    }
    QString current = identity.versionText();
    const QString product = productCodeOf(identity);
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) {
        current = QStringLiteral("0.0.0.1");
    }
    HxUpdateVersion version;
    if (!m_index.checkForUpdate(product, current, m_allowBeta, version)) {
        m_error << m_index.errorText();
        m_error.flush();
        return false;
    }
    // The lookup worked but found no newer version.
    if (version.number == 0 || version.id.isEmpty()) {
        return true;
    }
    // The order matters: writing the list needs the package folder that the download creates.
    if (!downloadPackage(version) || !writeProgressFile(version)) {
        return false;
    }
    // Each round takes one file off the list, so the walk ends.
    for (;;) {
        QString path;
        if (!nextPendingFile(version, path)) {
            m_error << "The progress file of " << version.id << " cannot be read";
            m_error.flush();
            return false;
        }
        if (path.isEmpty()) {
            break;
        }
        if (isFirmwareFile(path)) {
            info.firmwarePath = path;
        } else if (isPresetFile(path)) {
            info.presetFiles << path;
        } else {
            info.otherFiles << path;
        }
        // A failed removal has to end the loop, because the next round would return the same path
        // again.
        if (!removePendingFile(version, path)) {
            m_error << "The progress file of " << version.id << " cannot be changed";
            m_error.flush();
            return false;
        }
    }
    QString changeLog;
    // A missing change log is no error; the two fields simply keep their values.
    if (changeLogPath(version, changeLog)) {
        info.changeLogPath = changeLog;
        // The notes are expected beside the package on the server under the change log's base
        // name: x_cl.txt leads to x_cl.html.
        info.releaseNotesUrl =
            m_index.baseUrl(version) + QFileInfo(changeLog).baseName() + QStringLiteral(".html");
    }
    info.version = version;
    return true;
}
