/*
 * Serves a two-level tree of collections and presets to Qt views, with each index pointing at a
 * node that the root owns directly or through a collection. Row edits follow one pattern: check
 * the range and, where rows are added by hand, the size limits, then change the nodes between the
 * begin and end signals, keep the register of collection paths in step and mark the model
 * modified. Undo commands address rows by number through locations, and takeRows and putRows move
 * whole nodes out and back. Loading replaces the root inside a model reset, while saving turns the
 * tree plus the kept collections into one image. A refused edit leaves its reason in the last
 * error, which most paths also signal.
 */
#include "cmn/qt/qcmn/HxProjTreeModel.h"

#include "cmn/qt/qcmn/AddPresetBundleCommand.h"
#include "cmn/qt/qcmn/HxCollectionFile.h"
#include "cmn/qt/qcmn/HxCollectionImage.h"
#include "cmn/qt/qcmn/HxFileSource.h"
#include "cmn/qt/qcmn/HxPresetDragData.h"
#include "cmn/qt/qcmn/HxPresetStream.h"
#include "cmn/qt/qcmn/RemovePresetCommand.h"
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "devices/HxPresetChecks.h"
#include "midilib/HxLogCategories.h"

#include <QFileInfo>
#include <QMetaMethod>
#include <QMimeData>
#include <QPixmap>
#include <QRegularExpression>
#include <QUndoCommand>

namespace {

constexpr int familyWideProduct = 0x7F;
constexpr int familyId = 0x12;
constexpr int iconHeight = 20;
constexpr int minimumRowHeight = 20;
const QString collectionFormat = QStringLiteral("application/x-vlmcollection");

// Lets a message that is too short be read without an out-of-range access: byteOr(p, 5, 255) on a
// three-byte message gives 255. Just the upper end is checked, so the index must not be negative.
int byteOr(const HxMidiData& md, int i, int missing)
{
    return i < md.size() ? md.at(i) : missing;
}

} // namespace

