#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

class QDebug;

/// One node of the collection tree: the root, a collection (a named preset
/// list known by its path text), a preset of a collection, or an empty row.
/// A node owns its children.
class HxProjTreeItem
{
public:
    enum NodeType : int
    {
        PresetFile = 0,
        PresetData = 1,
        OtherNode = 2
    };

    /// An other node with the given column values.
    HxProjTreeItem(const QVector<QVariant>& data, HxProjTreeItem* parent);
    /// A preset node: its name and effect type as columns.
    HxProjTreeItem(const HxMidiData& preset, const HxPresetDescription& desc,
                   HxProjTreeItem* parent);
    /// A collection node holding the valid presets of the list, for the
    /// product of its first preset.
    HxProjTreeItem(const QString& path, const HxMidiDataList_t& presets, HxProjTreeItem* parent);

    HxProjTreeItem(const HxProjTreeItem&) = delete;
    HxProjTreeItem& operator=(const HxProjTreeItem&) = delete;

    HxProjTreeItem* child(int row) const;
    int childCount() const { return static_cast<int>(m_children.size()); }
    /// The row under the parent; 0 without one, -1 when the parent does not list it.
    int childNumber() const;
    int columnCount() const { return m_itemData.size(); }
    QVariant data(int column) const;

    HxProjTreeItem* parentItem() const { return m_parentItem; }
    NodeType nodeType() const { return m_nodeType; }
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& path) { m_filePath = path; }
    HxPresetDescription description() const { return m_description; }
    QString effectTypeName() const { return m_effectTypeName; }
    HxMidiData presetData() const { return m_presetData; }
    QString iconPath() const { return m_iconPath; }
    QString collectionName() const;

    bool insertChild(int position, std::unique_ptr<HxProjTreeItem> node);
    /// Detaches a child without destroying it; null outside the children.
    std::unique_ptr<HxProjTreeItem> takeChild(int row);
    bool insertChildren(int position, int count, int columns);
    bool removeChildren(int position, int count);
    bool insertColumns(int position, int columns);
    bool removeColumns(int position, int columns);

    /// Inserts the presets that are valid for the node's product from
    /// \a position on, skipping the rest with a warning; \a inserted, when
    /// given, receives how many went in. False for a position outside the children.
    bool insertPresets(const HxMidiDataList_t& presets, const HxPresetDescription& desc,
                       int position, int* inserted = nullptr);
    bool setData(int column, const QVariant& value);
    /// Another preset of the same product for a preset node.
    bool setPresetData(const HxMidiData& preset);

private:
    std::vector<std::unique_ptr<HxProjTreeItem>> m_children;
    QVector<QVariant> m_itemData;
    HxProjTreeItem* m_parentItem = nullptr;
    NodeType m_nodeType = OtherNode;
    HxPresetDescription m_description;
    QString m_filePath;
    QString m_effectTypeName;
    HxMidiData m_presetData;
    QString m_iconPath;
};

QDebug operator<<(QDebug debug, HxProjTreeItem::NodeType type);
