/*
 * Writes collections to a file image and parses one back. Writing streams the fields out in a
 * fixed order; reading takes them in the same order through one bounded reader, so a change to the
 * layout has to be made on both sides. The reader's first fault is the one reported: each step
 * returns false, its caller stops, and the outermost function hands out the message. Two small
 * functions measure a usage against the same bounds the reader applies.
 */
#include "cmn/qt/qcmn/HxCollectionFile.h"

#include <QDataStream>
#include <QHash>
#include <QVariant>

namespace {

// A null QByteArray or QString is streamed as this length with no bytes after it, so it has to be
// recognised before a length is compared with a bound.
constexpr quint32 nullLength = 0xFFFFFFFFu;
constexpr quint32 stringTypeId = QMetaType::QString;

// Reads one bounded item after another and stops at the first fault, keeping
// where and why for the message.
class BoundedReader
{
public:
    explicit BoundedReader(const QByteArray& data) : m_in(data) {}

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    // Returns false so that a check can end in "|| fail(...)". Later calls leave the first reason
    // and its position in place, as what follows a fault is only its consequence.
    bool fail(const QString& why)
    {
        if (m_error.isEmpty()) {
            m_error = QStringLiteral("%1 (at byte %2)").arg(why).arg(m_in.device()->pos());
        }
        return false;
    }

    template <typename T> bool number(T& value, const char* what)
    {
        m_in >> value;
        return m_in.status() == QDataStream::Ok ||
               fail(QStringLiteral("truncated in the %1").arg(QLatin1String(what)));
    }

    // The bound is inclusive: with a max of 64, a count of 64 passes and 65 fails.
    bool count(quint32& value, quint32 max, const char* what)
    {
        if (!number(value, what)) {
            return false;
        }
        return value <= max || fail(QStringLiteral("%1 %2 is more than %3")
                                        .arg(QLatin1String(what))
                                        .arg(value)
                                        .arg(max));
    }

    // Reads a 32-bit length and then that many bytes. A null item gives an empty array and counts
    // as success.
    bool bytes(QByteArray& out, quint32 max, const char* what)
    {
        quint32 length = 0;
        if (!number(length, what)) {
            return false;
        }
        out.clear();
        if (length == nullLength) {
            return true;
        }
        if (length > max) {
            return fail(QStringLiteral("%1 of %2 bytes is longer than %3")
                            .arg(QLatin1String(what))
                            .arg(length)
                            .arg(max));
        }
        // The length is within max by now, so a false length in a damaged file cannot make this
        // allocate more than max bytes.
        out.resize(static_cast<int>(length));
        if (m_in.readRawData(out.data(), out.size()) != out.size()) {
            return fail(QStringLiteral("truncated in a %1").arg(QLatin1String(what)));
        }
        return true;
    }

    bool text(QString& out, const char* what)
    {
        QByteArray raw;
        if (!bytes(raw, HxCollectionFile::maxTextBytes, what)) {
            return false;
        }
        // A UTF-16 unit takes two bytes, so an odd length would leave half a character at the end.
        if (raw.size() % 2 != 0) {
            return fail(QStringLiteral("%1 has an odd byte length").arg(QLatin1String(what)));
        }
        // The units are put together high byte first, whatever the byte order of the machine: the
        // bytes 0x00 0x41 become U+0041, the letter A.
        out = QString(raw.size() / 2, Qt::Uninitialized);
        for (int i = 0; i < out.size(); ++i) {
            out[i] = QChar(
                static_cast<ushort>((quint8(raw.at(2 * i)) << 8) | quint8(raw.at(2 * i + 1))));
        }
        return true;
    }

private:
    QDataStream m_in;
    QString m_error;
};

// A streamed QVariant is a type id, a null flag and the value. The flag is read only to get past
// it, since a null text comes out empty anyway.
bool readHeaderValue(BoundedReader& reader)
{
    quint32 type = 0;
    quint8 isNull = 0;
    QString value;
    if (!reader.number(type, "header value")) {
        return false;
    }
    // The header holds texts; any other type would ask the stream to read
    // whatever that type's encoding says.
    if (type != stringTypeId) {
        return reader.fail(QStringLiteral("header value of type %1 is not a text").arg(type));
    }
    return reader.number(isNull, "header value") && reader.text(value, "header value");
}

// Reads the collections without building more than the bounds allow: a
// count is checked before anything is made for it, entries too short to be a
// preset are passed over, and the presets of all collections together are
// bounded, so memory stays near the file's size whatever its counts say.
bool readCollections(BoundedReader& reader, HxPresetFilesMap_t& map, int& shortEntries)
{
    quint32 collections = 0;
    if (!reader.count(collections, HxCollectionFile::maxCollections, "collection count")) {
        return false;
    }
    // Counts over all collections, because the limits for each alone would still allow 10000 *
    // 10000 presets. The total bound is 268435456 / 654 = 410451.
    quint32 presetsRead = 0;
    // The next number to try for each repeated key, so n copies are named in
    // n steps rather than n * n.
    QHash<QString, int> nextNumber;
    for (quint32 c = 0; c < collections; ++c) {
        QString key;
        quint32 presets = 0;
        if (!reader.text(key, "collection path") ||
            !reader.count(presets, HxCollectionFile::maxPresetsPerCollection, "preset count")) {
            return false;
        }
        HxMidiDataList_t list;
        for (quint32 p = 0; p < presets; ++p) {
            QByteArray bytes;
            if (!reader.bytes(bytes, HxCollectionFile::maxPresetSize, "preset")) {
                return false;
            }
            // The entry's bytes have been read already, so the stream stands at the next entry
            // when this one is skipped. A null entry has size 0 and ends here too.
            if (bytes.size() < HxCollectionFile::minPresetSize) {
                ++shortEntries;
                continue;
            }
            if (++presetsRead > HxCollectionFile::maxPresets) {
                return reader.fail(QStringLiteral("more than %1 presets in all collections")
                                       .arg(HxCollectionFile::maxPresets));
            }
            list.append(HxMidiData(bytes));
        }
        // Another writer may have repeated a path; each collection is kept.
        QString unique = key;
        if (map.contains(unique)) {
            // For three collections named "a", the second starts at 2 and becomes "a (2)", the
            // third goes on at 3 and becomes "a (3)". The loop also steps over a numbered name
            // that the file itself held earlier.
            int& n = nextNumber[key];
            n = qMax(n, 2);
            do {
                unique = QStringLiteral("%1 (%2)").arg(key).arg(n++);
            } while (map.contains(unique));
        }
        map.insert(unique, list);
    }
    return true;
}

} // namespace

