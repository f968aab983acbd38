#include "cmn/qt/qcmn/HxProjTreeModel.h"

#include "cmn/qt/qcmn/AddPresetBundleCommand.h"
#include "cmn/qt/qcmn/HxCollectionFile.h"
#include "cmn/qt/qcmn/HxFileSource.h"
#include "cmn/qt/qcmn/HxPresetDragData.h"
#include "cmn/qt/qcmn/HxPresetSelection.h"
#include "cmn/qt/qcmn/HxPresetStream.h"
#include "cmn/qt/qcmn/InsertCollectionPresetsCommand.h"
#include "cmn/qt/qcmn/RemovePresetCommand.h"
#include "cmn/qt/qcmn/SwapCollectionPresetsCommand.h"
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "devices/HxPresetChecks.h"
#include "midilib/HxLogCategories.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMimeData>
#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUndoCommand>
#include <QUrl>

namespace {

constexpr int familyWideProduct = 0x7F;
constexpr int familyId = 0x12;
constexpr int iconHeight = 20;
constexpr int minimumRowHeight = 20;
constexpr quint8 factoryDumpOpcode = 0x65;
constexpr quint8 presetDumpOpcode = 0x62;
constexpr int opcodeByte = 6;
const QString collectionFormat = QStringLiteral("application/x-vlmcollection");

int byteOr(const HxMidiData& md, int i, int missing)
{
    return i < md.size() ? md.at(i) : missing;
}

HxMidiDataList_t joinedPresets(const QList<HxPresetEntry>& entries)
{
    HxMidiDataList_t presets;
    for (const HxPresetEntry& entry : entries) {
        presets.append(entry.presets);
    }
    return presets;
}

// The path's file name with " (n)" before its first dot, so the shown name
// (the file name up to that dot) differs too.
QString numberedPath(const QString& path, int n)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.indexOf(QLatin1Char('.'), slash + 1);
    const int at = dot < 0 ? path.size() : dot;
    return path.left(at) + QStringLiteral(" (%1)").arg(n) + path.mid(at);
}

} // namespace

HxProjTreeModel::HxProjTreeModel(const QStringList& headers, const QString&, QObject* parent)
    : QAbstractItemModel(parent), m_description(familyWideProduct, familyId),
      m_headerLabels(headers)
{
    m_rootItem = makeRoot();
    const auto rowsChanged = [this] { rowsChangedOutsideCommand(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(this, &QAbstractItemModel::modelReset, this, rowsChanged);
}

HxProjTreeModel::~HxProjTreeModel() = default;

void HxProjTreeModel::rowsChangedOutsideCommand()
{
    if (m_commandDepth == 0) {
        emit historyInvalidated();
    }
}

void HxProjTreeModel::setModified(bool modified)
{
    m_modified = modified;
    if (modified && !m_loading) {
        emit changed();
    }
}

std::unique_ptr<HxProjTreeItem> HxProjTreeModel::makeRoot() const
{
    QVector<QVariant> labels;
    for (const QString& label : m_headerLabels) {
        labels << label;
    }
    return std::make_unique<HxProjTreeItem>(labels, nullptr);
}

void HxProjTreeModel::setFontMetrics(const QFontMetrics& metrics)
{
    m_fontMetrics = std::make_unique<QFontMetrics>(metrics);
}

QModelIndex HxProjTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) {
        return QModelIndex();
    }
    if (column < 0 || column >= columnCount()) {
        return QModelIndex();
    }
    HxProjTreeItem* child = nodeAt(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex HxProjTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return QModelIndex();
    }
    HxProjTreeItem* parentNode = nodeAt(index)->parentItem();
    if (!parentNode || parentNode == m_rootItem.get()) {
        return QModelIndex();
    }
    return createIndex(parentNode->childNumber(), 0, parentNode);
}

int HxProjTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    return nodeAt(parent)->childCount();
}

int HxProjTreeModel::columnCount(const QModelIndex&) const
{
    return m_rootItem->columnCount();
}

HxProjTreeItem* HxProjTreeModel::nodeAt(const QModelIndex& index) const
{
    if (index.isValid() && index.model() == this) {
        if (auto* node = static_cast<HxProjTreeItem*>(index.internalPointer())) {
            return node;
        }
    }
    return m_rootItem.get();
}

QVariant HxProjTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    const HxProjTreeItem* node = nodeAt(index);
    const int column = index.column();
    const bool preset = node->nodeType() == HxProjTreeItem::PresetData;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (preset && column == 1) {
            return node->data(column).toString().toUpper();
        }
        return node->data(column);
    case Qt::DecorationRole:
        if (column == 1) {
            return preset ? QVariant(node->description().presetColor(node->presetData(), 190))
                          : QVariant();
        }
        if (node->nodeType() == HxProjTreeItem::PresetFile) {
            const QPixmap icon =
                QPixmap(node->iconPath()).scaledToHeight(iconHeight, Qt::SmoothTransformation);
            m_iconWidth = icon.width();
            return icon;
        }
        return QPixmap();
    case Qt::SizeHintRole: {
        const QVariant value = node->data(column);
        if (!value.isValid() || value.toString().isEmpty() || !m_fontMetrics) {
            return QVariant();
        }
        int width = m_fontMetrics->horizontalAdvance(value.toString().toUpper());
        if (column == 0) {
            width += m_iconWidth;
        }
        return QSize(width, qMax(m_fontMetrics->height(), minimumRowHeight));
    }
    case Qt::UserRole:
        if (node->nodeType() == HxProjTreeItem::PresetFile) {
            return node->filePath();
        }
        return preset ? QVariant(node->presetData().toHexString(' ')) : QVariant();
    case Qt::UserRole + 1: {
        if (node->nodeType() != HxProjTreeItem::PresetFile) {
            return QVariant();
        }
        QVariantList bytes;
        for (const HxMidiData& md : collectionPresets(node)) {
            bytes << md.bytes();
        }
        return bytes;
    }
    default:
        return QVariant();
    }
}

