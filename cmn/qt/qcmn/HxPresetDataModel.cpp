/*
 * Shows a pedal's presets as a table with one bank per row, and turns edits, drops and pastes into
 * undo commands. A change takes two steps: methods such as setData, makeDropCommand and
 * changePresets check the input and send a command out with newCommand, while replacePresetAt,
 * renamePresetAt, insertEntry, exchangeEntry and swapEntry alter the slots, announce the cells and
 * report the dirty state. Both steps rest on the description, which gives the table its shape, and
 * on the slot list, which holds the presets in flat order. presetIndexOf and cellOf translate
 * between cells and flat slot numbers.
 */
#include "cmn/qt/qcmn/HxPresetDataModel.h"

#include "cmn/qt/qcmn/ChangePresetCommand.h"
#include "cmn/qt/qcmn/HxFileSource.h"
#include "cmn/qt/qcmn/HxPresetDragData.h"
#include "cmn/qt/qcmn/HxPresetStream.h"
#include "cmn/qt/qcmn/PresetDataModelInsertCommand.h"
#include "cmn/qt/qcmn/RenamePresetCommand.h"
#include "cmn/qt/qcmn/ReplacePresetsCommand.h"
#include "cmn/qt/qcmn/SwapPresetsCommand.h"
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "devices/HxDeviceConnection.h"
#include "devices/HxPresetChecks.h"
#include "midilib/HxLogCategories.h"

#include <QBrush>
#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QUndoCommand>

#include <memory>

namespace {

// A custom role that goes out with the others when the focused cell moves.
constexpr int focusRole = 30;

// Built-in banks of 100 presets stand for a whole 300-preset pedal.
constexpr int bankFileSize = 100;
constexpr int bankFileRepeatTarget = 300;

// Lets a preset that is too short be asked for a byte: the caller's substitute comes back instead
// of a read past the end.
int byteOr(const HxMidiData& md, int i, int missing)
{
    return i < md.size() ? md.at(i) : missing;
}

QString effectTypeName(const HxPresetDescription& desc, const HxMidiData& preset)
{
    const int type = byteOr(preset, desc.effectTypeOffset, 255);
    return desc.effectTypeNames.value(type);
}

} // namespace

HxPresetDataModel::HxPresetDataModel(QObject* parent) : QAbstractTableModel(parent) {}

int HxPresetDataModel::rowCount(const QModelIndex&) const
{
    if (!hasDescription() || m_desc.presetsPerBank <= 0) {
        return 0;
    }
    // The division drops an unfinished last bank: with 3 presets per bank, 7 slots make 2 rows and
    // the seventh has no cell until its bank is complete. appendPresets and presetsChanged count
    // on this.
    return m_slots.count() / m_desc.presetsPerBank;
}

int HxPresetDataModel::columnCount(const QModelIndex&) const
{
    return hasDescription() ? m_desc.presetsPerBank : 0;
}

QVariant HxPresetDataModel::data(const QModelIndex& index, int role) const
{
    // Cells of another model and cells past the last slot come back as -1 and show nothing.
    const int i = presetIndexOf(index);
    if (i < 0) {
        return QVariant();
    }
    const HxMidiData preset = m_slots.presetAt(i);
    const bool modified = m_slots.isModified(i);
    switch (role) {
    case Qt::SizeHintRole:
        return cellSize();
    case Qt::UserRole:
        return preset.bytes();
    case Qt::BackgroundRole: {
        const bool odd = index.row() % 2 == 1;
        if (modified) {
            // Eight-digit colours start with the alpha byte, so the mark of a modified preset is
            // translucent, a little stronger on odd rows.
            return QBrush(QColor(odd ? "#77aeae00" : "#66aeae00"));
        }
        return QBrush(QColor(odd ? "#1c1c1c" : "#404E4E4E"));
    }
    case Qt::FontRole: {
        QFont f = font();
        if (modified) {
            f.setStyle(QFont::StyleItalic);
        }
        return f;
    }
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_desc.presetName(preset);
    case Qt::DecorationRole:
        // A modified preset and the focused one share the bright swatch. setPresetClean and
        // setFocusedIndex therefore have to announce the decoration role as well.
        return swatch(preset, modified || presetIndexOf(m_focused) == i);
    case Qt::ToolTipRole:
        return effectTypeName(m_desc, preset);
    case Qt::StatusTipRole:
        return QStringLiteral("Effect Type: %1").arg(effectTypeName(m_desc, preset));
    default:
        return QVariant();
    }
}

