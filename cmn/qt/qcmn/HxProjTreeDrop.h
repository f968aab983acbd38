#pragma once

#include "cmn/qt/qcmn/HxPresetEntry.h"
#include "midilib/HxMidiData.h"

#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>

#include <functional>

class HxProjTreeItem;
class HxProjTreeModel;
class QMimeData;
class QUrl;

/// Follows the links of a drop and returns what they lead to, one message per
/// downloaded file; \a siteName names the site for the collections made of
/// them. The URL import is a layer of its own, wired in by the shell.
using HxLinkImport =
    std::function<HxMidiDataList_t(const QMimeData* mime, const QString& siteName)>;

/// What a drop on the preset collections brings and where it goes: the
/// presets of the program's own drag stream, of dropped files (each read once
/// per drag) or of followed links, turned into the tree's undo commands. A
/// drop of the tree's own preset nodes back into it swaps them. GUI thread only.
class HxProjTreeDrop
{
public:
    /// What a drop did: whether anything went in, why it was refused, and
    /// what the files or downloads held that did not go in.
    struct Outcome
    {
        bool dropped = false;
        QString refusal;
        QStringList notes;
    };

    explicit HxProjTreeDrop(HxProjTreeModel& model) : m_model(model) {}

    QList<HxPresetEntry> entries(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent, bool withoutDownload);
    bool canDrop(const QMimeData* data, Qt::DropAction action, int row, int column,
                 const QModelIndex& parent);
    Outcome drop(const QMimeData* data, Qt::DropAction action, int row, int column,
                 const QModelIndex& parent);

    void setLinkImport(HxLinkImport import) { m_linkImport = std::move(import); }
    bool isDownloadBusy() const { return m_downloadBusy; }
    QPersistentModelIndex pressIndex() const { return m_pressIndex; }
    void setPressIndex(const QModelIndex& index) { m_pressIndex = index; }
    /// The preset nodes of a drag out of the tree, for a swap back into it.
    void setDragNodes(const QList<QPersistentModelIndex>& nodes) { m_dragNodes = nodes; }
    /// The tree was replaced: no press or drag of it stands.
    void forgetDrag();
    /// A drag came into or left the view: its files are read anew.
    void forgetFiles() { m_droppedFiles.clear(); }

    /// Where a drop on parent goes: the node that takes it (none: nowhere),
    /// the index rows go in under, and whether it was dropped on a preset.
    struct Target
    {
        HxProjTreeItem* node = nullptr;
        QModelIndex insertionIndex;
        bool onPreset = false;
    };
    Target target(const QModelIndex& parent, const QList<HxPresetEntry>& entries) const;
    bool dropAsNewCollections(const QList<HxPresetEntry>& entries);
    bool dropIntoCollection(const QModelIndex& parent, const QList<HxPresetEntry>& entries);
    bool insertAtPosition(const QModelIndex& parent, const QList<HxPresetEntry>& entries,
                          HxProjTreeItem* node);

private:
    struct DroppedFile
    {
        HxMidiDataList_t presets;
        QStringList problems;
    };

    bool swapInto(const Target& target, int row, const HxMidiDataList_t& presets);
    QList<HxPresetEntry> fileEntries(const QList<QUrl>& urls, const HxPresetEntry& model);
    QList<HxPresetEntry> linkEntries(const QMimeData* data, const HxPresetEntry& model);

    HxProjTreeModel& m_model;
    HxLinkImport m_linkImport;
    bool m_downloadBusy = false;
    QPersistentModelIndex m_pressIndex;
    QList<QPersistentModelIndex> m_dragNodes;
    // The presets of the dropped files of the drag over the tree, by path.
    QHash<QString, DroppedFile> m_droppedFiles;
    // What the readers of the current drop's files or downloads passed over.
    QStringList m_dropNotes;
};
