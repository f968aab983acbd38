/*
 * Moves collections between a file and the tree. On the way in, the file is read whole, parsed and
 * split into collections to show and collections to keep aside, and nodes are built from the shown
 * ones. On the way out, the tree's collections and the kept ones are joined into one image again.
 * Kept collections thus go round the tree, and whoever holds them must pass them to both write()
 * and usage(), or they are lost from the file or from the estimate.
 */
#include "cmn/qt/qcmn/HxCollectionImage.h"

#include "cmn/qt/qcmn/HxProjTreeItem.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxLogCategories.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr quint8 factoryDumpOpcode = 0x65;
constexpr quint8 presetDumpOpcode = 0x62;
constexpr int opcodeByte = 6;

// Lets a message that is too short be described with a stand-by value instead of being read past
// its end.
int byteOr(const HxMidiData& md, int i, int missing)
{
    return i < md.size() ? md.at(i) : missing;
}

} // namespace

QString HxCollectionImage::sort(const QByteArray& image, HxCollectionImage* out)
{
    HxPresetFilesMap_t map;
    QString error;
    int shortEntries = 0;
    // *out is assigned only at the end, so a failure here leaves it as it was.
    if (!HxCollectionFile::read(image, map, &error, &shortEntries)) {
        if (error.startsWith(QLatin1String("BAD_FILE"))) {
            qCDebug(hxlib_dbg).noquote() << error;
        }
        return error;
    }
    if (shortEntries > 0) {
        // An empty row saved among the presets tells no product; at the head
        // of a collection it would hide the product of all the others.
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Rejecting invalid preset data: %1 entries too short for a preset")
                   .arg(shortEntries);
    }
    HxCollectionImage sorted;
    for (auto it = map.begin(); it != map.end();) {
        const HxMidiDataList_t& presets = it.value();
        // Without a first preset nothing tells the pedal, so an empty collection stays among the
        // shown ones.
        if (presets.isEmpty()) {
            ++it;
            continue;
        }
        const HxMidiData& first = presets.first();
        // The first preset speaks for the whole collection: byte 5 is passed as the product and
        // byte 4 as the family.
        const HxPresetDescription desc(byteOr(first, 5, 255), byteOr(first, 4, 255));
        if (desc.presetCount > 0 && !desc.isFamilyWide()) {
            ++it;
            continue;
        }
        // Kept whole for the next save, which would otherwise destroy it.
        const QString warning =
            QStringLiteral("The collection \"%1\" holds presets of a pedal this program does "
                           "not know (family %2, product %3): it is not shown, and kept in the "
                           "file as it is")
                .arg(QFileInfo(it.key()).baseName())
                .arg(byteOr(first, 4, 255))
                .arg(byteOr(first, 5, 255));
        qCWarning(hxlib_errors).noquote() << warning;
        sorted.warnings << warning;
        sorted.kept.insert(it.key(), it.value());
        // erase() returns the entry after the removed one, which is why the loop header does not
        // advance the iterator and the other branches do so themselves.
        it = map.erase(it);
    }
    // Runs after the unknown collections have left the map, so their bytes stay unchanged.
    removeFactoryOpcodes(map);
    sorted.shown = map;
    *out = sorted;
    return QString();
}

QString HxCollectionImage::readFile(const QString& path, QByteArray* image)
{
    constexpr qint64 maxFileSize = HxCollectionFile::maxFileBytes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(hxlib_dbg) << "BAD_FILE_FORMAT";
        return file.errorString();
    }
    // Checked before reading, so an oversized file is not loaded. The read below asks for one byte
    // more than the limit: a file that grew in between then exceeds the bound and is refused by
    // HxCollectionFile::read() instead of being taken cut short.
    if (file.size() > maxFileSize) {
        return QStringLiteral("the file is larger than %1 bytes").arg(maxFileSize);
    }
    *image = file.read(maxFileSize + 1);
    return QString();
}

// These are defined here because the header only declares HxProjTreeItem, and destroying the
// unique_ptr nodes needs the complete type.
HxCollectionRead::HxCollectionRead() = default;
HxCollectionRead::HxCollectionRead(HxCollectionRead&&) noexcept = default;
HxCollectionRead& HxCollectionRead::operator=(HxCollectionRead&&) noexcept = default;
HxCollectionRead::~HxCollectionRead() = default;