bool HxPresetDataModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // A rename is only asked for here: the slot keeps its old name until the command sent out with
    // newCommand is carried out. A name that is empty after normalizing is refused, while one
    // equal to the present name is accepted without a command, so the undo history gets no step
    // that changes nothing.
    if (role != Qt::EditRole || presetIndexOf(index) < 0) {
        return false;
    }
    const QString text = normalizePresetName(m_desc, value.toString());
    if (text.isEmpty()) {
        qCWarning(hxlib_errors).noquote() << "Invalid name:" << value.toString();
        return false;
    }
    const HxMidiData preset = presetAtIndex(index);
    if (text != m_desc.presetName(preset)) {
        emit newCommand(
            new RenamePresetCommand(this, index, text, presetLocationName(preset, m_desc)));
    }
    return true;
}

QVariant HxPresetDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!hasDescription()) {
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        if (orientation == Qt::Horizontal) {
            if (section >= 0 && section < m_desc.presetsPerBank) {
                // Columns are lettered from A, so section 2 is C. Rows are numbered from zero with
                // at least two digits, so section 7 reads 07 after a space.
                return QString(QChar(static_cast<char16_t>(u'A' + section)));
            }
            return QString();
        }
        return QStringLiteral(" %1").arg(section, 2, 10, QLatin1Char('0'));
    case Qt::FontRole:
        return font();
    case Qt::SizeHintRole:
        return headerSize();
    default:
        return QVariant();
    }
}

Qt::ItemFlags HxPresetDataModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    // An invalid index has column -1 and stays merely enabled, so the empty area around the cells
    // is no drop target.
    if (index.column() >= 0 && index.column() < m_desc.presetsPerBank) {
        f |= Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
             Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
    }
    return f;
}

Qt::DropActions HxPresetDataModel::supportedDropActions() const
{
    // With copy as the one action offered, a view never removes the dragged cells from their
    // source after a drop. A drag inside the table is made into a swap by makeDropCommand instead.
    return Qt::CopyAction;
}

Qt::DropActions HxPresetDataModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

bool HxPresetDataModel::insertRows(int row, int count, const QModelIndex&)
{
    if (!hasDescription() || row < 0 || row > rowCount() || count < 1) {
        return false;
    }
    // A row is a bank, so whole banks go in to keep the row count true.
    const int perBank = m_desc.presetsPerBank;
    // The view must hear of the new rows before the slots grow, and the row count must have grown
    // by exactly this number at endInsertRows. With 3 presets per bank, one row put in at row 2
    // fills slots 6, 7 and 8.
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int n = 0; n < count * perBank; ++n) {
        m_slots.insertDefault(row * perBank + n);
    }
    endInsertRows();
    return true;
}

QStringList HxPresetDataModel::mimeTypes() const
{
    return HxPresetStream::dragMimeTypes();
}

QMimeData* HxPresetDataModel::mimeData(const QModelIndexList& indexes) const
{
    HxPresetDragData drag;
    for (const QModelIndex& cell : indexes) {
        if (presetIndexOf(cell) < 0) {
            continue;
        }
        const HxMidiData preset = presetAtIndex(cell);
        const QString name = m_desc.presetName(preset).trimmed();
        // The stream keeps the row in x and the column in y, the order in which HxMimeTypeListInfo
        // reads the cells back.
        drag.addToStream(preset, QPoint(cell.row(), cell.column()));
        drag.addFile(name, preset,
                     QStringLiteral("      ") + name + QLatin1Char('\n') + preset.hexDump(-1, 16) +
                         QStringLiteral("\n\n"));
    }
    return drag.makeMimeData();
}

bool HxPresetDataModel::canDropMimeData(const QMimeData* mime, Qt::DropAction action, int row,
                                        int column, const QModelIndex& parent) const
{
    if (action == Qt::IgnoreAction) {
        return true;
    }
    if (!mime || (!mime->hasFormat(HxPresetStream::mimeType) && !mime->hasUrls())) {
        return false;
    }
    // A trial run of the drop: the same entries are built as in dropMimeData, then thrown away.
    // Files read on the way stay in m_droppedFiles, so asking again while the drag moves does not
    // read them again.
    return !entriesFromMimeData(mime, action, row, column, parent, m_dragSource).isEmpty();
}

