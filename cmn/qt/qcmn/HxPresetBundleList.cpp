/*
 * Keeps named preset bundles and moves them to and from a binary stream. A save merges the bundles
 * into a map by name and writes magic, version, header values and bundles in that order. A load
 * reads the same order into local containers, checks each count against a limit before it reads
 * that many entries, and replaces the bundles in memory once the whole stream has passed. The
 * device must be seekable and know its size, since header values are read twice and the preset
 * limit comes from the size.
 */
#include "cmn/qt/qcmn/HxPresetBundleList.h"

#include "midilib/HxLogCategories.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

const char* const HxPresetBundleList::tag = "HxPresetBundleList_Data";

namespace {

constexpr quint32 oldestVersion = 2;
constexpr quint32 newestVersion = 0x100000;

bool ok(const QDataStream& in)
{
    return in.status() == QDataStream::Ok;
}

// Header values hold plain values only: a stored container type could ask
// the stream for any amount of memory before the data runs out.
bool isPlainValueType(quint32 type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

bool readHeaderValues(QDataStream& in, QVector<QVariant>& values)
{
    quint32 count = 0;
    in >> count;
    if (!ok(in) || count > HxPresetBundleList::maxHeaderValues) {
        return false;
    }
    QIODevice* device = in.device();
    for (quint32 i = 0; i < count; ++i) {
        // The type number is read ahead of the value and the device put back, so that a refused
        // type is never handed to QVariant's own reader.
        const qint64 at = device->pos();
        quint32 type = 0;
        in >> type;
        if (!ok(in) || !isPlainValueType(type) || !device->seek(at)) {
            return false;
        }
        QVariant value;
        in >> value;
        if (!ok(in)) {
            return false;
        }
        values.append(value);
    }
    return true;
}

// \a budget is how many presets the rest of the file may still make.
bool readPresets(QDataStream& in, HxMidiDataList_t& presets, qint64& budget)
{
    quint32 count = 0;
    in >> count;
    if (!ok(in) || count > HxPresetBundleList::maxPresetsPerBundle || count > budget) {
        return false;
    }
    // The count is charged before the presets are read, and the budget carries over to the next
    // bundle. A stream of 6400 bytes starts with 256 + 100 = 356, so after a bundle of 300 the
    // next may hold at most 56.
    budget -= count;
    for (quint32 i = 0; i < count; ++i) {
        QByteArray bytes;
        in >> bytes;
        if (!ok(in) || bytes.size() > HxPresetBundleList::maxPresetBytes) {
            return false;
        }
        presets.append(HxMidiData(bytes));
    }
    return true;
}

bool readBundles(QDataStream& in, HxPresetBundlesMap_t& bundles)
{
    quint32 count = 0;
    in >> count;
    if (!ok(in) || count > HxPresetBundleList::maxBundles) {
        return false;
    }
    // Checked before they are made: presets of all bundles together are
    // bounded by the file's size, so memory stays a small multiple of it.
    qint64 budget = HxPresetBundleList::maxPresets(in.device()->size());
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        in >> name;
        HxMidiDataList_t presets;
        if (!ok(in) || !readPresets(in, presets, budget)) {
            return false;
        }
        // A name that occurs twice keeps the later presets, though both lists were charged to the
        // budget.
        bundles.insert(name, presets);
    }
    return true;
}

// Whether the presets form a slot list; otherwise a load would keep the
// bundle's name and silently drop its presets.
bool namesAProduct(const HxMidiDataList_t& presets)
{
    HxPresetSlotList probe;
    return presets.isEmpty() || probe.setPresets(presets);
}

} // namespace

HxPresetBundleList::HxPresetBundleList(QObject* parent) : QObject(parent)
{
    clear();
}

HxPresetBundleList::~HxPresetBundleList() = default;

void HxPresetBundleList::clear()
{
    // An emptied list still has one header value, so a save right after this writes a header count
    // of 1 and a bundle count of 0.
    m_headerValues = {QVariant(QStringLiteral("empty message"))};
    m_bundles.clear();
}

HxPresetBundlesMap_t HxPresetBundleList::toBundlesMap() const
{
    HxPresetBundlesMap_t map;
    for (const auto& b : m_bundles) {
        // Bundles of equal name fall together here and the last one wins.
        map.insert(b->name, b->presets.allPresets());
    }
    return map;
}

