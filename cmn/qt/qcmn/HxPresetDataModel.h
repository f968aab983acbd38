#pragma once

#include "cmn/qt/qcmn/HxPresetDataLocations.h"
#include "cmn/qt/qcmn/HxPresetEntry.h"
#include "cmn/qt/qcmn/HxPresetSelection.h"
#include "cmn/qt/qcmn/HxPresetSlotList.h"
#include "cmn/qt/qcmn/HxPresetTableLook.h"
#include "cmn/qt/qcmn/HxUndoItem.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QModelIndex>
#include <QPixmap>
#include <QSize>
#include <QUrl>
#include <QVariant>

class QMimeData;
class QUndoCommand;

/// The preset table of one pedal editor: one cell per preset, one row per
/// bank. Each preset has a clean and a working copy. The model changes
/// presets only through undo commands it hands out with newCommand; the
/// receiver pushes them, which runs them. GUI thread only.
class HxPresetDataModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit HxPresetDataModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// Renaming: hands out a rename command when the name changes.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    /// Inserts \a count banks of default presets before bank \a row.
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // Drag, drop and clipboard.

    QStringList mimeTypes() const override;
    /// The selected presets as a preset stream, text and .syx files; the
    /// caller owns the object.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* mime, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    /// Inserts while Shift is held, else replaces; a drag inside the table swaps.
    bool dropMimeData(const QMimeData* mime, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    void pasteMimeData(const QMimeData* mime, const QModelIndex& cell, bool insert);
    /// One entry per preset of the payload, or none at all when the payload
    /// does not fit: a foreign or damaged preset, or more presets than there
    /// are cells from the destination on.
    QList<HxPresetEntry> entriesFromMimeData(const QMimeData* mime, Qt::DropAction action, int row,
                                             int column, const QModelIndex& parent,
                                             const QObject* source) const;
    HxPresetSelection selectionFromMimeData(const QMimeData* mime) const;
    /// One entry per file that holds one valid preset of this table, from
    /// destination \a first on. Each file is read once per drag.
    bool entriesFromUrls(const QList<QUrl>& urls, int first, QList<HxPresetEntry>& entries,
                         const QObject* source) const;

    /// Replaces the whole table, binding it to the product of the first
    /// preset; an empty list unbinds it. False, with description and presets
    /// left as they were, when that product is not supported.
    bool setPresets(const HxMidiDataList_t& presets);
    /// Appends presets; an empty table first binds to the product of the first one.
    bool appendPresets(const HxMidiDataList_t& presets);
    /// A 100-preset file fills a 300-preset table three times over.
    bool loadPresetFile(const QString& path);

    const HxPresetDescription& description() const { return m_desc; }
    /// Binds the table to a pedal before any presets arrive.
    void setDescription(const HxPresetDescription& desc);
    bool hasDescription() const { return !m_desc.deviceHeader.isEmpty(); }

    HxMidiDataList_t allPresets() const { return m_slots.allPresets(); }
    HxMidiDataList_t changedPresets() const { return m_slots.changedPresets(); }
    /// The working copy of a cell's preset; empty for anything but a cell of this table.
    HxMidiData presetAtIndex(const QModelIndex& cell) const;
    bool isPresetModified(int presetIndex) const { return m_slots.isModified(presetIndex); }
    bool isDirty() const { return m_slots.anyModified(); }
    void updateDirty();
    /// Leaves dirty to the caller's updateDirty.
    void setPresetClean(int presetIndex);

    QModelIndex focusedIndex() const { return m_focused; }
    void setFocusedIndex(const QModelIndex& cell);

    /// Preset index of a cell of this table, -1 for any other index.
    int presetIndexOf(const QModelIndex& cell) const;
    /// The cell of a preset index; invalid outside the table.
    QModelIndex cellOf(int presetIndex) const;

    float scale() const { return m_look.scale(); }
    /// Resets the model around the new scale, as the view's zoom needs.
    void setScale(float scale);
    /// Recomputes font and sizes when the scale changed since the last time.
    void updateMetrics() const { m_look.update(); }
    QFont font() const { return m_look.font(); }
    QSize cellSize() const { return m_look.cellSize(); }
    QSize headerSize() const { return m_look.headerSize(); }

    QObject* dragSource() const { return m_dragSource; }
    /// Set by the view as a drag enters and leaves; a new drag reads its files anew.
    void setDragSource(QObject* source);

    // Command builders; each hands its command out with newCommand.

    /// Swaps, replaces or inserts one preset per entry whose destination is a
    /// preset of the table and whose preset fits it. False, and no command,
    /// for an empty list.
    bool makeDropCommand(const QList<HxPresetEntry>& entries, bool insert, const QString& text);
    /// False, and no command, when the entry's destination or preset does not fit the table.
    bool makeReplaceCommand(const HxPresetEntry& entry, const QString& text);
    void changePresets(const HxPresetDataLocations& locations);
    /// A change of the focused cell's preset, merging with the change before it.
    void changeFocusedPreset(const HxMidiData& md);

    // Operations the commands run.

    /// Returns the preset the cell held; announce lets a focused cell tell the editor.
    HxMidiData replacePresetAt(const QModelIndex& cell, const HxMidiData& md, bool announce);
    /// Returns the name the cell held.
    QString renamePresetAt(const QModelIndex& cell, const QString& name);
    /// Returns the preset pushed out of the end; \a inserted tells whether anything moved.
    HxMidiData insertEntry(const HxPresetEntry& entry, bool* inserted = nullptr);
    void removeEntry(const HxPresetEntry& entry, const HxMidiData& pushed);
    /// Returns the preset taken out of the table, empty when nothing changed.
    HxMidiData exchangeEntry(const HxPresetEntry& entry);
    void swapEntry(const HxPresetEntry& entry);

signals:
    void dirty(bool isDirty);
    void focusedItemChanged(HxMidiData md, bool updateHardware = false);
    /// Declared for undo-history updates; nothing emits it.
    void updateUndo(HxUndoItemList_t undoItemList);
    void presetDataChanged(HxMidiDataList_t newData, HxMidiDataList_t oldData, QVariant v);
    /// The receiver owns the command.
    void newCommand(QUndoCommand* cmd);

private:
    bool fitsTable(const HxMidiData& md) const;
    /// Every preset whole and numbered within the product's presets; the
    /// first that is not is logged.
    static bool isFit(const HxPresetDescription& desc, const HxMidiDataList_t& presets);
    void emitDirty() { emit dirty(isDirty()); }
    void presetsChanged(int first, int last);
    QPixmap swatch(const HxMidiData& preset, bool highlighted) const;

    HxPresetSlotList m_slots;
    HxPresetDescription m_desc;
    HxPresetTableLook m_look;
    QModelIndex m_focused;
    QObject* m_dragSource = nullptr;
    // The presets of the files of the drag over the table, by path, so that
    // moving the drag over the cells does not read them again.
    mutable QHash<QString, HxMidiData> m_droppedFiles;
};

/// The one valid preset of \a desc a dropped file holds, else an empty message.
/// Files larger than one preset are refused unread.
HxMidiData readDroppedPresetFile(const QString& path, const HxPresetDescription& desc);