// The root holds the header labels as its column values, so its column count is the column count
// of the whole model. The drop helper gets a reference to the model while the model is still being
// built.
HxProjTreeModel::HxProjTreeModel(const QStringList& headers, const QString&, QObject* parent)
    : QAbstractItemModel(parent), m_description(familyWideProduct, familyId),
      m_headerLabels(headers), m_drop(std::make_unique<HxProjTreeDrop>(*this))
{
    m_rootItem = makeRoot();
    // Qt emits these signals from the end calls, on the spot for this thread, so the command depth
    // is tested while the change that caused them is still running.
    const auto rowsChanged = [this] { rowsChangedOutsideCommand(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(this, &QAbstractItemModel::modelReset, this, rowsChanged);
}

HxProjTreeModel::~HxProjTreeModel() = default;

// Commands hold row numbers, which a change made from elsewhere can shift. With no command
// running, listeners are told that the recorded history no longer fits the tree.
void HxProjTreeModel::rowsChangedOutsideCommand()
{
    if (m_commandDepth == 0) {
        emit historyInvalidated();
    }
}

// Clearing the flag is silent, and so is setting it while an image is being loaded. Outside a
// load, each call with true emits, even when the flag was already set.
void HxProjTreeModel::setModified(bool modified)
{
    m_modified = modified;
    if (modified && !m_loading) {
        emit changed();
    }
}

// Starts from the labels given to the constructor. Header texts set later through setHeaderData
// live in the root's columns and go away with it when a load makes a new root.
std::unique_ptr<HxProjTreeItem> HxProjTreeModel::makeRoot() const
{
    QVector<QVariant> labels;
    for (const QString& label : m_headerLabels) {
        labels << label;
    }
    return std::make_unique<HxProjTreeItem>(labels, nullptr);
}

// Until this has been called, data() gives no size hint and the view falls back on its own sizing.
void HxProjTreeModel::setFontMetrics(const QFontMetrics& metrics)
{
    m_fontMetrics = std::make_unique<QFontMetrics>(metrics);
}

// The child's address is stored in the index, and nodeAt reads it back later. Just column 0 has
// children, which is the usual Qt convention, and rowCount keeps to the same rule. A row without a
// child gives an invalid index.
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

// The root has no index of its own, so a collection reports an invalid parent. A preset's parent
// is given in column 0, with its row looked up among the root's children.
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

// Falls back to the root for an invalid index, an index of another model or an empty pointer.
// Callers that must not touch the root by mistake therefore check the index before they call this.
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
            // Remembered for the size hint of column 0, which has to leave room for the icon
            // beside the text. The hint uses the width of the icon fetched last.
            m_iconWidth = icon.width();
            return icon;
        }
        return QPixmap();
    case Qt::SizeHintRole: {
        const QVariant value = node->data(column);
        if (!value.isValid() || value.toString().isEmpty() || !m_fontMetrics) {
            return QVariant();
        }
        // Measured in upper case because the second column of a preset is displayed that way.
        int width = m_fontMetrics->horizontalAdvance(value.toString().toUpper());
        if (column == 0) {
            width += m_iconWidth;
        }
        return QSize(width, qMax(m_fontMetrics->height(), minimumRowHeight));
    }
    // Gives the path text for a collection and the bytes as spaced hex for a preset; other rows
    // give nothing.
    case Qt::UserRole:
        if (node->nodeType() == HxProjTreeItem::PresetFile) {
            return node->filePath();
        }
        return preset ? QVariant(node->presetData().toHexString(' ')) : QVariant();
    // A collection gives a list with one entry of raw bytes for each preset. Its empty rows add no
    // entry.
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

// Renaming a collection is the special case, since its path has to stay unique and within the text
// limit. Other cells take the value as it is.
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
        // Text is measured at two bytes for each UTF-16 unit, so a path of 100 units counts as 200
        // bytes. The folder counts too, not just the name typed.
        if (2 * qint64(wanted.size()) > HxCollectionFile::maxTextBytes) {
            m_lastError = QStringLiteral("A collection name of %1 characters is too long")
                              .arg(value.toString().size());
            emit editRefused(m_lastError);
            return false;
        }
        // The wanted path keeps the old folder: "Bank/Lead" renamed to "Solo" asks for
        // "Bank/Solo". The node is passed along so that its own present path can be told from that
        // of another collection. What is stored is the last part of the answer, which may differ
        // from the text typed.
        stored = QFileInfo(uniquePath(wanted, node)).fileName();
        // The old path must leave the register before the node changes, because countPath reads
        // the path from the node. It is counted again after the change whether or not that worked,
        // so a failed rename puts the old path back.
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

// Labels come from the root's columns, so there is one set of headers for the tree and none for
// the vertical side.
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

// Builds a stream of single presets and a set of files from the same selection. A collection of
// three presets gives three stream entries and one file with the bytes of all three joined. The
// caller owns the returned object, as Qt expects of this method.
QMimeData* HxProjTreeModel::mimeData(const QModelIndexList& indexes) const
{
    HxPresetDragData drag;
    bool collections = false;
    QList<QPersistentModelIndex> dragNodes;
    for (const QModelIndex& index : indexes) {
        // A selected row can come with one index per column; taking column 0 alone keeps it from
        // being added several times.
        if (!index.isValid() || index.column() != 0) {
            continue;
        }
        const HxProjTreeItem* node = nodeAt(index);
        if (node->nodeType() == HxProjTreeItem::PresetData) {
            const HxMidiData preset = node->presetData();
            drag.addToStream(preset, QPoint(index.row(), 0));
            drag.addFile(node->description().presetName(preset), preset, preset.toHexString());
            // Persistent indexes follow their rows if the tree changes before the drop.
            // Collections are not remembered this way.
            dragNodes << QPersistentModelIndex(index);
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
    m_drop->setDragNodes(dragNodes);
    HxFileSource* mime = drag.makeMimeData();
    // An extra format marks the data as holding at least one whole collection, which the stream of
    // presets alone would not show.
    if (collections) {
        mime->setData(collectionFormat, QByteArrayLiteral("collection"));
    }
    return mime;
}

Qt::DropActions HxProjTreeModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

// With copy as the one drag action, a Qt view does not remove the dragged rows itself once the
// drop is done.
Qt::DropActions HxProjTreeModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

// Adds empty rows under the root or a collection; a position equal to the child count appends. All
// limits are tested before the begin signal, since a change that has been announced has to be
// carried out.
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
    // A row under the root is charged as a collection with an empty path. A row in a collection
    // holds no preset yet, so it adds bytes but nothing to the preset count.
    if (!roomFor(inCollection ? 0 : rows, 0, rows * rowBytes).isEmpty()) {
        return false;
    }
    // Qt wants the last row included: three rows at position 2 are announced as 2 to 4.
    beginInsertRows(parent, position, position + rows - 1);
    const bool done = node->insertChildren(position, rows, m_rootItem->columnCount());
    endInsertRows();
    setModified(true);
    return done;
}

// The columns belong to the root, so the limits and the change concern the root whatever parent is
// given. The parent is just passed on in the signal.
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
    // Read for the log message before the range check, so it may be null here.
    const HxProjTreeItem* first = node->child(position);
    qCDebug(hxlib_dbg) << (first && first->nodeType() == HxProjTreeItem::PresetFile
                               ? "Removing Collection"
                               : "Removing File");
    if (position < 0 || rows < 1 || position + rows > node->childCount()) {
        return false;
    }
    beginRemoveRows(parent, position, position + rows - 1);
    // Must come before removeChildren, which destroys the nodes whose paths are read here. For
    // rows inside a collection countPath does nothing, so the loop suits both levels.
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
    // Without columns no row can be reached through an index, so the rows go as well. On an empty
    // tree this call is refused for its row count of zero and changes nothing.
    if (m_rootItem->columnCount() == 0) {
        removeRows(0, rowCount());
    }
    return done;
}

// The invalid index stands for the empty area of the view, and its drop flag lets data be dropped
// there. Names in column 0 can be edited in place.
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

// The node has to carry the same path when it is counted out as when it was counted in. That is
// why a rename counts out before it and in after it. Null and nodes that are not collections are
// ignored.
void HxProjTreeModel::countPath(const HxProjTreeItem* node, int delta)
{
    if (node && node->nodeType() == HxProjTreeItem::PresetFile) {
        m_paths.count(node->filePath(), delta);
    }
}

QString HxProjTreeModel::uniquePath(const QString& path, const HxProjTreeItem* except) const
{
    const bool own = except && except->nodeType() == HxProjTreeItem::PresetFile;
    // The copy has to be a local variable because its address is handed to the register in the
    // next line.
    const QString ownPath = own ? except->filePath() : QString();
    return m_paths.unique(path, own ? &ownPath : nullptr);
}

// Kept collections are not shown in the tree but are written with it, so they take up room in the
// file as well.
HxCollectionFile::Usage HxProjTreeModel::usage() const
{
    return HxCollectionImage::usage(*m_rootItem, m_keptCollections);
}

// Adds the planned growth to the present usage and returns an empty text when it fits. Otherwise
// the refusal has already been stored, logged and signalled, so callers just return.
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
    return insertCollection(path, presets, nullptr, announce, position);
}