bool HxPresetDataModel::dropMimeData(const QMimeData* mime, Qt::DropAction action, int row,
                                     int column, const QModelIndex& parent)
{
    if (action == Qt::IgnoreAction) {
        return true;
    }
    // The entries are built before the cache is emptied, so the drop uses the very file contents
    // that were tested during the drag.
    const QList<HxPresetEntry> entries =
        entriesFromMimeData(mime, action, row, column, parent, m_dragSource);
    m_droppedFiles.clear();
    // Shift held at the moment of the drop asks for an insert instead of a replace. A drag inside
    // this table swaps with or without it.
    const bool insert = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    const bool result = makeDropCommand(entries, insert, QString());
    const HxMidiDataList_t presets = allPresets();
    emit presetDataChanged(presets, presets, QVariant::fromValue(m_focused));
    return result;
}

void HxPresetDataModel::pasteMimeData(const QMimeData* mime, const QModelIndex& cell, bool insert)
{
    // A paste reads its files now, whatever a drag read before.
    m_droppedFiles.clear();
    // No source object is passed, so presets copied from this very table are treated like foreign
    // ones: a paste replaces or inserts and never swaps.
    const QList<HxPresetEntry> entries = entriesFromMimeData(mime, Qt::CopyAction, cell.row(),
                                                             cell.column(), cell.parent(), nullptr);
    m_droppedFiles.clear();
    makeDropCommand(entries, insert, QString());
}

// Gives one entry per preset to be placed, in consecutive slots from the target cell on, or an
// empty list when the data does not fit. It changes no slot, so it serves for a trial as well as
// for the real drop. Preset data is preferred, and file URLs count only when there is none.
QList<HxPresetEntry> HxPresetDataModel::entriesFromMimeData(const QMimeData* mime,
                                                            Qt::DropAction action, int row,
                                                            int column, const QModelIndex& parent,
                                                            const QObject* source) const
{
    const int perBank = m_desc.presetsPerBank;
    const int count = m_slots.count();
    if (!mime || !hasDescription() || perBank <= 0 || column >= perBank) {
        return {};
    }
    // A drop onto a cell names it as the parent, while a paste gives row and column with no valid
    // parent. With 3 presets per bank, a parent at row 4, column 1 is slot 13. A row and column of
    // -1 without a parent give a negative slot and are refused below.
    const qint64 d = parent.isValid() ? qint64(parent.row()) * perBank + parent.column()
                                      : qint64(row) * perBank + column;
    if (d < 0 || d >= count) {
        if (d > 0) {
            qCDebug(hxlib_dbg) << "destination is larger than the preset count";
        }
        return {};
    }
    const int first = static_cast<int>(d);
    QList<HxPresetEntry> entries;
    if (!mime->hasFormat(HxPresetStream::mimeType)) {
        if (!mime->hasUrls() || action == Qt::MoveAction) {
            return {};
        }
        // It is all or nothing: when the files would run past the last slot, none is placed. With
        // 300 slots, two presets dropped on slot 299 would need 301 and are refused.
        if (!entriesFromUrls(mime->urls(), first, entries, source) ||
            first + entries.size() > count) {
            return {};
        }
        return entries;
    }
    const HxPresetSelection selection = selectionFromMimeData(mime);
    if (selection.isEmpty() || first + selection.count() > count) {
        return {};
    }
    // Indexes of the table a drag came from mean nothing here unless it
    // came from this very table.
    const bool own = source == this;
    for (int n = 0; n < selection.count(); ++n) {
        const int sourceIndex = selection.sourceIndex(n);
        // A skipped preset leaves its slot untouched, and the ones after it do not move up,
        // because the destination is counted from n.
        if (sourceIndex < 0) {
            continue;
        }
        HxPresetEntry entry;
        if (action == Qt::CopyAction || action == Qt::MoveAction) {
            entry.presets = {selection.presets().at(n)};
            entry.preset = selection.presets().at(n);
            entry.sourceIndex = own ? sourceIndex : -1;
            entry.destinationIndex = first + n;
            entry.copy = action == Qt::CopyAction ? 1 : 0;
        }
        entry.sourceObject = source;
        entries.append(entry);
    }
    return entries;
}

