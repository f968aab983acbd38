/*
 * Holds the nodes of the preset tree: collections, which stand for a file path, and the presets in
 * them, each with its message bytes and the column values shown for it. A parent owns its children
 * through unique pointers, and each child keeps a plain pointer back, which insertChild and
 * takeChild set and clear. Presets enter a collection through insertPresets, which checks each one
 * against the collection's description. Later edits go through setData and setPresetData, which
 * change bytes and shown name together.
 */
#include "cmn/qt/qcmn/HxProjTreeItem.h"

#include "devices/HxPresetChecks.h"
#include "midilib/HxLogCategories.h"

#include <QDebug>
#include <QFileInfo>

namespace {

constexpr int nameColumn = 0;
constexpr int detailsColumn = 1;
constexpr int columnsOfANode = 2;

int byteOr(const HxMidiData& md, int i, int missing)
{
    return i < md.size() ? md.at(i) : missing;
}

// A byte that is missing or has no entry gives an empty name instead of an error.
QString effectTypeOf(const HxPresetDescription& desc, const HxMidiData& preset)
{
    return desc.effectTypeNames.value(byteOr(preset, desc.effectTypeOffset, 255));
}

} // namespace

HxProjTreeItem::HxProjTreeItem(const QVector<QVariant>& data, HxProjTreeItem* parent)
    : m_itemData(data), m_parentItem(parent)
{}

// The columns are sized before the body runs, since the assignments by index need them to exist.
HxProjTreeItem::HxProjTreeItem(const HxMidiData& preset, const HxPresetDescription& desc,
                               HxProjTreeItem* parent)
    : m_itemData(columnsOfANode), m_parentItem(parent), m_nodeType(PresetData), m_description(desc),
      m_effectTypeName(effectTypeOf(desc, preset)), m_presetData(preset),
      m_iconPath(QStringLiteral(":/res/gui/dev_sync_normal.png"))
{
    m_itemData[nameColumn] = desc.presetName(preset);
    m_itemData[detailsColumn] = m_effectTypeName;
}

// The first preset decides the product of the whole collection. If it is too short for a product
// byte, or that byte is 255, the collection gets no children and no details text.
HxProjTreeItem::HxProjTreeItem(const QString& path, const HxMidiDataList_t& presets,
                               HxProjTreeItem* parent)
    : m_itemData(columnsOfANode), m_parentItem(parent), m_nodeType(PresetFile), m_filePath(path)
{
    m_itemData[nameColumn] = collectionName();
    if (presets.isEmpty()) {
        return;
    }
    const HxMidiData& first = presets.first();
    const HxPresetDescription productDesc(byteOr(first, 5, 255), byteOr(first, 4, 255));
    m_iconPath = productDesc.smallImage;
    if (first.size() > 5 && first.at(5) != 255) {
        m_description = productDesc;
        m_itemData[detailsColumn] = m_description.productName;
        insertPresets(presets, m_description, 0);
    }
}

HxProjTreeItem* HxProjTreeItem::child(int row) const
{
    return row >= 0 && row < childCount() ? m_children[static_cast<size_t>(row)].get() : nullptr;
}