bool HxProjTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid()) {
        return false;
    }
    HxProjTreeItem* node = nodeAt(index);
    QVariant stored = value;
    const bool collectionName =
        node->nodeType() == HxProjTreeItem::PresetFile && index.column() == 0;
    if (collectionName) {
        // Two collections of one path would be one in the file.
        const QString folder = QFileInfo(node->filePath()).path();
        const QString wanted = folder + QLatin1Char('/') + value.toString();
        if (2 * qint64(wanted.size()) > HxCollectionFile::maxTextBytes) {
            m_lastError = QStringLiteral("A collection name of %1 characters is too long")
                              .arg(value.toString().size());
            emit editRefused(m_lastError);
            return false;
        }
        stored = QFileInfo(uniquePath(wanted, node)).fileName();
        countPath(node, -1);
    }
    const bool done = node->setData(index.column(), stored);
    if (collectionName) {
        countPath(node, +1);
    }
    if (!done) {
        return false;
    }
    setModified(true);
    emit dataChanged(index, index);
    return true;
}

QVariant HxProjTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return m_rootItem->data(section);
    }
    return QVariant();
}

bool HxProjTreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                    int role)
{
    if (role != Qt::EditRole || orientation != Qt::Horizontal) {
        return false;
    }
    if (!m_rootItem->setData(section, value)) {
        return false;
    }
    emit headerDataChanged(orientation, section, section);
    return true;
}

QStringList HxProjTreeModel::mimeTypes() const
{
    return HxPresetStream::dragMimeTypes();
}

QMimeData* HxProjTreeModel::mimeData(const QModelIndexList& indexes) const
{
    HxPresetDragData drag;
    bool collections = false;
    m_dragNodes.clear();
    for (const QModelIndex& index : indexes) {
        if (!index.isValid() || index.column() != 0) {
            continue;
        }
        const HxProjTreeItem* node = nodeAt(index);
        if (node->nodeType() == HxProjTreeItem::PresetData) {
            const HxMidiData preset = node->presetData();
            drag.addToStream(preset, QPoint(index.row(), 0));
            drag.addFile(node->description().presetName(preset), preset, preset.toHexString());
            m_dragNodes << QPersistentModelIndex(index);
        } else if (node->nodeType() == HxProjTreeItem::PresetFile) {
            QByteArray all;
            const HxMidiDataList_t presets = collectionPresets(node);
            for (int i = 0; i < presets.size(); ++i) {
                drag.addToStream(presets.at(i), QPoint(i, 0));
                all.append(presets.at(i).bytes());
            }
            drag.addFile(node->collectionName(), HxMidiData(all), HxMidiData(all).toHexString());
            collections = true;
        }
    }
    HxFileSource* mime = drag.makeMimeData();
    if (collections) {
        mime->setData(collectionFormat, QByteArrayLiteral("collection"));
    }
    return mime;
}

Qt::DropActions HxProjTreeModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions HxProjTreeModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

bool HxProjTreeModel::insertRows(int position, int rows, const QModelIndex& parent)
{
    HxProjTreeItem* node = nodeAt(parent);
    if (position < 0 || position > node->childCount() || rows < 1) {
        return false;
    }
    const bool inCollection = node != m_rootItem.get();
    if (inCollection &&
        node->childCount() + qint64(rows) > HxCollectionFile::maxPresetsPerCollection) {
        m_lastError = QStringLiteral("A collection holds at most %1 rows")
                          .arg(HxCollectionFile::maxPresetsPerCollection);
        emit editRefused(m_lastError);
        return false;
    }
    const qint64 rowBytes =
        inCollection ? HxCollectionFile::presetBytes(0) : HxCollectionFile::entryBytes(QString());
    if (!roomFor(inCollection ? 0 : rows, 0, rows * rowBytes).isEmpty()) {
        return false;
    }
    beginInsertRows(parent, position, position + rows - 1);
    const bool done = node->insertChildren(position, rows, m_rootItem->columnCount());
    endInsertRows();
    setModified(true);
    return done;
}

bool HxProjTreeModel::insertColumns(int position, int columns, const QModelIndex& parent)
{
    if (position < 0 || position > columnCount() || columns < 1) {
        return false;
    }
    // The file keeps a header value per column.
    if (columnCount() + qint64(columns) > HxCollectionFile::maxHeaderValues) {
        m_lastError = QStringLiteral("Refused: the tree has at most %1 columns")
                          .arg(HxCollectionFile::maxHeaderValues);
        emit editRefused(m_lastError);
        return false;
    }
    beginInsertColumns(parent, position, position + columns - 1);
    const bool done = m_rootItem->insertColumns(position, columns);
    endInsertColumns();
    return done;
}