HxPresetSelection HxPresetDataModel::selectionFromMimeData(const QMimeData* mime) const
{
    return HxPresetSelection::fromMimeData(mime, m_desc);
}

// Turns local files into entries, one preset per file. URLs without a local path and files that
// hold no valid preset are passed over, and the result is false when nothing usable is left.
bool HxPresetDataModel::entriesFromUrls(const QList<QUrl>& urls, int first,
                                        QList<HxPresetEntry>& entries, const QObject* source) const
{
    int d = first;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (path.isEmpty()) {
            continue;
        }
        auto cached = m_droppedFiles.constFind(path);
        if (cached == m_droppedFiles.constEnd()) {
            // A file that failed is remembered as an empty preset, so it is not opened again until
            // the cache is emptied.
            cached = m_droppedFiles.insert(path, readDroppedPresetFile(path, m_desc));
        }
        const HxMidiData& preset = *cached;
        if (preset.isEmpty()) {
            continue;
        }
        HxPresetEntry entry;
        entry.presets = {preset};
        entry.preset = preset;
        // The slot number moves on only for a usable file, so of three files with a bad second one
        // the others land side by side.
        entry.destinationIndex = d++;
        entry.copy = 1;
        entry.sourceObject = source;
        entries.append(entry);
    }
    return !entries.isEmpty();
}

// Replaces the whole content. An empty list also takes away the description, which leaves a table
// of no rows and no columns. Otherwise the first preset picks the description, and if it is
// unknown or one preset does not fit, the call returns false with the model as it was.
bool HxPresetDataModel::setPresets(const HxMidiDataList_t& presets)
{
    if (presets.isEmpty()) {
        beginResetModel();
        m_desc = HxPresetDescription();
        m_slots.setDescription(m_desc);
        m_slots.clear();
        endResetModel();
        return true;
    }
    const HxMidiData& first = presets.first();
    HxPresetDescription desc;
    // The check comes before beginResetModel, so a refused list does not cost the view its
    // selection. A first preset too short to have these bytes is looked up as 0xFF.
    if (!desc.init(byteOr(first, 5, 0xFF), byteOr(first, 4, 0xFF)) || !isFit(desc, presets)) {
        return false;
    }
    beginResetModel();
    m_desc = desc;
    m_slots.setDescription(desc);
    m_slots.setPresets(presets);
    endResetModel();
    emitDirty();
    return true;
}

bool HxPresetDataModel::appendPresets(const HxMidiDataList_t& presets)
{
    if (presets.isEmpty()) {
        return false;
    }
    // An empty table may still change to another pedal, chosen by the first preset. Once there are
    // slots, the description stands and presets that do not fit it are refused.
    if (m_slots.count() == 0) {
        const HxMidiData& first = presets.first();
        HxPresetDescription desc;
        if (desc.init(byteOr(first, 5, 0xFF), byteOr(first, 4, 0xFF)) &&
            (!hasDescription() || desc.productId != m_desc.productId)) {
            if (!isFit(desc, presets)) {
                return false;
            }
            beginResetModel();
            m_desc = desc;
            m_slots.setDescription(desc);
            m_slots.append(presets);
            endResetModel();
            return true;
        }
    }
    if (!hasDescription() || !isFit(m_desc, presets)) {
        return false;
    }
    // Presets arrive one by one during a read; announcing the banks they
    // complete keeps the view's selection and scroll position.
    const int rowsBefore = rowCount();
    // With 3 presets per bank and 5 slots filled, one more preset makes 6 and completes a bank, so
    // row 1 is announced. From 3 slots to 4 the row count stays 1, and the preset is stored
    // without a signal because no cell shows it yet.
    const int rowsAfter = (m_slots.count() + presets.size()) / m_desc.presetsPerBank;
    if (rowsAfter > rowsBefore) {
        beginInsertRows(QModelIndex(), rowsBefore, rowsAfter - 1);
        m_slots.append(presets);
        endInsertRows();
    } else {
        m_slots.append(presets);
    }
    return true;
}

