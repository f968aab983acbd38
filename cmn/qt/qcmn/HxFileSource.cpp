/*
 * Writes dragged or copied presets to temporary files and offers their URLs as mime data. The
 * constructor does all the work: it makes a folder, turns each item's name into a safe and unused
 * file name, writes the message and collects the URL. Items that cannot be written are logged and
 * skipped, so there may be fewer URLs than items.
 */
#include "cmn/qt/qcmn/HxFileSource.h"

#include "cmn/qt/qcmn/HxPresetStream.h"
#include "midilib/HxLogCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Names longer than this are cut: some file systems allow 255 bytes in all.
constexpr int maxBaseNameLength = 64;

// Windows reserves these names with an extension too, so only the part before the first dot is
// compared, in upper case: "con.txt" matches CON.
bool isReservedDeviceName(const QString& name)
{
    static const QSet<QString> reserved = {
        QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),
        QStringLiteral("NUL"),  QStringLiteral("COM1"), QStringLiteral("COM2"),
        QStringLiteral("COM3"), QStringLiteral("COM4"), QStringLiteral("COM5"),
        QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8"),
        QStringLiteral("COM9"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
        QStringLiteral("LPT3"), QStringLiteral("LPT4"), QStringLiteral("LPT5"),
        QStringLiteral("LPT6"), QStringLiteral("LPT7"), QStringLiteral("LPT8"),
        QStringLiteral("LPT9")};
    return reserved.contains(name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper());
}

// With "Lead" in use, "lead" becomes "lead (2)".
QString uniqueName(const QString& base, QSet<QString>& used)
{
    QString name = base;
    for (int n = 2; used.contains(name.toLower()); ++n) {
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    }
    // File systems that ignore case would still make two names one file.
    used.insert(name.toLower());
    return name;
}

} // namespace

HxFileSource::HxFileSource(const HxFileSourceItems& items)
{
    QList<QUrl> urls;
    if (!items.isEmpty()) {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kavri-XXXXXX"));
        // Otherwise the folder would be deleted at the end of this block, before any file is
        // written to it.
        dir.setAutoRemove(false);
        if (dir.isValid()) {
            m_folder = dir.path();
        } else {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("No temporary folder for dragged presets: ") + dir.errorString();
        }
    }
    QSet<QString> used;
    for (const auto& item : items) {
        if (m_folder.isEmpty()) {
            break;
        }
        const QString path = QDir(m_folder).filePath(uniqueName(safeFileName(item.first), used) +
                                                     QStringLiteral(".syx"));
        // write() may only fill the buffer of QFile, so flush() is part of the check below: a full
        // disk may show only there.
        QFile file(path);
        // A URL to a file that was not written would hand other programs
        // nothing, or something else: such an item is left out.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(item.second.bytes()) != item.second.size() || !file.flush()) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("Unable to write the temporary preset file: ") + path;
            continue;
        }
        urls.append(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    }
    setUrls(urls);
}

QString HxFileSource::safeFileName(const QString& name)
{
    QString safe;
    for (const QChar c : name) {
        // Letters outside ASCII are replaced as well: "Für Elise" becomes "F_r Elise". One byte
        // per character is left, so the length limit below holds in bytes too.
        const bool keep = (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char(' ') ||
                          c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.');
        safe.append(keep ? c : QLatin1Char('_'));
    }
    // Cut before trimming, so that a blank or dot that ends up last through the cut is removed as
    // well.
    safe = safe.left(maxBaseNameLength);
    while (!safe.isEmpty() && (safe.front() == QLatin1Char('.') || safe.front().isSpace())) {
        safe.remove(0, 1);
    }
    while (!safe.isEmpty() && (safe.back() == QLatin1Char('.') || safe.back().isSpace())) {
        safe.chop(1);
    }
    if (safe.isEmpty()) {
        return QStringLiteral("preset");
    }
    if (isReservedDeviceName(safe)) {
        safe.append(QLatin1Char('_'));
    }
    return safe;
}

QVariant HxFileSource::retrieveData(const QString& mimeType, QVariant::Type type) const
{
    // This type is handed out as bytes whatever type the caller asks for, which keeps QMimeData
    // from converting the data.
    if (mimeType == HxPresetStream::mimeType) {
        return QMimeData::retrieveData(mimeType, QVariant::ByteArray).toByteArray();
    }
    return QMimeData::retrieveData(mimeType, type);
}