bool HxProjTreeModel::removeRows(int position, int rows, const QModelIndex& parent)
{
    HxProjTreeItem* node = nodeAt(parent);
    const HxProjTreeItem* first = node->child(position);
    qCDebug(hxlib_dbg) << (first && first->nodeType() == HxProjTreeItem::PresetFile
                               ? "Removing Collection"
                               : "Removing File");
    if (position < 0 || rows < 1 || position + rows > node->childCount()) {
        return false;
    }
    beginRemoveRows(parent, position, position + rows - 1);
    for (int i = position; i < position + rows; ++i) {
        countPath(node->child(i), -1);
    }
    const bool done = node->removeChildren(position, rows);
    endRemoveRows();
    setModified(true);
    return done;
}

bool HxProjTreeModel::removeColumns(int position, int columns, const QModelIndex& parent)
{
    if (position < 0 || columns < 1 || position + columns > columnCount()) {
        return false;
    }
    beginRemoveColumns(parent, position, position + columns - 1);
    const bool done = m_rootItem->removeColumns(position, columns);
    endRemoveColumns();
    if (m_rootItem->columnCount() == 0) {
        removeRows(0, rowCount());
    }
    return done;
}

Qt::ItemFlags HxProjTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    }
    Qt::ItemFlags f =
        QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == 0) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool HxProjTreeModel::pathTaken(const QString& path, const HxProjTreeItem* except) const
{
    const int use = m_pathUse.value(path);
    const bool ownPath =
        except && except->nodeType() == HxProjTreeItem::PresetFile && except->filePath() == path;
    return use - (ownPath ? 1 : 0) > 0;
}

void HxProjTreeModel::countPath(const HxProjTreeItem* node, int delta)
{
    if (!node || node->nodeType() != HxProjTreeItem::PresetFile) {
        return;
    }
    int& use = m_pathUse[node->filePath()];
    use += delta;
    if (use <= 0) {
        m_pathUse.remove(node->filePath());
    }
}

QString HxProjTreeModel::uniquePath(const QString& path, const HxProjTreeItem* except) const
{
    if (!pathTaken(path, except)) {
        return path;
    }
    // Numbers go on from the last one given for this path: a freed lower
    // number is not looked for again, so n copies take n steps.
    int& n = m_nextNumber[path];
    n = qMax(n, 2);
    QString unique = numberedPath(path, n++);
    while (pathTaken(unique, except)) {
        unique = numberedPath(path, n++);
    }
    return unique;
}

HxCollectionFile::Usage HxProjTreeModel::usage() const
{
    const auto text = [](const QString& t) { return 4 + 2 * qint64(t.size()); };
    HxCollectionFile::Usage u;
    u.bytes = 8 + text(QCoreApplication::applicationVersion()) +
              text(QStringLiteral("ProjectName")) + 4 + 4;
    for (int i = 0; i < m_rootItem->columnCount(); ++i) {
        u.bytes += 5 + text(m_rootItem->data(i).toString());
    }
    // Every row counted as a whole preset: an upper bound, found without
    // visiting the presets.
    for (int i = 0; i < m_rootItem->childCount(); ++i) {
        const HxProjTreeItem* node = m_rootItem->child(i);
        u.collections += 1;
        u.presets += node->childCount();
        u.bytes +=
            HxCollectionFile::entryBytes(node->filePath()) +
            node->childCount() * HxCollectionFile::presetBytes(HxCollectionFile::maxPresetSize);
    }
    for (auto it = m_keptCollections.constBegin(); it != m_keptCollections.constEnd(); ++it) {
        u.collections += 1;
        u.presets += it.value().size();
        u.bytes += HxCollectionFile::entryBytes(it.key());
        for (const HxMidiData& preset : it.value()) {
            u.bytes += HxCollectionFile::presetBytes(preset.size());
        }
    }
    return u;
}

QString HxProjTreeModel::roomFor(qint64 collections, qint64 presets, qint64 bytes)
{
    if (m_loading) {
        // What a load adds was bounded by the reader.
        return QString();
    }
    HxCollectionFile::Usage u = usage();
    u.collections += collections;
    u.presets += presets;
    u.bytes += bytes;
    const QString over = HxCollectionFile::overBound(u);
    if (!over.isEmpty()) {
        m_lastError = QStringLiteral("Refused: the preset collections would need %1, more than "
                                     "a collection file may hold")
                          .arg(over);
        qCWarning(hxlib_errors).noquote() << m_lastError;
        emit editRefused(m_lastError);
    }
    return over;
}