// The position -1 appends. A ready-made node may be given to save building one from the presets.
// Without announcing, no row signals are sent, which suits a caller that is inside a model reset.
QModelIndex HxProjTreeModel::insertCollection(const QString& path, const HxMidiDataList_t& presets,
                                              std::unique_ptr<HxProjTreeItem> made, bool announce,
                                              int position)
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
    // Charges each preset at the largest size allowed, so the estimate can exceed what the file
    // will need but does not depend on the presets' own lengths.
    if (!roomFor(1, presets.size(),
                 HxCollectionFile::entryBytes(unique) +
                     presets.size() *
                         HxCollectionFile::presetBytes(HxCollectionFile::maxPresetSize))
             .isEmpty()) {
        return QModelIndex();
    }
    // A ready node is used just when its path is already the unique one. If the register changed
    // the path, the node would carry the wrong text, so a new one is built from the presets and
    // the old one is destroyed.
    std::unique_ptr<HxProjTreeItem> node = made && made->filePath() == unique
                                               ? std::move(made)
                                               : std::make_unique<HxProjTreeItem>(unique, presets,
                                                                                  m_rootItem.get());
    // The pointer is kept because the owning one is moved into the root before the path is counted
    // and the index made.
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
        // The plain name counts as number 1, so the save after it becomes "Auto Save (2)". Digits
        // too large for an int convert to 0 and have no effect on the numbering.
        return m.capturedLength(1) > 0 ? m.captured(1).toInt() : 1;
    };
    // Numbered after every Auto Save there is, so the numbers tell their age.
    int newest = 0;
    for (int i = 0; i < m_rootItem->childCount(); ++i) {
        newest = qMax(newest, numberOf(m_rootItem->child(i)));
    }
    // With "Auto Save" and "Auto Save (4)" present, the highest number is 4 and the new name is
    // "Auto Save (5)". Gaps are not filled.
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
    // Catches a collection that still points at the root although the root no longer lists it, so
    // that its presets get no index either.
    if (parentNode != m_rootItem.get() && parentNode->childNumber() < 0) {
        return QModelIndex();
    }
    const int row = node->childNumber();
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<HxProjTreeItem*>(node));
}