// Searches the siblings, so the time grows with their number. A node without a parent gives 0; one
// that names a parent but is not yet inserted gives -1.
int HxProjTreeItem::childNumber() const
{
    if (!m_parentItem) {
        return 0;
    }
    const auto& siblings = m_parentItem->m_children;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QVariant HxProjTreeItem::data(int column) const
{
    return m_itemData.value(column);
}

QString HxProjTreeItem::collectionName() const
{
    // Ends at the first dot of the file name, so "bank.syx.dl" is shown as "bank".
    return QFileInfo(m_filePath).baseName();
}

// A position equal to the count appends. The node is owned by this call from the start, so a
// refused one is destroyed, not handed back.
bool HxProjTreeItem::insertChild(int position, std::unique_ptr<HxProjTreeItem> node)
{
    if (!node || position < 0 || position > childCount()) {
        return false;
    }
    node->m_parentItem = this;
    m_children.insert(m_children.begin() + position, std::move(node));
    return true;
}

// Hands the node and its subtree to the caller, with the parent pointer cleared because the old
// parent may not outlive it.
std::unique_ptr<HxProjTreeItem> HxProjTreeItem::takeChild(int row)
{
    if (row < 0 || row >= childCount()) {
        return nullptr;
    }
    std::unique_ptr<HxProjTreeItem> node = std::move(m_children[static_cast<size_t>(row)]);
    m_children.erase(m_children.begin() + row);
    node->m_parentItem = nullptr;
    return node;
}

bool HxProjTreeItem::insertChildren(int position, int count, int columns)
{
    if (position < 0 || position > childCount() || count < 0) {
        return false;
    }
    // The range was checked once above and each insertion makes room for the next, so these calls
    // cannot fail halfway.
    for (int i = 0; i < count; ++i) {
        insertChild(position + i,
                    std::make_unique<HxProjTreeItem>(QVector<QVariant>(qMax(columns, 0)), this));
    }
    return true;
}

bool HxProjTreeItem::removeChildren(int position, int count)
{
    if (position < 0 || count < 0 || position + count > childCount()) {
        return false;
    }
    // Destroys the removed nodes with all their children; takeChild is the way to keep one.
    m_children.erase(m_children.begin() + position, m_children.begin() + position + count);
    return true;
}

bool HxProjTreeItem::insertColumns(int position, int columns)
{
    if (position < 0 || position > m_itemData.size() || columns < 0) {
        return false;
    }
    m_itemData.insert(position, columns, QVariant());
    // Goes down the whole subtree to keep the rows equally wide. The result speaks for this node
    // only.
    for (const auto& child : m_children) {
        child->insertColumns(position, columns);
    }
    return true;
}

bool HxProjTreeItem::removeColumns(int position, int columns)
{
    if (position < 0 || columns < 0 || position + columns > m_itemData.size()) {
        return false;
    }
    m_itemData.remove(position, columns);
    for (const auto& child : m_children) {
        child->removeColumns(position, columns);
    }
    return true;
}

// True means the position was valid, not that presets went in: with all of them rejected it is
// still true and inserted is 0. Callers that need the number must read it there.
bool HxProjTreeItem::insertPresets(const HxMidiDataList_t& presets, const HxPresetDescription& desc,
                                   int position, int* inserted)
{
    if (inserted) {
        *inserted = 0;
    }
    if (position < 0 || position > childCount()) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("childCount < position: %1 < %2").arg(childCount()).arg(position);
        return false;
    }
    if (presets.isEmpty()) {
        return true;
    }
    // A description without a device header is not usable as given, so one is built from bytes 5
    // and 4 of the first preset. Either way it replaces the collection's own, before any preset is
    // checked.
    if (!desc.deviceHeader.isEmpty()) {
        m_description = desc;
    } else {
        const HxMidiData& first = presets.first();
        m_description.init(byteOr(first, 5, 255), byteOr(first, 4, 255));
    }
    if (hxlib_chkpt().isDebugEnabled()) {
        qCDebug(hxlib_chkpt).noquote()
            << QStringLiteral("CHECKPOINT(") + m_description.productName.toUpper() + ')';
    }
    int count = 0;
    for (const HxMidiData& preset : presets) {
        if (!isValidPresetSysex(m_description, preset)) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("Rejecting invalid preset data: ") + preset.toHexString();
            continue;
        }
        // The count moves on only for accepted presets, which leaves no gaps: of three put at 4
        // with the second invalid, the others land at 4 and 5.
        insertChild(position + count,
                    std::make_unique<HxProjTreeItem>(preset, m_description, this));
        ++count;
    }
    if (inserted) {
        *inserted = count;
    }
    return true;
}

bool HxProjTreeItem::setData(int column, const QVariant& value)
{
    if (column < 0 || column >= columnCount()) {
        return false;
    }
    // Renaming a collection swaps the part after the last slash and keeps the folder: "/a/b.syx"
    // renamed to "c" becomes "/a/c". A path without a slash gets "./" in front.
    if (column == nameColumn && m_nodeType == PresetFile) {
        const QString text = value.toString();
        const int slash = m_filePath.lastIndexOf(QLatin1Char('/'));
        m_filePath =
            (slash >= 0 ? m_filePath.left(slash) : QStringLiteral(".")) + QLatin1Char('/') + text;
        m_itemData[column] = text;
        return true;
    }
    if (column == nameColumn && m_nodeType == PresetData) {
        const QString name = normalizePresetName(m_description, value.toString());
        if (name.isEmpty()) {
            return false;
        }
        // The name is part of the message, so the bytes are renamed first. An empty result means
        // that failed, and node and column keep their old values.
        const HxMidiData renamed = m_description.renamePreset(m_presetData, name);
        if (renamed.isEmpty()) {
            return false;
        }
        m_presetData = renamed;
        m_itemData[column] = name;
        return true;
    }
    m_itemData[column] = value;
    return true;
}

// Replaces the bytes of a preset node in place. The product byte must match the node's; a message
// too short to have one counts as 255.
bool HxProjTreeItem::setPresetData(const HxMidiData& preset)
{
    if (m_nodeType != PresetData) {
        QString text;
        QDebug(&text).nospace() << m_nodeType;
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Node type mismatch: is %1 needs to be 'HxProjTreeItem::PresetData'")
                   .arg(text);
        return false;
    }
    const int product = byteOr(preset, 5, 255);
    if (product != m_description.productId) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Given preset data product byte mismatch: This Node: %1 preset: %2")
                   .arg(m_description.productId)
                   .arg(product);
        return false;
    }
    m_presetData = preset;
    // Both columns are derived from the bytes and must be redone with them, or the tree would show
    // the old preset.
    m_itemData[nameColumn] = m_description.presetName(preset);
    m_itemData[detailsColumn] = effectTypeOf(m_description, preset);
    return true;
}

QDebug operator<<(QDebug debug, HxProjTreeItem::NodeType type)
{
    // Restores the caller's quoting when this returns, since noquote() below changes the shared
    // stream.
    QDebugStateSaver saver(debug);
    switch (type) {
    case HxProjTreeItem::PresetFile:
        debug.noquote() << "HxProjTreeItem::PresetFile";
        break;
    case HxProjTreeItem::PresetData:
        debug.noquote() << "HxProjTreeItem::PresetData";
        break;
    case HxProjTreeItem::OtherNode:
        debug.noquote() << "HxProjTreeItem::OtherNode";
        break;
    default:
        debug.noquote() << "Unknown enum, check the operator<< here: " << __FILE__ << "::" << 313;
        break;
    }
    return debug;
}