QModelIndex HxProjTreeModel::addCollection(const QString& path, const HxMidiDataList_t& presets,
                                           bool announce, int position)
{
    const int at = position == -1 ? m_rootItem->childCount() : position;
    if (at < 0 || at > m_rootItem->childCount()) {
        return QModelIndex();
    }
    const QString unique = uniquePath(path, nullptr);
    if (2 * qint64(unique.size()) > HxCollectionFile::maxTextBytes) {
        m_lastError = QStringLiteral("Refused: a collection path of %1 characters is too long")
                          .arg(unique.size());
        emit editRefused(m_lastError);
        return QModelIndex();
    }
    if (!m_loading && presets.size() > int(HxCollectionFile::maxPresetsPerCollection)) {
        m_lastError = QStringLiteral("Refused: %1 presets are more than the %2 a collection holds")
                          .arg(presets.size())
                          .arg(HxCollectionFile::maxPresetsPerCollection);
        emit editRefused(m_lastError);
        return QModelIndex();
    }
    if (!roomFor(1, presets.size(),
                 HxCollectionFile::entryBytes(unique) +
                     presets.size() *
                         HxCollectionFile::presetBytes(HxCollectionFile::maxPresetSize))
             .isEmpty()) {
        return QModelIndex();
    }
    auto node = std::make_unique<HxProjTreeItem>(unique, presets, m_rootItem.get());
    HxProjTreeItem* added = node.get();
    if (announce) {
        beginInsertRows(QModelIndex(), at, at);
    }
    m_rootItem->insertChild(at, std::move(node));
    countPath(added, +1);
    if (announce) {
        endInsertRows();
    }
    setModified(true);
    return createIndex(at, 0, added);
}

QModelIndex HxProjTreeModel::addAutoSave(const HxMidiDataList_t& presets)
{
    static const QRegularExpression autoSaveName(QStringLiteral("^Auto Save(?: \\((\\d+)\\))?$"));
    const auto numberOf = [](const HxProjTreeItem* node) {
        const QRegularExpressionMatch m = autoSaveName.match(node->collectionName());
        if (node->nodeType() != HxProjTreeItem::PresetFile || !m.hasMatch()) {
            return 0;
        }
        return m.capturedLength(1) > 0 ? m.captured(1).toInt() : 1;
    };
    // Numbered after every Auto Save there is, so the numbers tell their age.
    int newest = 0;
    for (int i = 0; i < m_rootItem->childCount(); ++i) {
        newest = qMax(newest, numberOf(m_rootItem->child(i)));
    }
    const QString name = newest == 0 ? QStringLiteral("Auto Save")
                                     : QStringLiteral("Auto Save (%1)").arg(newest + 1);
    return addCollection(name, presets, true);
}

QModelIndex HxProjTreeModel::indexOfItem(const HxProjTreeItem* node) const
{
    // By the parent links: a collection under the root, or a preset under a
    // collection under the root; nothing deeper, nothing detached.
    if (!node || !node->parentItem()) {
        return QModelIndex();
    }
    const HxProjTreeItem* parentNode = node->parentItem();
    if (parentNode != m_rootItem.get() && parentNode->parentItem() != m_rootItem.get()) {
        return QModelIndex();
    }
    if (parentNode != m_rootItem.get() && parentNode->childNumber() < 0) {
        return QModelIndex();
    }
    const int row = node->childNumber();
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<HxProjTreeItem*>(node));
}

HxMidiDataList_t HxProjTreeModel::collectionPresets(const HxProjTreeItem* node) const
{
    HxMidiDataList_t presets;
    if (!node || node->nodeType() != HxProjTreeItem::PresetFile) {
        return presets;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->nodeType() == HxProjTreeItem::PresetData) {
            presets << node->child(i)->presetData();
        }
    }
    return presets;
}

HxPresetFilesMap_t HxProjTreeModel::presetFilesMap(const HxProjTreeItem* node) const
{
    HxPresetFilesMap_t map;
    if (!node) {
        return map;
    }
    if (node->nodeType() == HxProjTreeItem::PresetFile) {
        map.insert(node->collectionName(), collectionPresets(node));
        return map;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        const HxProjTreeItem* child = node->child(i);
        HxMidiDataList_t presets;
        for (int j = 0; j < child->childCount(); ++j) {
            presets << child->child(j)->presetData();
        }
        map.insert(child->filePath(), presets);
    }
    return map;
}

bool HxProjTreeModel::saveProject(const QString& path)
{
    if (hxlib_chkpt().isDebugEnabled()) {
        qCDebug(hxlib_chkpt).noquote() << QStringLiteral("CHECKPOINT(") + path.toUpper() + ')';
    }
    if (!m_failedLoadPath.isEmpty() &&
        QFileInfo(path).absoluteFilePath() == QFileInfo(m_failedLoadPath).absoluteFilePath()) {
        m_lastError = QStringLiteral("%1 was not loaded; it is left as it is").arg(path);
        qCWarning(hxlib_errors).noquote() << m_lastError;
        return false;
    }
    const QString over = HxCollectionFile::overBound(usage());
    if (!over.isEmpty()) {
        // Never a file the reader would refuse: the one on disk stays.
        m_lastError = QStringLiteral("The preset collections need %1, more than a collection "
                                     "file may hold; remove some and save again")
                          .arg(over);
        qCWarning(hxlib_errors).noquote() << m_lastError;
        return false;
    }
    const QByteArray image = projectData().first().bytes();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit()) {
        m_lastError = QStringLiteral("Unable to save the collections to %1: %2")
                          .arg(path, file.errorString());
        qCWarning(hxlib_errors).noquote() << m_lastError;
        return false;
    }
    m_lastError.clear();
    setModified(false);
    return true;
}