bool HxPresetDataModel::isFit(const HxPresetDescription& desc, const HxMidiDataList_t& presets)
{
    // Each slot is written back to the place its preset's number names, so a
    // damaged preset or a number the pedal does not have never becomes a slot.
    QString why;
    // A negative result means that the whole list fits. One bad entry refuses the list, with its
    // position and the reason in the log.
    const int bad = firstUnfitPreset(desc, presets, &why);
    if (bad < 0) {
        return true;
    }
    qCWarning(hxlib_errors).noquote()
        << QStringLiteral("Presets refused for the %1 table: entry %2 of %3 %4")
               .arg(desc.productName)
               .arg(bad)
               .arg(presets.size())
               .arg(why);
    return false;
}

bool HxPresetDataModel::loadPresetFile(const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
    HxMidiDataList_t presets;
    HxPresetFiles reader(m_desc);
    if (!reader.read(path, presets) || presets.isEmpty()) {
        return false;
    }
    if (presets.size() == bankFileSize && presets.size() < m_desc.presetCount &&
        m_desc.presetCount == bankFileRepeatTarget) {
        // The loop needs its own copy of the bank: 100 grows to 200 and then 300. Appending the
        // growing list to itself would go from 200 to 400.
        const HxMidiDataList_t bank = presets;
        while (presets.size() < bankFileRepeatTarget) {
            presets.append(bank);
        }
    }
    setPresets(presets);
    return hasDescription();
}

void HxPresetDataModel::setDescription(const HxPresetDescription& desc)
{
    // Rows, columns and names all follow from the description, so a full reset is announced rather
    // than single cells.
    beginResetModel();
    m_desc = desc;
    m_slots.setDescription(desc);
    endResetModel();
}

void HxPresetDataModel::setDragSource(QObject* source)
{
    m_dragSource = source;
    // Files are cached for one drag only. Without this a file changed on disk between two drags
    // would be dropped with its old content.
    m_droppedFiles.clear();
}

HxMidiData HxPresetDataModel::presetAtIndex(const QModelIndex& cell) const
{
    return m_slots.presetAt(presetIndexOf(cell));
}

void HxPresetDataModel::updateDirty()
{
    emitDirty();
}

void HxPresetDataModel::setPresetClean(int presetIndex)
{
    if (!m_slots.contains(presetIndex)) {
        return;
    }
    m_slots.setClean(presetIndex);
    // A slot in an unfinished last bank has no cell, so it is marked clean without a signal.
    const QModelIndex cell = cellOf(presetIndex);
    if (cell.isValid()) {
        emit dataChanged(cell, cell,
                         {Qt::BackgroundRole, Qt::FontRole, Qt::DecorationRole, Qt::SizeHintRole});
    }
}

void HxPresetDataModel::setFocusedIndex(const QModelIndex& cell)
{
    // The old cell is kept before m_focused changes, because both cells need repainting: data
    // compares against m_focused, so the old one turns dim and the new one bright.
    const QModelIndex previous = m_focused;
    m_focused = cell;
    // The swatch of the focused cell is drawn brighter, so decoration goes too.
    const QVector<int> roles = {focusRole,          Qt::EditRole,      Qt::UserRole,
                                Qt::StatusTipRole,  Qt::FontRole,      Qt::SizeHintRole,
                                Qt::BackgroundRole, Qt::DecorationRole};
    if (presetIndexOf(previous) >= 0) {
        emit dataChanged(previous, previous, roles);
    }
    if (presetIndexOf(cell) >= 0) {
        emit dataChanged(cell, cell, roles);
    }
}

// The gate for cells that come from outside: other methods take a result below zero as "not a
// preset of this table". An index of another model, such as a proxy, fails here even if its row
// and column would fit. The product is worked out in 64 bits, so a large row cannot overflow
// before it is compared with the slot count.
int HxPresetDataModel::presetIndexOf(const QModelIndex& cell) const
{
    const int perBank = m_desc.presetsPerBank;
    if (!cell.isValid() || cell.model() != this || !hasDescription() || perBank <= 0 ||
        cell.row() < 0 || cell.column() < 0 || cell.column() >= perBank) {
        return -1;
    }
    const qint64 i = qint64(cell.row()) * perBank + cell.column();
    return i < m_slots.count() ? static_cast<int>(i) : -1;
}