QByteArray HxCollectionFile::write(const QStringList& headerLabels,
                                   const HxPresetFilesMap_t& collections,
                                   const QString& applicationVersion)
{
    QByteArray image;
    QDataStream out(&image, QIODevice::WriteOnly);
    out << magic << version;
    // Set before the first text and variant, whose encoding can depend on the stream version. The
    // two integers above are written alike in every version.
    out.setVersion(QDataStream::Qt_5_4);
    out << applicationVersion << QStringLiteral("ProjectName");
    out << quint32(headerLabels.size());
    for (const QString& label : headerLabels) {
        out << QVariant(label);
    }
    out << quint32(collections.size());
    // Goes backwards, so the iterator is stepped before it is used: constEnd() itself must not be
    // dereferenced, and an empty map skips the loop.
    for (auto it = collections.constEnd(); it != collections.constBegin();) {
        --it;
        out << it.key() << quint32(it.value().size());
        for (const HxMidiData& preset : it.value()) {
            out << preset.bytes();
        }
    }
    return image;
}

// A usage exactly at a bound is still within it. Only the first bound exceeded is named, in the
// order collections, presets, bytes.
QString HxCollectionFile::overBound(const Usage& usage)
{
    if (usage.collections > maxCollections) {
        return QStringLiteral("more than %1 collections").arg(maxCollections);
    }
    if (usage.presets > maxPresets) {
        return QStringLiteral("more than %1 presets in all collections").arg(maxPresets);
    }
    if (usage.bytes > maxFileBytes) {
        return QStringLiteral("a collection file larger than %1 MB").arg(maxFileBytes >> 20);
    }
    return QString();
}

// The fullest bound decides: 1000 collections (0.1) in 128 MB (0.5) give 0.5.
double HxCollectionFile::boundShare(const Usage& usage)
{
    return qMax(
        qMax(double(usage.collections) / maxCollections, double(usage.presets) / maxPresets),
        double(usage.bytes) / double(maxFileBytes));
}

bool HxCollectionFile::read(const QByteArray& data, HxPresetFilesMap_t& collections, QString* error,
                            int* shortEntries)
{
    BoundedReader reader(data);
    // An empty reason stands for the one the reader has recorded.
    const auto failWith = [&reader, error](const QString& why) {
        if (error) {
            *error = why.isEmpty() ? reader.error() : why;
        }
        return false;
    };
    if (data.size() > maxFileBytes) {
        return failWith(QStringLiteral("the file is larger than %1 bytes").arg(maxFileBytes));
    }
    quint32 fileMagic = 0;
    // A file too short to hold the magic gets the same answer as one with another magic.
    // HxCollectionImage::sort() looks for the "BAD_FILE" prefix, so these texts must keep it.
    if (!reader.number(fileMagic, "magic") || fileMagic != magic) {
        return failWith(QStringLiteral("BAD_FILE_FORMAT"));
    }
    qint32 fileVersion = 0;
    if (!reader.number(fileVersion, "version")) {
        return failWith(QString());
    }
    if (fileVersion > newestReadableVersion) {
        return failWith(QStringLiteral("BAD_FILE_TOO_NEW"));
    }
    if (fileVersion < version) {
        return failWith(QStringLiteral("BAD_FILE_TOO_OLD"));
    }
    // The two texts and the header values are checked and then dropped; they are read to reach the
    // collections behind them.
    QString applicationVersion;
    QString projectName;
    quint32 headerValues = 0;
    if (!reader.text(applicationVersion, "version text") ||
        !reader.text(projectName, "project name") ||
        !reader.count(headerValues, maxHeaderValues, "header value count")) {
        return failWith(QString());
    }
    for (quint32 i = 0; i < headerValues; ++i) {
        if (!readHeaderValue(reader)) {
            return failWith(QString());
        }
    }
    HxPresetFilesMap_t map;
    int passedOver = 0;
    if (!readCollections(reader, map, passedOver)) {
        return failWith(QString());
    }
    // This replaces what the caller's map held rather than adding to it.
    collections = map;
    if (shortEntries) {
        *shortEntries = passedOver;
    }
    return true;
}