HxMidiDataList_t HxProjTreeModel::projectData() const
{
    QStringList labels;
    for (int i = 0; i < m_rootItem->columnCount(); ++i) {
        labels << m_rootItem->data(i).toString();
    }
    // The kept collections go back as they came; no tree path equals their keys.
    HxPresetFilesMap_t map = presetFilesMap(m_rootItem.get());
    for (auto it = m_keptCollections.constBegin(); it != m_keptCollections.constEnd(); ++it) {
        map.insert(it.key(), it.value());
    }
    return {
        HxMidiData(HxCollectionFile::write(labels, map, QCoreApplication::applicationVersion()))};
}

bool HxProjTreeModel::loadProject(const QString& path)
{
    if (hxlib_chkpt().isDebugEnabled()) {
        qCDebug(hxlib_chkpt).noquote() << QStringLiteral("CHECKPOINT(") + path.toUpper() + ')';
    }
    constexpr qint64 maxFileSize = HxCollectionFile::maxFileBytes;
    QFile file(path);
    QString error;
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(hxlib_dbg) << "BAD_FILE_FORMAT";
        error = file.errorString();
    } else if (file.size() > maxFileSize) {
        error = QStringLiteral("the file is larger than %1 bytes").arg(maxFileSize);
    } else {
        error = applyProjectData(file.read(maxFileSize + 1));
    }
    if (!error.isEmpty()) {
        // The save at exit must not replace what could not be read.
        m_failedLoadPath = path;
        m_lastError = QStringLiteral("Unable to load the collections of %1: %2").arg(path, error);
        qCWarning(hxlib_errors).noquote() << m_lastError;
        return false;
    }
    m_failedLoadPath.clear();
    m_lastError.clear();
    return true;
}

bool HxProjTreeModel::loadProjectData(const QByteArray& image)
{
    m_lastError = applyProjectData(image);
    return m_lastError.isEmpty();
}

QString HxProjTreeModel::applyProjectData(const QByteArray& image)
{
    HxPresetFilesMap_t map;
    QString error;
    int shortEntries = 0;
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
    QStringList warnings;
    HxPresetFilesMap_t kept;
    for (auto it = map.begin(); it != map.end();) {
        const HxMidiDataList_t& presets = it.value();
        if (presets.isEmpty()) {
            ++it;
            continue;
        }
        const HxMidiData& first = presets.first();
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
        warnings << warning;
        kept.insert(it.key(), it.value());
        it = map.erase(it);
    }
    removeFactoryOpcodes(map);
    beginResetModel();
    m_loading = true;
    m_pressIndex = QModelIndex();
    m_dragNodes.clear();
    m_rootItem = makeRoot();
    m_keptCollections = kept;
    m_loadWarnings = warnings;
    m_pathUse.clear();
    m_nextNumber.clear();
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
        m_pathUse[it.key()] += 1;
    }
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.value().isEmpty()) {
            addCollection(it.key(), it.value(), false, -1);
        }
    }
    m_loading = false;
    endResetModel();
    setModified(false);
    return QString();
}

void HxProjTreeModel::removeFactoryOpcodes(HxPresetFilesMap_t& map)
{
    for (auto it = map.begin(); it != map.end(); ++it) {
        int changed = 0;
        for (HxMidiData& preset : it.value()) {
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

void HxProjTreeModel::postCommand(QUndoCommand* cmd)
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&HxProjTreeModel::newCommand);
    if (isSignalConnected(signal)) {
        emit newCommand(cmd);
        return;
    }
    std::unique_ptr<QUndoCommand> owned(cmd);
    owned->redo();
}

void HxProjTreeModel::postRemoveCommand(int row, int count, const QModelIndex& parent)
{
    postCommand(new RemovePresetCommand(this, row, count, locationOf(parent).collectionRow));
}

HxTreeLocation HxProjTreeModel::locationOf(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return {};
    }
    const QModelIndex up = index.parent();
    if (!up.isValid()) {
        return {index.row(), -1};
    }
    return {up.row(), index.row()};
}

QModelIndex HxProjTreeModel::indexAt(const HxTreeLocation& location) const
{
    const QModelIndex collection = index(location.collectionRow, 0);
    if (location.row < 0 || !collection.isValid()) {
        return collection;
    }
    return index(location.row, 0, collection);
}

std::vector<std::unique_ptr<HxProjTreeItem>> HxProjTreeModel::takeRows(int collectionRow, int row,
                                                                       int count)
{
    std::vector<std::unique_ptr<HxProjTreeItem>> nodes;
    const QModelIndex parent = collectionRow < 0 ? QModelIndex() : index(collectionRow, 0);
    if (collectionRow >= 0 && !parent.isValid()) {
        return nodes;
    }
    HxProjTreeItem* node = nodeAt(parent);
    if (row < 0 || count < 1 || row + count > node->childCount()) {
        return nodes;
    }
    beginRemoveRows(parent, row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        nodes.push_back(node->takeChild(row));
        countPath(nodes.back().get(), -1);
    }
    endRemoveRows();
    setModified(true);
    return nodes;
}