QModelIndex HxPresetDataModel::cellOf(int presetIndex) const
{
    const int perBank = m_desc.presetsPerBank;
    if (!m_slots.contains(presetIndex) || perBank <= 0) {
        return QModelIndex();
    }
    // The reverse of presetIndexOf: with 3 presets per bank, slot 13 is row 4, column 1. The
    // inherited index() gives an invalid cell when that row is not shown.
    return index(presetIndex / perBank, presetIndex % perBank);
}

void HxPresetDataModel::setScale(float scale)
{
    // The scale changes the look of each cell and header at once, so the view is made to ask for
    // everything again.
    beginResetModel();
    m_look.setScale(scale);
    endResetModel();
}

QPixmap HxPresetDataModel::swatch(const HxMidiData& preset, bool highlighted) const
{
    // A highlighted swatch uses alpha 255 for both colours. Otherwise the first gets 200 and the
    // second 180, and the second is also lightened by half.
    const int penAlpha = highlighted ? 255 : 200;
    const int fillReduction = highlighted ? 0 : 20;
    return m_look.swatch(m_desc.presetColor(preset, penAlpha),
                         m_desc.presetColor(preset, penAlpha - fillReduction).lighter(150));
}

bool HxPresetDataModel::fitsTable(const HxMidiData& md) const
{
    return hasDescription() && isValidPresetSysex(m_desc, md);
}

// Makes one undo step out of a drop or paste: the parent command owns a child for each entry that
// passes its check, and goes out with newCommand. An entry from this table becomes a swap, one
// from elsewhere an insert or a replace. Entries that fail are logged and skipped without stopping
// the rest.
bool HxPresetDataModel::makeDropCommand(const QList<HxPresetEntry>& entries, bool insert,
                                        const QString& text)
{
    if (entries.isEmpty()) {
        return false;
    }
    auto* parent = new QUndoCommand();
    for (const HxPresetEntry& entry : entries) {
        const int d = entry.destinationIndex;
        if (!m_slots.contains(d)) {
            qCDebug(hxlib_dbg) << "Drop outside the table skipped:" << d;
            continue;
        }
        const bool same = entry.sourceObject == this;
        if (insert && !same) {
            if (!fitsTable(entry.preset)) {
                qCWarning(hxlib_errors).noquote()
                    << "Not a preset for" << m_desc.productName << "- insert at" << d << "skipped";
                continue;
            }
            parent->setText(QStringLiteral("Insert Presets"));
            // Children run in the order they were made and are undone in reverse. Two presets
            // inserted at slots 5 and 6 therefore keep their order, the second going in behind the
            // first.
            new PresetDataModelInsertCommand(this, entry, parent);
        } else if (same) {
            // Only a drag inside this table swaps: the source index of an
            // entry from anywhere else names a preset of another table.
            if (!m_slots.contains(entry.sourceIndex)) {
                qCDebug(hxlib_dbg) << "Swap from outside the table skipped:" << entry.sourceIndex;
                continue;
            }
            // Each entry sets the text anew, so a step with several swaps is named after the last
            // one.
            parent->setText(
                QStringLiteral("SWAP %1 with %2")
                    .arg(m_desc.locationName(entry.sourceIndex), m_desc.locationName(d)));
            new SwapPresetsCommand(this, entry, parent);
        } else {
            if (!fitsTable(entry.preset)) {
                qCWarning(hxlib_errors).noquote()
                    << "Not a preset for" << m_desc.productName << "- replace at" << d << "skipped";
                continue;
            }
            parent->setText(text.isEmpty() ? QStringLiteral("Replace Preset") : text);
            new ReplacePresetsCommand(this, entry, parent);
        }
    }
    emit newCommand(parent);
    return true;
}

bool HxPresetDataModel::makeReplaceCommand(const HxPresetEntry& entry, const QString& text)
{
    // Checked before a command exists, so a refusal leaves nothing to free and no step in the undo
    // history.
    if (!m_slots.contains(entry.destinationIndex) || !fitsTable(entry.preset)) {
        qCWarning(hxlib_errors).noquote() << "Not a preset for" << m_desc.productName << "at"
                                          << entry.destinationIndex << "- not replaced";
        return false;
    }
    auto* parent = new QUndoCommand(text);
    new ReplacePresetsCommand(this, entry, parent);
    emit newCommand(parent);
    return true;
}