// Empty rows are skipped, so a place in the list is not always a row number: for the rows preset,
// empty, preset, the second entry comes from row 2.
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

// A collection gives a map with one entry under its name, another node gives the collections found
// from it, and null gives an empty map.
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
    return HxCollectionImage::collections(*node);
}

bool HxProjTreeModel::saveProject(const QString& path)
{
    if (hxlib_chkpt().isDebugEnabled()) {
        qCDebug(hxlib_chkpt).noquote() << QStringLiteral("CHECKPOINT(") + path.toUpper() + ')';
    }
    // Both paths are made absolute first, so a relative and a full spelling of one file match.
    // Saving to a different path is still possible after a failed load.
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
    const QString error = HxCollectionImage::writeFile(path, projectData().first().bytes());
    if (!error.isEmpty()) {
        m_lastError = QStringLiteral("Unable to save the collections to %1: %2").arg(path, error);
        qCWarning(hxlib_errors).noquote() << m_lastError;
        return false;
    }
    m_lastError.clear();
    // Reached just after a successful write, so a refused or failed save leaves the model marked
    // as modified.
    setModified(false);
    return true;
}

// The list has exactly one element, the whole image, which saveProject relies on when it takes the
// first.
HxMidiDataList_t HxProjTreeModel::projectData() const
{
    return {HxMidiData(HxCollectionImage::write(*m_rootItem, m_keptCollections))};
}

bool HxProjTreeModel::loadProject(const QString& path)
{
    return loadProject(HxCollectionRead::of(path));
}

// Takes a read that is already done, possibly with nodes built beforehand. A read with an error
// leaves the present tree as it was.
bool HxProjTreeModel::loadProject(HxCollectionRead read)
{
    if (hxlib_chkpt().isDebugEnabled()) {
        qCDebug(hxlib_chkpt).noquote() << QStringLiteral("CHECKPOINT(") + read.path.toUpper() + ')';
    }
    if (!read.error.isEmpty()) {
        // The save at exit must not replace what could not be read.
        m_failedLoadPath = read.path;
        m_lastError =
            QStringLiteral("Unable to load the collections of %1: %2").arg(read.path, read.error);
        qCWarning(hxlib_errors).noquote() << m_lastError;
        return false;
    }
    applySortedImage(read.image, std::move(read.nodes));
    m_failedLoadPath.clear();
    m_lastError.clear();
    return true;
}

// Replaces the last error either way, with an empty text on success. It does not lift the block
// that a failed file load puts on saving to that path.
bool HxProjTreeModel::loadProjectData(const QByteArray& image)
{
    m_lastError = applyProjectData(image);
    return m_lastError.isEmpty();
}

QString HxProjTreeModel::applyProjectData(const QByteArray& image)
{
    HxCollectionImage sorted;
    const QString error = HxCollectionImage::sort(image, &sorted);
    if (error.isEmpty()) {
        applySortedImage(sorted, {});
    }
    return error;
}

// Replaces the whole content inside a model reset. The begin call comes before the first change
// because the old indexes point at nodes that die with the old root.
void HxProjTreeModel::applySortedImage(const HxCollectionImage& sorted,
                                       std::vector<std::unique_ptr<HxProjTreeItem>> nodes)
{
    const HxPresetFilesMap_t& kept = sorted.kept;
    const HxPresetFilesMap_t& map = sorted.shown;
    beginResetModel();
    // Turns off the room check and the change signal, as the collections below go through the same
    // method as one added by hand.
    m_loading = true;
    m_drop->forgetDrag();
    m_rootItem = makeRoot();
    m_keptCollections = kept;
    m_loadWarnings = sorted.warnings;
    m_paths.clear();
    // Kept paths are counted before the shown collections go in, so a shown one that shares a path
    // with a kept one can be given another.
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
        m_paths.count(it.key(), 1);
    }
    // Ready nodes are matched by order to the entries that have presets; an empty entry does not
    // use one up. If they run out, or a path differs, insertCollection builds the node from the
    // presets.
    auto node = nodes.begin();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.value().isEmpty()) {
            std::unique_ptr<HxProjTreeItem> made;
            if (node != nodes.end()) {
                made = std::move(*node++);
            }
            insertCollection(it.key(), it.value(), std::move(made), false, -1);
        }
    }
    m_loading = false;
    endResetModel();
    // Has to come last, since each inserted collection has set the flag.
    setModified(false);
}