void HxProjTreeModel::putRows(int collectionRow, int row,
                              std::vector<std::unique_ptr<HxProjTreeItem>> nodes)
{
    const QModelIndex parent = collectionRow < 0 ? QModelIndex() : index(collectionRow, 0);
    HxProjTreeItem* node = nodeAt(parent);
    const int count = static_cast<int>(nodes.size());
    if (count == 0 || (collectionRow >= 0 && !parent.isValid()) || row < 0 ||
        row > node->childCount()) {
        return;
    }
    beginInsertRows(parent, row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        HxProjTreeItem* put = nodes[static_cast<size_t>(i)].get();
        node->insertChild(row + i, std::move(nodes[static_cast<size_t>(i)]));
        countPath(put, +1);
    }
    endInsertRows();
    setModified(true);
}

int HxProjTreeModel::insertPresetsAt(int collectionRow, int position,
                                     const HxMidiDataList_t& presets, int* at)
{
    const QModelIndex parent = index(collectionRow, 0);
    if (!parent.isValid()) {
        return 0;
    }
    HxProjTreeItem* node = nodeAt(parent);
    const int first = position < 0 ? node->childCount() : position;
    if (at) {
        *at = first;
    }
    HxPresetDescription desc = node->description();
    if (desc.deviceHeader.isEmpty() && !presets.isEmpty()) {
        const HxMidiData& p = presets.first();
        desc = HxPresetDescription(byteOr(p, 5, 255), byteOr(p, 4, 255));
    }
    int valid = 0;
    for (const HxMidiData& preset : presets) {
        valid += isValidPresetSysex(desc, preset) ? 1 : 0;
    }
    if (valid == 0 || first > node->childCount()) {
        // Logs why each preset, or the position, is refused.
        node->insertPresets(presets, desc, first);
        return 0;
    }
    if (node->childCount() + valid > int(HxCollectionFile::maxPresetsPerCollection)) {
        m_lastError = QStringLiteral("Refused: %1 presets more would be more than the %2 a "
                                     "collection holds")
                          .arg(valid)
                          .arg(HxCollectionFile::maxPresetsPerCollection);
        qCWarning(hxlib_errors).noquote() << m_lastError;
        emit editRefused(m_lastError);
        return 0;
    }
    if (!roomFor(0, valid, valid * HxCollectionFile::presetBytes(HxCollectionFile::maxPresetSize))
             .isEmpty()) {
        return 0;
    }
    beginInsertRows(parent, first, first + valid - 1);
    int inserted = 0;
    node->insertPresets(presets, desc, first, &inserted);
    endInsertRows();
    setModified(true);
    return inserted;
}

bool HxProjTreeModel::swapPresets(const HxTreeLocation& a, const HxTreeLocation& b)
{
    const QModelIndex ia = indexAt(a);
    const QModelIndex ib = indexAt(b);
    if (a.row < 0 || b.row < 0 || !ia.isValid() || !ib.isValid()) {
        return false;
    }
    HxProjTreeItem* na = nodeAt(ia);
    HxProjTreeItem* nb = nodeAt(ib);
    const HxMidiData pa = na->presetData();
    const HxMidiData pb = nb->presetData();
    if (!na->setPresetData(pb)) {
        return false;
    }
    if (!nb->setPresetData(pa)) {
        na->setPresetData(pa);
        return false;
    }
    emit dataChanged(ia, ia.siblingAtColumn(columnCount() - 1));
    emit dataChanged(ib, ib.siblingAtColumn(columnCount() - 1));
    setModified(true);
    return true;
}

void HxProjTreeModel::viewportEntered()
{
    m_droppedFiles.clear();
}

QList<HxPresetEntry> HxProjTreeModel::presetEntriesFromMimeData(const QMimeData* data,
                                                                Qt::DropAction action, int row,
                                                                int column,
                                                                const QModelIndex& parent,
                                                                bool withoutDownload) const
{
    if (!data) {
        return {};
    }
    HxPresetEntry model;
    model.copy = action == Qt::CopyAction ? 1 : 0;
    model.dropRow = row;
    model.dropColumn = column;
    model.dropParent = parent;
    // Presets in the program's own stream are taken from it, whatever files
    // the drag also offers: nothing needs reading from disk.
    if (data->hasFormat(HxPresetStream::mimeType)) {
        const HxPresetSelection selection = HxPresetSelection::fromMimeData(data, m_description);
        if (!selection.isEmpty()) {
            HxPresetEntry entry = model;
            entry.presets = selection.presets();
            entry.product = selection.description().productId;
            entry.family = selection.description().familyId;
            return {entry};
        }
    }
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) {
        return {};
    }
    if (urls.first().toDisplayString().startsWith(QLatin1String("http"))) {
        return withoutDownload ? QList<HxPresetEntry>() : linkEntries(data, model);
    }
    return fileEntries(urls, model);
}

QList<HxPresetEntry> HxProjTreeModel::fileEntries(const QList<QUrl>& urls,
                                                  const HxPresetEntry& model) const
{
    QList<HxPresetEntry> entries;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (path.isEmpty()) {
            continue;
        }
        auto cached = m_droppedFiles.constFind(path);
        if (cached == m_droppedFiles.constEnd()) {
            DroppedFile read;
            read.presets = HxPresetFiles::readPresetFile(path, m_description, &read.problems);
            cached = m_droppedFiles.insert(path, read);
        }
        m_dropNotes << cached->problems;
        const HxMidiDataList_t& presets = cached->presets;
        if (presets.isEmpty()) {
            continue;
        }
        HxPresetEntry entry = model;
        entry.presets = presets;
        entry.product = static_cast<quint8>(byteOr(presets.first(), 5, 255));
        entry.family = static_cast<quint8>(byteOr(presets.first(), 4, 255));
        entry.name = path + QStringLiteral(".dl");
        entry.sourceIndex = -1;
        entry.destinationIndex = entries.size();
        entries.append(entry);
    }
    return entries;
}