void HxPresetDataModel::changePresets(const HxPresetDataLocations& locations)
{
    if (locations.presets.isEmpty()) {
        return;
    }
    // The command is held by a unique_ptr until it is known to have children. If each change was
    // skipped it is deleted here and no empty undo step appears; otherwise release() hands it over
    // with the signal.
    auto parent = std::make_unique<QUndoCommand>(
        QStringLiteral("Change %1 Presets").arg(locations.presets.size()));
    // Presets and cells belong together by position, so if one list is longer its surplus is
    // ignored.
    const int n = qMin(locations.presets.size(), locations.indexes.size());
    for (int i = 0; i < n; ++i) {
        const QModelIndex& cell = locations.indexes.at(i);
        const HxMidiData& md = locations.presets.at(i);
        if (presetIndexOf(cell) < 0 || !fitsTable(md)) {
            qCWarning(hxlib_errors) << "Change of a preset that does not fit the table skipped at"
                                    << cell.row() << cell.column();
            continue;
        }
        new ChangePresetCommand(this, cell, md, parent.get());
    }
    if (parent->childCount() > 0) {
        emit newCommand(parent.release());
    }
}

void HxPresetDataModel::changeFocusedPreset(const HxMidiData& md)
{
    // Without a focused cell there is no slot to write to, and the preset is dropped without a
    // message. One that does not fit the pedal is logged as well.
    if (presetIndexOf(m_focused) < 0) {
        return;
    }
    if (!fitsTable(md)) {
        qCWarning(hxlib_errors).noquote()
            << "Edit buffer is not a preset for" << m_desc.productName;
        return;
    }
    emit newCommand(new ChangePresetCommand(this, m_focused, md));
}

// Stores the preset in the cell's slot and returns the one it displaced, which is what putting the
// change back takes. An empty result means that nothing was stored, because the cell is not in the
// table or the preset is empty. With announce off, focusedItemChanged is not sent, but the cell is
// still repainted and the dirty state reported.
HxMidiData HxPresetDataModel::replacePresetAt(const QModelIndex& cell, const HxMidiData& md,
                                              bool announce)
{
    const int i = presetIndexOf(cell);
    if (i < 0 || md.isEmpty()) {
        return HxMidiData();
    }
    // Taken before the store, which overwrites it.
    const HxMidiData previous = m_slots.presetAt(i);
    m_slots.storeFixingNumber(i, md);
    presetsChanged(i, i);
    if (announce && presetIndexOf(m_focused) == i) {
        emit focusedItemChanged(md, true);
    }
    emitDirty();
    return previous;
}

QString HxPresetDataModel::renamePresetAt(const QModelIndex& cell, const QString& name)
{
    const int i = presetIndexOf(cell);
    if (i < 0) {
        return QString();
    }
    const HxMidiData current = m_slots.presetAt(i);
    const QString previous = m_desc.presetName(current);
    const HxMidiData renamed = m_desc.renamePreset(current, name);
    // A name the description cannot write gives an empty preset. The slot then stays as it is, and
    // the returned name is still the current one. An empty string comes back for a cell outside
    // the table.
    if (renamed.isEmpty()) {
        qCDebug(hxlib_dbg) << "Invalid Name";
        return previous;
    }
    m_slots.storeFixingNumber(i, renamed);
    presetsChanged(i, i);
    if (presetIndexOf(m_focused) == i) {
        emit focusedItemChanged(renamed, true);
    }
    emitDirty();
    return previous;
}

// Puts the entry's preset into its slot and moves the following ones along. The returned preset
// must be kept, since removeEntry needs it to restore the slots. The inserted flag tells a refused
// insert from one that was done, and it is set to false before the checks so that each early
// return reports correctly.
HxMidiData HxPresetDataModel::insertEntry(const HxPresetEntry& entry, bool* inserted)
{
    if (inserted) {
        *inserted = false;
    }
    const int d = entry.destinationIndex;
    if (!m_slots.contains(d) || !fitsTable(entry.preset)) {
        return HxMidiData();
    }
    const HxMidiData pushed = m_slots.insertShifting(d, entry.preset);
    // The presets behind the slot have moved as well, so the cells up to the last one are
    // announced.
    presetsChanged(d, m_slots.count() - 1);
    emitDirty();
    if (inserted) {
        *inserted = true;
    }
    return pushed;
}

