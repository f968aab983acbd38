#pragma once

#include "cmn/qt/qcmn/HxCollectionFile.h"
#include "cmn/qt/qcmn/HxCollectionPaths.h"
#include "cmn/qt/qcmn/HxPresetEntry.h"
#include "cmn/qt/qcmn/HxPresetFilesMap.h"
#include "cmn/qt/qcmn/HxProjTreeDrop.h"
#include "cmn/qt/qcmn/HxProjTreeItem.h"
#include "cmn/qt/qcmn/HxTreeLocation.h"
#include "devices/HxPresetDescription.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHash>
#include <QPersistentModelIndex>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct HxCollectionImage;
struct HxCollectionRead;
class QMimeData;
class QUndoCommand;

/// The preset collections: collections under an invisible root, their
/// presets under them, in two columns (name, details). Every change the user
/// makes goes through an undo command handed out with newCommand; with no
/// receiver the model runs the command itself. The tree never holds more than
/// the collection file's bounds let it read again; drops are HxProjTreeDrop's
/// to read and place. GUI thread only.
class HxProjTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    /// Held by an undo command while it runs: row changes outside one leave
    /// the rows the stack's commands keep untrue (see historyInvalidated).
    class CommandScope
    {
    public:
        explicit CommandScope(HxProjTreeModel* model) : m_model(model)
        {
            ++m_model->m_commandDepth;
        }
        ~CommandScope() { --m_model->m_commandDepth; }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        HxProjTreeModel* m_model;
    };

    HxProjTreeModel(const QStringList& headers, const QString& unused, QObject* parent = nullptr);
    ~HxProjTreeModel() override;

    void setFontMetrics(const QFontMetrics& metrics);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    /// Drag and copy data of the nodes; the caller owns the object.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    bool insertRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int position, int columns,
                       const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int position, int columns,
                       const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Adds a collection at \a position (-1: after the last row) under a path
    /// no other collection has (a repeated one gets " (2)" and so on). An
    /// invalid index, with the reason in lastError and editRefused, when it
    /// would take the tree over a bound of the collection file.
    QModelIndex addCollection(const QString& path, const HxMidiDataList_t& presets, bool announce,
                              int position = -1);
    /// Adds \a presets as the newest "Auto Save" collection, numbered after
    /// every other. None is ever removed to make room: they hold edits that
    /// are nowhere else. Invalid, as addCollection, when it does not fit.
    QModelIndex addAutoSave(const HxMidiDataList_t& presets);
    /// What the tree takes of the collection file's bounds, at most.
    HxCollectionFile::Usage usage() const;
    QModelIndex indexOfItem(const HxProjTreeItem* node) const;
    /// The index's node; the root for an invalid index.
    HxProjTreeItem* nodeAt(const QModelIndex& index) const;
    HxMidiDataList_t collectionPresets(const HxProjTreeItem* node) const;
    HxPresetFilesMap_t presetFilesMap(const HxProjTreeItem* node) const;
    const HxPresetDescription& description() const { return m_description; }

    // Collection and project files.

    /// False, with lastError, when the file cannot be written completely, or
    /// when it is the file whose load failed: that one is never saved over.
    bool saveProject(const QString& path);
    /// The tree as one message holding the whole file image.
    HxMidiDataList_t projectData() const;
    /// Replaces the tree with the file's collections. False, with the tree
    /// as it was and the reason in lastError, for any damage. A collection of
    /// a pedal this program does not know is not shown but kept, as it was,
    /// for the next save; loadWarnings names it.
    bool loadProject(const QString& path);
    /// loadProject() on a file read already, perhaps on another thread.
    bool loadProject(HxCollectionRead read);
    /// loadProject() on a file image in memory.
    bool loadProjectData(const QByteArray& image);
    static void removeFactoryOpcodes(HxPresetFilesMap_t& map);
    QString lastError() const { return m_lastError; }
    /// What the last load left out, one text per collection.
    QStringList loadWarnings() const { return m_loadWarnings; }
    /// The collections of the last load that are kept unshown, by key.
    const HxPresetFilesMap_t& keptCollections() const { return m_keptCollections; }
    /// Changed since the last load or save.
    bool isModified() const { return m_modified; }

    // Drops.

    QList<HxPresetEntry> presetEntriesFromMimeData(const QMimeData* data, Qt::DropAction action,
                                                   int row, int column, const QModelIndex& parent,
                                                   bool withoutDownload) const
    {
        return m_drop->entries(data, action, row, column, parent, withoutDownload);
    }
    void setLinkImport(HxLinkImport import) { m_drop->setLinkImport(std::move(import)); }
    QPersistentModelIndex pressIndex() const { return m_drop->pressIndex(); }
    void setPressIndex(const QModelIndex& index) { m_drop->setPressIndex(index); }
    bool isDownloadBusy() const { return m_drop->isDownloadBusy(); }

    /// Hands a command out with newCommand, or runs and discards it when
    /// nothing receives the signal.
    void postCommand(QUndoCommand* cmd);
    void postRemoveCommand(int row, int count, const QModelIndex& parent);

    // Operations the commands run.

    /// Detaches rows of a collection, or collections (\a collectionRow -1).
    std::vector<std::unique_ptr<HxProjTreeItem>> takeRows(int collectionRow, int row, int count);
    void putRows(int collectionRow, int row, std::vector<std::unique_ptr<HxProjTreeItem>> nodes);
    /// Inserts the valid presets at \a position (-1: the end) of a collection;
    /// returns how many went in and, in \a at, where.
    int insertPresetsAt(int collectionRow, int position, const HxMidiDataList_t& presets, int* at);
    bool swapPresets(const HxTreeLocation& a, const HxTreeLocation& b);
    QModelIndex indexAt(const HxTreeLocation& location) const;
    HxTreeLocation locationOf(const QModelIndex& index) const;