QList<HxPresetEntry> HxProjTreeModel::linkEntries(const QMimeData* data,
                                                  const HxPresetEntry& model) const
{
    if (!m_linkImport) {
        qCWarning(hxlib_errors) << "Links cannot be followed here";
        return {};
    }
    QString site = data->urls().first().toDisplayString();
    for (const char* prefix : {"http://", "https://", "www."}) {
        site.remove(QLatin1String(prefix));
    }
    site = site.section(QLatin1Char('.'), 0, 0);
    if (site.isEmpty()) {
        site = data->urls().first().toDisplayString();
    }
    m_downloadBusy = true;
    const HxMidiDataList_t downloads = m_linkImport(data, site);
    m_downloadBusy = false;
    QList<HxPresetEntry> entries;
    for (const HxMidiData& download : downloads) {
        HxMidiDataList_t presets;
        HxPresetFiles reader(m_description);
        reader.readBytes(download.bytes(), site, presets);
        m_dropNotes << reader.errors() << reader.skipped();
        if (presets.isEmpty()) {
            continue;
        }
        HxPresetEntry entry = model;
        entry.presets = presets;
        entry.product = static_cast<quint8>(byteOr(presets.first(), 5, 255));
        entry.family = static_cast<quint8>(byteOr(presets.first(), 4, 255));
        // Shown as the site and a number; the key stays apart from real files.
        entry.name = QStringLiteral("%1 %2.dl").arg(site).arg(entries.size() + 1);
        entry.destinationIndex = entries.size();
        entries.append(entry);
    }
    return entries;
}

bool HxProjTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                      int column, const QModelIndex& parent) const
{
    if (m_downloadBusy || !data) {
        return false;
    }
    m_dropNotes.clear();
    const QList<QUrl> urls = data->urls();
    if (!data->hasFormat(HxPresetStream::mimeType) && !urls.isEmpty() &&
        urls.first().toLocalFile().isEmpty()) {
        return bool(m_linkImport);
    }
    const QList<HxPresetEntry> entries =
        presetEntriesFromMimeData(data, action, row, column, parent, true);
    if (entries.isEmpty()) {
        return false;
    }
    const bool emptyArea = row < 0 && column < 0 && !parent.isValid();
    return emptyArea || dropTarget(parent, entries).node != nullptr;
}

bool HxProjTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                   int column, const QModelIndex& parent)
{
    m_dropNotes.clear();
    // A link drop waits for its download, and the tree may change meanwhile:
    // the place is followed by persistent indexes, never by its old rows.
    const QPersistentModelIndex target(parent);
    const bool onPresetNode =
        parent.isValid() && nodeAt(parent)->nodeType() == HxProjTreeItem::PresetData;
    const int oldCount = parent.isValid() ? rowCount(parent) : 0;
    const QPersistentModelIndex before =
        parent.isValid() && row >= 0 && row < oldCount ? index(row, 0, parent) : QModelIndex();
    QList<HxPresetEntry> entries =
        presetEntriesFromMimeData(data, action, row, column, parent, false);
    m_droppedFiles.clear();
    const QStringList notes = m_dropNotes;
    m_dropNotes.clear();
    bool dropped = false;
    QString gone;
    if (parent.isValid() && !target.isValid()) {
        gone = onPresetNode ? QStringLiteral("the preset it was dropped on")
                            : QStringLiteral("the collection it was dropped on");
    } else if (parent.isValid() && row >= 0 && row < oldCount && !before.isValid()) {
        gone = QStringLiteral("the preset it was to go before");
    }
    if (!entries.isEmpty() && !gone.isEmpty()) {
        m_lastError = QStringLiteral("Nothing was added: %1 was removed meanwhile").arg(gone);
        qCWarning(hxlib_errors).noquote() << m_lastError;
        emit editRefused(m_lastError);
    } else if (!entries.isEmpty()) {
        const QModelIndex place = target;
        int placeRow = row;
        if (before.isValid()) {
            placeRow = before.row();
        } else if (parent.isValid() && row == oldCount) {
            placeRow = rowCount(place);
        }
        for (HxPresetEntry& entry : entries) {
            entry.dropRow = placeRow;
            entry.dropParent = place;
        }
        const HxPresetEntry& first = entries.first();
        dropped = first.dropRow != -1 || first.dropColumn != -1 || first.dropParent.isValid()
                      ? dropIntoCollection(place, entries)
                      : dropAsNewCollections(entries);
    }
    // The readers' texts name the file and what of it was left out.
    if (!notes.isEmpty()) {
        emit dropNotice(notes);
    }
    return dropped;
}