// Undoes insertEntry, and so needs the same entry and the preset that call returned. Call it only
// after an insert that reported success, or a preset that was there before is taken out.
void HxPresetDataModel::removeEntry(const HxPresetEntry& entry, const HxMidiData& pushed)
{
    const int d = entry.destinationIndex;
    if (!m_slots.contains(d)) {
        return;
    }
    m_slots.removeShifting(d, pushed);
    presetsChanged(d, m_slots.count() - 1);
    emitDirty();
}

// Puts the entry's preset in the slot and returns the one that was there. An empty result means no
// change: the slot does not exist, the preset is empty, or its bytes equal those already stored.
// Whether the preset fits the pedal is not tested here; makeDropCommand and makeReplaceCommand do
// that before they build the command.
HxMidiData HxPresetDataModel::exchangeEntry(const HxPresetEntry& entry)
{
    const int d = entry.destinationIndex;
    if (!m_slots.contains(d) || entry.preset.isEmpty()) {
        return HxMidiData();
    }
    const HxMidiData taken = m_slots.presetAt(d);
    if (entry.preset.bytes() == taken.bytes()) {
        return HxMidiData();
    }
    m_slots.storeAt(d, entry.preset, true);
    presetsChanged(d, d);
    if (presetIndexOf(m_focused) == d) {
        // The preset is read back from the slot, so listeners get what was stored and not what was
        // passed in.
        emit focusedItemChanged(m_slots.presetAt(d), true);
    }
    emitDirty();
    return taken;
}

// Exchanges two slots of this table. A second call with the same entry puts the presets back, so
// it serves for undo too. If either slot does not exist, nothing happens.
void HxPresetDataModel::swapEntry(const HxPresetEntry& entry)
{
    const int d = entry.destinationIndex;
    const int s = entry.sourceIndex;
    if (!m_slots.contains(d) || !m_slots.contains(s)) {
        return;
    }
    m_slots.swap(d, s);
    presetsChanged(d, d);
    presetsChanged(s, s);
    const int focused = presetIndexOf(m_focused);
    // The focus follows a preset dragged away from s to its new place at d. If the focus was on d
    // it stays there and the preset under it is new. Either way d ends up focused, also after a
    // second swap.
    if (focused == s) {
        m_focused = cellOf(d);
        emit focusedItemChanged(m_slots.presetAt(d), true);
    } else if (focused == d) {
        emit focusedItemChanged(m_slots.presetAt(d), true);
    }
    emitDirty();
}

// Tells the view which cells to draw again for a range of slots, both ends included. Slots of an
// unfinished last bank have no cells and are left out, which is why the first row is tested and
// the last one is limited. With 3 presets per bank, slots 4 to 10 announce rows 1 to 3 in full.
void HxPresetDataModel::presetsChanged(int first, int last)
{
    const int perBank = m_desc.presetsPerBank;
    const int rows = rowCount();
    if (perBank <= 0 || rows == 0 || first / perBank >= rows) {
        return;
    }
    if (first == last) {
        const QModelIndex cell = cellOf(first);
        emit dataChanged(cell, cell);
        return;
    }
    // Whole rows: a rectangle from one cell to another would leave out the
    // first columns of the rows in between.
    emit dataChanged(index(first / perBank, 0), index(qMin(last / perBank, rows - 1), perBank - 1));
}

HxMidiData readDroppedPresetFile(const QString& path, const HxPresetDescription& desc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("Unable to open preset file: \n") + path;
        return HxMidiData();
    }
    // One preset is all a dropped file may hold, so nothing past one preset
    // and a byte is read, whatever the file's size.
    const HxMidiData md(file.read(qMax(desc.presetSize, 0) + 1));
    if (!isValidPresetSysex(desc, md)) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("File dropped is not a valid preset for this device: ") + path;
        // An empty preset stands for each kind of failure, and entriesFromUrls passes over such a
        // file.
        return HxMidiData();
    }
    return md;
}