void HxProjTreeModel::removeFactoryOpcodes(HxPresetFilesMap_t& map)
{
    HxCollectionImage::removeFactoryOpcodes(map);
}

// Takes over the command. With a listener connected it is handed on and neither run nor deleted
// here, so the listener has to do both. With none, it is run once and destroyed, and the change
// cannot be undone.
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

// Describes a place by row numbers, which still work after a node has been taken out and put back.
// The collection in row 2 gives {2, -1} and its preset in row 4 gives {2, 4}. An invalid index
// gives the default location.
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
    // An invalid collection must stop here: used as a parent it would mean the root, and the row
    // would then pick a collection.
    if (location.row < 0 || !collection.isValid()) {
        return collection;
    }
    return index(location.row, 0, collection);
}

// Hands the detached nodes to the caller, who can return them with putRows. A negative collection
// row means the root. A bad range gives an empty list and changes nothing.
std::vector<std::unique_ptr<HxProjTreeItem>> HxProjTreeModel::takeRows(int collectionRow, int row,
                                                                       int count)
{
    std::vector<std::unique_ptr<HxProjTreeItem>> nodes;
    const QModelIndex parent = collectionRow < 0 ? QModelIndex() : index(collectionRow, 0);
    // Without this check a missing collection would resolve to the root, and collections would be
    // taken in place of presets.
    if (collectionRow >= 0 && !parent.isValid()) {
        return nodes;
    }
    HxProjTreeItem* node = nodeAt(parent);
    if (row < 0 || count < 1 || row + count > node->childCount()) {
        return nodes;
    }
    beginRemoveRows(parent, row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        // The row stays the same each time because the later rows move up: two rows from row 3 are
        // both taken at 3. The node is still alive in the list when its path is counted out.
        nodes.push_back(node->takeChild(row));
        countPath(nodes.back().get(), -1);
    }
    endRemoveRows();
    setModified(true);
    return nodes;
}

// The counterpart of takeRows, inserting in the given order. The nodes belong to this call, so if
// the place is refused they are destroyed with the list.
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

// Returns how many presets went in, and zero for a missing collection or a refusal. A negative
// position appends. The row chosen is reported as soon as the collection is found, even if nothing
// is inserted afterwards.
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
    // A collection without a device header has no product yet, so bytes 5 and 4 of the first
    // preset supply it. The other presets are then checked against that one.
    if (desc.deviceHeader.isEmpty() && !presets.isEmpty()) {
        const HxMidiData& p = presets.first();
        desc = HxPresetDescription(byteOr(p, 5, 255), byteOr(p, 4, 255));
    }
    // The begin signal needs the final number of rows, so the valid presets are counted first.
    // Five presets of which three are valid, at position 2, are announced as rows 2 to 4.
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

// Swaps the data and leaves the nodes in place, so indexes to both rows stay valid. Both locations
// must name a preset row, not a collection.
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
        // The second node refused the data, so the first gets its own back; otherwise one preset
        // would be there twice and the other lost.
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
    m_drop->forgetFiles();
}

bool HxProjTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                      int column, const QModelIndex& parent) const
{
    return m_drop->canDrop(data, action, row, column, parent);
}

// Refusal and notes are handled separately, so one drop can report both. The return value is the
// helper's own verdict and does not depend on either text.
bool HxProjTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                   int column, const QModelIndex& parent)
{
    const HxProjTreeDrop::Outcome outcome = m_drop->drop(data, action, row, column, parent);
    if (!outcome.refusal.isEmpty()) {
        m_lastError = outcome.refusal;
        qCWarning(hxlib_errors).noquote() << m_lastError;
        emit editRefused(m_lastError);
    }
    if (!outcome.notes.isEmpty()) {
        emit dropNotice(outcome.notes);
    }
    return outcome.dropped;
}