HxProjTreeModel::DropTarget HxProjTreeModel::dropTarget(const QModelIndex& parent,
                                                        const QList<HxPresetEntry>& entries) const
{
    DropTarget target;
    target.insertionIndex = parent;
    if (!parent.isValid() || entries.isEmpty()) {
        return target;
    }
    HxProjTreeItem* node = nodeAt(parent);
    if (node->nodeType() != HxProjTreeItem::PresetData) {
        target.node = node;
        return target;
    }
    target.onPreset = true;
    target.insertionIndex = parent.parent();
    HxProjTreeItem* collection = node->parentItem();
    const HxPresetEntry& first = entries.first();
    const HxPresetDescription desc = collection ? collection->description() : HxPresetDescription();
    const bool sameProduct =
        desc.isFamilyWide() || (desc.productId == first.product && desc.familyId == first.family);
    if (collection && collection->nodeType() == HxProjTreeItem::PresetFile &&
        first.name.isEmpty() && sameProduct && parent.row() >= 0 &&
        parent.row() <= collection->childCount()) {
        target.node = collection;
    }
    return target;
}

bool HxProjTreeModel::dropAsNewCollections(const QList<HxPresetEntry>& entries)
{
    if (!entries.first().name.isEmpty()) {
        auto* parent = new QUndoCommand(QStringLiteral("New Preset Collection"));
        for (int i = entries.size() - 1; i >= 0; --i) {
            new AddPresetBundleCommand(this, entries.at(i).name, entries.at(i).presets, parent);
        }
        postCommand(parent);
        return true;
    }
    QSettings settings;
    const int n = settings.value(QStringLiteral("BundleTree/BundleNameInt"), 0).toInt();
    settings.setValue(QStringLiteral("BundleTree/BundleNameInt"), n + 1);
    const QString extension =
        settings.value(QStringLiteral("BundleTree/BundleFileExt"), QStringLiteral("syx"))
            .toString();
    const QString name = QStringLiteral("Collection %1").arg(n);
    const QString path =
        QStringLiteral("%1/%2.%3")
            .arg(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), name,
                 extension);
    postCommand(new AddPresetBundleCommand(this, path, joinedPresets(entries)));
    return true;
}

bool HxProjTreeModel::dropIntoCollection(const QModelIndex& parent,
                                         const QList<HxPresetEntry>& entries)
{
    const DropTarget target = dropTarget(parent, entries);
    if (!target.node) {
        return false;
    }
    const HxMidiDataList_t presets = joinedPresets(entries);
    if (m_pressIndex.isValid() && !m_dragNodes.isEmpty()) {
        const int row = target.onPreset ? parent.row() : entries.first().dropRow;
        return row >= 0 && swapInto(target, row, presets);
    }
    if (target.onPreset) {
        if (target.node->nodeType() != HxProjTreeItem::PresetFile) {
            return false;
        }
        const QModelIndex on = entries.first().dropParent;
        const int position = on.row() < 0 ? target.node->childCount() : on.row();
        postCommand(new InsertCollectionPresetsCommand(
            this, locationOf(target.insertionIndex).collectionRow, position, presets));
        return true;
    }
    return insertAtPosition(parent, entries, target.node);
}

// Each dragged preset node trades places with one row from \a row on: a swap
// of N presets exchanges N pairs and loses none.
bool HxProjTreeModel::swapInto(const DropTarget& target, int row, const HxMidiDataList_t& presets)
{
    HxProjTreeItem* collection = target.node;
    if (collection->nodeType() != HxProjTreeItem::PresetFile) {
        return false;
    }
    const int first = row == collection->childCount() ? row - 1 : row;
    const int count = m_dragNodes.size();
    if (count != presets.size() || first < 0 || first + count > collection->childCount()) {
        qCWarning(hxlib_errors) << "Swap refused: the dragged presets do not fit from row" << row;
        return false;
    }
    const int collectionRow = indexOfItem(collection).row();
    SwapCollectionPresetsCommand::Pairs pairs;
    for (int i = 0; i < count; ++i) {
        const QModelIndex dragged = m_dragNodes.at(i);
        const HxProjTreeItem* source = nodeAt(dragged);
        if (!dragged.isValid() || source->nodeType() != HxProjTreeItem::PresetData ||
            source->description().productId != collection->description().productId) {
            qCWarning(hxlib_errors) << "Swap refused: presets of another pedal";
            return false;
        }
        pairs.append({locationOf(dragged), HxTreeLocation{collectionRow, first + i}});
    }
    postCommand(new SwapCollectionPresetsCommand(this, pairs));
    return true;
}

bool HxProjTreeModel::insertAtPosition(const QModelIndex& parent,
                                       const QList<HxPresetEntry>& entries, HxProjTreeItem* node)
{
    for (const HxPresetEntry& entry : entries) {
        qCDebug(hxlib_dbg) << "srcNum: " << entry.sourceIndex;
    }
    int position = entries.last().dropRow;
    if (node->nodeType() != HxProjTreeItem::PresetFile) {
        // Presets live in collections only.
        qCWarning(hxlib_errors).noquote() << QStringLiteral("childCount < position: %1 < %2")
                                                 .arg(node->childCount())
                                                 .arg(position);
        return false;
    }
    if (position < 0) {
        position = node->childCount();
    }
    postCommand(new InsertCollectionPresetsCommand(this, locationOf(parent).collectionRow, position,
                                                   joinedPresets(entries)));
    return true;
}