HxCollectionRead HxCollectionRead::of(const QString& path)
{
    HxCollectionRead read;
    read.path = path;
    QByteArray bytes;
    read.error = HxCollectionImage::readFile(path, &bytes);
    if (read.error.isEmpty()) {
        read.error = HxCollectionImage::sort(bytes, &read.image);
    }
    if (!read.error.isEmpty()) {
        return read;
    }
    const HxPresetFilesMap_t& shown = read.image.shown;
    for (auto it = shown.constBegin(); it != shown.constEnd(); ++it) {
        // An empty collection stays in image.shown but gets no node, so there can be fewer nodes
        // than map entries.
        if (!it.value().isEmpty()) {
            read.nodes.push_back(std::make_unique<HxProjTreeItem>(it.key(), it.value(), nullptr));
        }
    }
    return read;
}

QString HxCollectionImage::writeFile(const QString& path, const QByteArray& image)
{
    // QSaveFile writes to a temporary file and puts it in place of the old one on commit(). If any
    // step fails, the old file remains.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit()) {
        return file.errorString();
    }
    return QString();
}

// Expects two levels, collections under the root and presets under each. The map has one entry for
// a path, so paths in the tree must differ.
HxPresetFilesMap_t HxCollectionImage::collections(const HxProjTreeItem& root)
{
    HxPresetFilesMap_t map;
    for (int i = 0; i < root.childCount(); ++i) {
        const HxProjTreeItem* child = root.child(i);
        HxMidiDataList_t presets;
        for (int j = 0; j < child->childCount(); ++j) {
            presets << child->child(j)->presetData();
        }
        map.insert(child->filePath(), presets);
    }
    return map;
}

QByteArray HxCollectionImage::write(const HxProjTreeItem& root, const HxPresetFilesMap_t& kept)
{
    QStringList labels;
    for (int i = 0; i < root.columnCount(); ++i) {
        labels << root.data(i).toString();
    }
    HxPresetFilesMap_t map = collections(root);
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
        map.insert(it.key(), it.value());
    }
    return HxCollectionFile::write(labels, map, QCoreApplication::applicationVersion());
}

void HxCollectionImage::removeFactoryOpcodes(HxPresetFilesMap_t& map)
{
    for (auto it = map.begin(); it != map.end(); ++it) {
        int changed = 0;
        for (HxMidiData& preset : it.value()) {
            // Byte 6 exists only from a size of 7 on, while the reader already accepts presets of
            // 6 bytes.
            if (preset.size() >= 7 && preset.at(opcodeByte) == factoryDumpOpcode) {
                preset[opcodeByte] = presetDumpOpcode;
                ++changed;
            }
        }
        if (changed > 0 && hxlib_dbg().isDebugEnabled()) {
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("Updated %1 presets in collection %2 (remove factory opcode)")
                       .arg(changed)
                       .arg(it.key());
        }
    }
}

HxCollectionFile::Usage HxCollectionImage::usage(const HxProjTreeItem& root,
                                                 const HxPresetFilesMap_t& kept)
{
    // A text takes a 4-byte length and 2 bytes for each UTF-16 unit: "ProjectName" with 11 takes
    // 26.
    const auto text = [](const QString& t) { return 4 + 2 * qint64(t.size()); };
    HxCollectionFile::Usage u;
    // The 8 bytes are the magic and the version; the last two fours are the header value count and
    // the collection count.
    u.bytes = 8 + text(QCoreApplication::applicationVersion()) +
              text(QStringLiteral("ProjectName")) + 4 + 4;
    for (int i = 0; i < root.columnCount(); ++i) {
        // Each label is a variant, whose type id (4 bytes) and null flag (1 byte) come before the
        // text.
        u.bytes += 5 + text(root.data(i).toString());
    }
    // Every row counted as a whole preset: an upper bound, found without
    // visiting the presets.
    for (int i = 0; i < root.childCount(); ++i) {
        const HxProjTreeItem* node = root.child(i);
        u.collections += 1;
        u.presets += node->childCount();
        // A collection of 3 rows counts 3 * 654 = 1962 bytes for its presets, however short they
        // are.
        u.bytes +=
            HxCollectionFile::entryBytes(node->filePath()) +
            node->childCount() * HxCollectionFile::presetBytes(HxCollectionFile::maxPresetSize);
    }
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
        u.collections += 1;
        u.presets += it.value().size();
        u.bytes += HxCollectionFile::entryBytes(it.key());
        // Kept presets are lists at hand without nodes, so their real sizes are added.
        for (const HxMidiData& preset : it.value()) {
            u.bytes += HxCollectionFile::presetBytes(preset.size());
        }
    }
    return u;
}