signals:
    /// The receiver owns the command and runs it by pushing it on its stack.
    void newCommand(QUndoCommand* cmd);
    /// The tree changed since it was loaded or saved; not sent by a load.
    void changed();
    /// Rows changed outside an undo command (a load, a new collection, an
    /// Auto Save): the commands on the stack no longer fit the rows.
    void historyInvalidated();
    /// An edit was refused: it would take the tree over a bound, or the
    /// place a drop was aimed at went while its links were downloaded.
    void editRefused(const QString& why);
    /// What the files or downloads of a drop held that did not go in.
    void dropNotice(const QStringList& notes);

public slots:
    /// A drag came into or left the view: its files are read anew.
    void viewportEntered();

private:
    // The steps of a drop, taken by the drop handler.
    HxProjTreeDrop::Target dropTarget(const QModelIndex& parent,
                                      const QList<HxPresetEntry>& entries) const
    {
        return m_drop->target(parent, entries);
    }
    bool dropAsNewCollections(const QList<HxPresetEntry>& entries)
    {
        return m_drop->dropAsNewCollections(entries);
    }
    bool dropIntoCollection(const QModelIndex& parent, const QList<HxPresetEntry>& entries)
    {
        return m_drop->dropIntoCollection(parent, entries);
    }
    bool insertAtPosition(const QModelIndex& parent, const QList<HxPresetEntry>& entries,
                          HxProjTreeItem* node)
    {
        return m_drop->insertAtPosition(parent, entries, node);
    }
    QString uniquePath(const QString& path, const HxProjTreeItem* except) const;
    void countPath(const HxProjTreeItem* node, int delta);
    /// The reason, sent with editRefused, when the tree with these added
    /// would be over a bound; empty when it fits.
    QString roomFor(qint64 collections, qint64 presets, qint64 bytes);
    void rowsChangedOutsideCommand();
    std::unique_ptr<HxProjTreeItem> makeRoot() const;
    /// Replaces the tree with the image's collections; the reason, or empty.
    QString applyProjectData(const QByteArray& image);
    /// With nodes made for the image already (HxCollectionRead), or none.
    void applySortedImage(const HxCollectionImage& sorted,
                          std::vector<std::unique_ptr<HxProjTreeItem>> nodes);
    /// addCollection(), taking \a made, a node of the presets, when it is
    /// named as the collection is to be.
    QModelIndex insertCollection(const QString& path, const HxMidiDataList_t& presets,
                                 std::unique_ptr<HxProjTreeItem> made, bool announce,
                                 int position);
    void setModified(bool modified);

    std::unique_ptr<HxProjTreeItem> m_rootItem;
    HxPresetDescription m_description;
    QStringList m_headerLabels;
    std::unique_ptr<QFontMetrics> m_fontMetrics;
    mutable int m_iconWidth = 0;
    QString m_lastError;
    QString m_failedLoadPath;
    bool m_modified = false;
    bool m_loading = false;
    int m_commandDepth = 0;
    QStringList m_loadWarnings;
    HxPresetFilesMap_t m_keptCollections;
    // The paths of the tree's collections and of the kept ones.
    HxCollectionPaths m_paths;
    // Held through a pointer: the model's const drag checks read and cache files.
    std::unique_ptr<HxProjTreeDrop> m_drop;
};