bool HxPresetBundleList::saveToFile(const QString& filename)
{
    QSaveFile file(filename);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(hxlib_errors).noquote().nospace()
            << "failed to open " << filename << "to save the bundle list";
        return false;
    }
    // QSaveFile replaces the target at commit, so when writeTo fails the commit is not reached and
    // an existing file keeps its content.
    return writeTo(&file) && file.commit();
}

bool HxPresetBundleList::writeTo(QIODevice* device) const
{
    QDataStream out(device);
    // Both numbers go out before the stream version is set, and readFrom takes them in the same
    // way. Plain integers look alike in each stream version; the strings and variants after them
    // may not.
    out << magic << version;
    out.setVersion(streamVersion);
    out << QCoreApplication::applicationVersion() << QString::fromLatin1(tag);
    out << quint32(m_headerValues.size());
    for (const QVariant& v : m_headerValues) {
        out << v;
    }
    // Descending by name, as the collection file writes its map.
    const HxPresetBundlesMap_t map = toBundlesMap();
    // The count comes from the map, not from m_bundles, so it matches the entries written even
    // when equal names were merged.
    out << quint32(map.size());
    for (auto it = map.constEnd(); it != map.constBegin();) {
        --it;
        out << it.key() << it.value();
    }
    return ok(out);
}

bool HxPresetBundleList::loadFromFile(const QString& filename)
{
    if (!filename.isEmpty()) {
        // The name is kept even if the load then fails, and a later call with an empty name tries
        // the same file again.
        m_fileName = filename;
    }
    if (m_fileName.isEmpty()) {
        qCWarning(hxlib_errors) << "ERROR: Must spec a file name";
        return false;
    }
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(hxlib_dbg) << "BAD_FILE_FORMAT";
        return false;
    }
    if (file.size() > maxFileSize) {
        qCWarning(hxlib_errors).noquote() << "Bundle list file too large: " + m_fileName;
        return false;
    }
    return readFrom(&file);
}

bool HxPresetBundleList::loadFromFile()
{
    return loadFromFile(QString());
}

bool HxPresetBundleList::readFrom(QIODevice* device)
{
    QDataStream in(device);
    quint32 fileMagic = 0;
    in >> fileMagic;
    if (!ok(in) || fileMagic != magic) {
        qCDebug(hxlib_dbg) << "BAD_FILE_FORMAT";
        return false;
    }
    quint32 fileVersion = 0;
    in >> fileVersion;
    if (!ok(in) || !checkVersion(fileVersion)) {
        qCDebug(hxlib_dbg) << "INVALID_FILEFORMAT_VERSION:" << fileVersion;
        return false;
    }
    in.setVersion(streamVersion);
    QString appVersion;
    QString fileTag;
    in >> appVersion >> fileTag;
    QVector<QVariant> header;
    HxPresetBundlesMap_t bundles;
    // Bytes left over after the last bundle count as damage too, which is what the atEnd test is
    // for.
    if (!ok(in) || !readHeaderValues(in, header) || !readBundles(in, bundles) || !in.atEnd()) {
        qCWarning(hxlib_errors) << "Damaged bundle list file, nothing loaded";
        return false;
    }
    for (const HxMidiDataList_t& presets : qAsConst(bundles)) {
        if (!namesAProduct(presets)) {
            qCWarning(hxlib_errors)
                << "Bundle list holds presets of no known pedal, nothing loaded";
            return false;
        }
    }
    // Up to here only local containers were filled. fromBundlesMap adds to what is there, so
    // without this clear the old bundles would stay beside the loaded ones.
    clear();
    m_headerValues = header;
    fromBundlesMap(bundles);
    return true;
}

void HxPresetBundleList::fromBundlesMap(const HxPresetBundlesMap_t& bundleMap)
{
    for (auto it = bundleMap.constBegin(); it != bundleMap.constEnd(); ++it) {
        // An empty bundle holds no preset that could tell its pedal, so its name is not kept
        // either.
        if (it.value().isEmpty()) {
            continue;
        }
        auto bundle = std::make_unique<HxPresetBundle>();
        bundle->name = it.key();
        bundle->presets.setPresets(it.value());
        m_bundles.push_back(std::move(bundle));
    }
}

bool HxPresetBundleList::checkVersion(quint32 v)
{
    // Both ends of the range are accepted: 2 passes and 1 is too old, 0x100000 passes and 0x100001
    // is too new.
    if (v < oldestVersion) {
        qCDebug(hxlib_dbg) << "BAD_FILE_TOO_OLD";
        return false;
    }
    if (v > newestVersion) {
        qCDebug(hxlib_dbg) << "BAD_FILE_TOO_NEW";
        return false;
    }
    return true;
}
