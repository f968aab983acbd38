/*
 * Decides whether dragged data may land on the preset tree and turns an accepted drop into undo
 * commands posted to the model. Both canDrop and drop gather the data through entries(), but
 * hovering never starts a download. The drop then goes either to new collections or to the node
 * that target() picks, where it becomes a swap if the tree's own drag is still recorded and an
 * insertion otherwise. Files read while hovering stay cached until the drop, and the readers'
 * remarks collect in m_dropNotes on the way.
 */
#include "cmn/qt/qcmn/HxProjTreeDrop.h"

#include "cmn/qt/qcmn/AddPresetBundleCommand.h"
#include "cmn/qt/qcmn/HxPresetSelection.h"
#include "cmn/qt/qcmn/HxPresetStream.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "cmn/qt/qcmn/InsertCollectionPresetsCommand.h"
#include "cmn/qt/qcmn/SwapCollectionPresetsCommand.h"
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "midilib/HxLogCategories.h"

#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>
#include <QUndoCommand>
#include <QUrl>

namespace {

// Reads a byte of a message that may be too short; missing stands in past the end. The index must
// not be negative.
int byteOr(const HxMidiData& md, int i, int missing)
{
    return i < md.size() ? md.at(i) : missing;
}

// A dropped file's or download's presets as an entry like model; the pedal is
// the first preset's.
HxPresetEntry entryOfPresets(const HxPresetEntry& model, const HxMidiDataList_t& presets)
{
    HxPresetEntry entry = model;
    entry.presets = presets;
    // The list must not be empty. Byte 5 holds the product and byte 4 the family; 255 marks a
    // message too short to have them.
    entry.product = static_cast<quint8>(byteOr(presets.first(), 5, 255));
    entry.family = static_cast<quint8>(byteOr(presets.first(), 4, 255));
    return entry;
}

// Keeps the order of the entries and, within each, of its presets, which is the order they are
// inserted or swapped in.
HxMidiDataList_t joinedPresets(const QList<HxPresetEntry>& entries)
{
    HxMidiDataList_t presets;
    for (const HxPresetEntry& entry : entries) {
        presets.append(entry.presets);
    }
    return presets;
}

} // namespace

// With both cleared, dropIntoCollection takes the next drop as an insertion instead of a swap.
void HxProjTreeDrop::forgetDrag()
{
    m_pressIndex = QModelIndex();
    m_dragNodes.clear();
}

// Tries the program's own stream first, then links, then files, and returns one entry per source
// that held presets. The row, column and parent are copied into each entry as given; drop()
// corrects row and parent later if the tree has changed.
QList<HxPresetEntry> HxProjTreeDrop::entries(const QMimeData* data, Qt::DropAction action, int row,
                                             int column, const QModelIndex& parent,
                                             bool withoutDownload)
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
        const HxPresetSelection selection =
            HxPresetSelection::fromMimeData(data, m_model.description());
        // A stream that yields no presets is not the end: the URLs of the same drag are tried
        // next.
        if (!selection.isEmpty()) {
            HxPresetEntry entry = model;
            entry.presets = selection.presets();
            // These entries are given no name, unlike those of files and links. target() and
            // dropAsNewCollections() tell the two kinds apart by that.
            entry.product = selection.description().productId;
            entry.family = selection.description().familyId;
            return {entry};
        }
    }
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) {
        return {};
    }
    // The first URL decides for the whole drag, and the prefix covers https as well. While
    // hovering, the empty list stands for a download not made.
    if (urls.first().toDisplayString().startsWith(QLatin1String("http"))) {
        return withoutDownload ? QList<HxPresetEntry>() : linkEntries(data, model);
    }
    return fileEntries(urls, model);
}

// Returns one entry per local file that held presets. URLs that are not local files are passed
// over without a note.
QList<HxPresetEntry> HxProjTreeDrop::fileEntries(const QList<QUrl>& urls,
                                                 const HxPresetEntry& model)
{
    QList<HxPresetEntry> entries;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (path.isEmpty()) {
            continue;
        }
        // A file without usable presets is cached too, so moving the mouse over the tree does not
        // read it again.
        auto cached = m_droppedFiles.constFind(path);
        if (cached == m_droppedFiles.constEnd()) {
            DroppedFile read;
            read.presets =
                HxPresetFiles::readPresetFile(path, m_model.description(), &read.problems);
            cached = m_droppedFiles.insert(path, read);
        }
        // Taken before the empty check, so that a file which adds nothing still reports why.
        m_dropNotes << cached->problems;
        const HxMidiDataList_t& presets = cached->presets;
        if (presets.isEmpty()) {
            continue;
        }
        HxPresetEntry entry = entryOfPresets(model, presets);
        entry.name = path + QStringLiteral(".dl");
        entry.sourceIndex = -1;
        // Counts the entries kept, not the URLs: if the second of three files is empty, the third
        // gets 1.
        entry.destinationIndex = entries.size();
        entries.append(entry);
    }
    return entries;
}

// Has the links followed by the installed import and makes one entry per download that holds
// presets. The call lasts until the import returns.
QList<HxPresetEntry> HxProjTreeDrop::linkEntries(const QMimeData* data, const HxPresetEntry& model)
{
    if (!m_linkImport) {
        qCWarning(hxlib_errors) << "Links cannot be followed here";
        return {};
    }
    QString site = data->urls().first().toDisplayString();
    for (const char* prefix : {"http://", "https://", "www."}) {
        site.remove(QLatin1String(prefix));
    }
    // Keeps what stands before the first dot, so a host made of www, sample and org gives
    // "sample". If that leaves no text, the whole URL serves as the name.
    site = site.section(QLatin1Char('.'), 0, 0);
    if (site.isEmpty()) {
        site = data->urls().first().toDisplayString();
    }
    // While this is set, canDrop refuses any drag, so that a second drop is not offered during the
    // import.
    m_downloadBusy = true;
    const HxMidiDataList_t downloads = m_linkImport(data, site);
    m_downloadBusy = false;
    QList<HxPresetEntry> entries;
    for (const HxMidiData& download : downloads) {
        HxMidiDataList_t presets;
        // A fresh reader for each download keeps its errors and skipped parts from mixing with
        // those of the one before.
        HxPresetFiles reader(m_model.description());
        reader.readBytes(download.bytes(), site, presets);
        m_dropNotes << reader.errors() << reader.skipped();
        if (presets.isEmpty()) {
            continue;
        }
        HxPresetEntry entry = entryOfPresets(model, presets);
        // Shown as the site and a number; the key stays apart from real files.
        entry.name = QStringLiteral("%1 %2.dl").arg(site).arg(entries.size() + 1);
        entry.destinationIndex = entries.size();
        entries.append(entry);
    }
    return entries;
}

// Answers for the hover. Files are really read here, through the cache, so the answer rests on
// their contents; links are accepted unread.
bool HxProjTreeDrop::canDrop(const QMimeData* data, Qt::DropAction action, int row, int column,
                             const QModelIndex& parent)
{
    if (m_downloadBusy || !data) {
        return false;
    }
    m_dropNotes.clear();
    // Without the own stream, a first URL that is no local file counts as a link. Its contents are
    // unknown until the drop, so all that matters is whether an import is installed.
    const QList<QUrl> urls = data->urls();
    if (!data->hasFormat(HxPresetStream::mimeType) && !urls.isEmpty() &&
        urls.first().toLocalFile().isEmpty()) {
        return bool(m_linkImport);
    }
    const QList<HxPresetEntry> found = entries(data, action, row, column, parent, true);
    if (found.isEmpty()) {
        return false;
    }
    // Over the empty area no node is needed, since the presets will form new collections.
    const bool emptyArea = row < 0 && column < 0 && !parent.isValid();
    return emptyArea || target(parent, found).node != nullptr;
}

// Notes the place, gathers the presets, checks that the place still exists and only then posts a
// command. The outcome carries the readers' notes even if the drop is refused.
HxProjTreeDrop::Outcome HxProjTreeDrop::drop(const QMimeData* data, Qt::DropAction action, int row,
                                             int column, const QModelIndex& parent)
{
    m_dropNotes.clear();
    // A link drop waits for its download, and the tree may change meanwhile:
    // the place is followed by persistent indexes, never by its old rows.
    const QPersistentModelIndex aim(parent);
    // Must be worked out before entries() runs: afterwards the plain parent index may point to a
    // removed node.
    const bool onPresetNode =
        parent.isValid() && m_model.nodeAt(parent)->nodeType() == HxProjTreeItem::PresetData;
    const int oldCount = parent.isValid() ? m_model.rowCount(parent) : 0;
    // Only a drop between existing rows has a preset to follow. A row of -1, on the node itself,
    // or one equal to the count, after the last, leaves this invalid.
    const QPersistentModelIndex before = parent.isValid() && row >= 0 && row < oldCount
                                             ? m_model.index(row, 0, parent)
                                             : QModelIndex();
    QList<HxPresetEntry> found = entries(data, action, row, column, parent, false);
    // Emptied once the presets are taken, so the next drag sees what is on disk by then.
    m_droppedFiles.clear();
    Outcome outcome;
    // The readers' texts name the file and what of it was left out.
    outcome.notes = m_dropNotes;
    m_dropNotes.clear();
    QString gone;
    // The plain index still looks valid after its node is removed; the persistent one turns
    // invalid, and the difference shows the loss.
    if (parent.isValid() && !aim.isValid()) {
        gone = onPresetNode ? QStringLiteral("the preset it was dropped on")
                            : QStringLiteral("the collection it was dropped on");
    } else if (parent.isValid() && row >= 0 && row < oldCount && !before.isValid()) {
        gone = QStringLiteral("the preset it was to go before");
    }
    if (!found.isEmpty() && !gone.isEmpty()) {
        outcome.refusal = QStringLiteral("Nothing was added: %1 was removed meanwhile").arg(gone);
    } else if (!found.isEmpty()) {
        const QModelIndex place = aim;
        // Follows the place to its present row. If a preset was to go before row 2 and one was
        // inserted above meanwhile, this becomes 3; a drop after the last of 4 rows goes to 6 if
        // there are 6 by now.
        int placeRow = row;
        if (before.isValid()) {
            placeRow = before.row();
        } else if (parent.isValid() && row == oldCount) {
            placeRow = m_model.rowCount(place);
        }
        // All entries get the new place, because later steps read it from the first entry in one
        // case and from the last in another.
        for (HxPresetEntry& entry : found) {
            entry.dropRow = placeRow;
            entry.dropParent = place;
        }
        const HxPresetEntry& first = found.first();
        outcome.dropped =
            first.dropRow != -1 || first.dropColumn != -1 || first.dropParent.isValid()
                ? dropIntoCollection(place, found)
                : dropAsNewCollections(found);
    }
    return outcome;
}

// Changes nothing, so it serves both the hover and the drop. A null node in the result means the
// drop is refused.
HxProjTreeDrop::Target HxProjTreeDrop::target(const QModelIndex& parent,
                                              const QList<HxPresetEntry>& entries) const
{
    Target aim;
    aim.insertionIndex = parent;
    if (!parent.isValid() || entries.isEmpty()) {
        return aim;
    }
    HxProjTreeItem* node = m_model.nodeAt(parent);
    // A node other than a preset is taken as it is; whether it is a collection is checked when the
    // presets go in.
    if (node->nodeType() != HxProjTreeItem::PresetData) {
        aim.node = node;
        return aim;
    }
    aim.onPreset = true;
    aim.insertionIndex = parent.parent();
    HxProjTreeItem* collection = node->parentItem();
    const HxPresetEntry& first = entries.first();
    const HxPresetDescription desc = collection ? collection->description() : HxPresetDescription();
    // A family-wide collection takes any product here; otherwise product and family must both
    // match those of the first entry.
    const bool sameProduct =
        desc.isFamilyWide() || (desc.productId == first.product && desc.familyId == first.family);
    // Only nameless entries, those of the own stream, may land on a preset. Files and downloads
    // have to be dropped on the collection or between its rows.
    if (collection && collection->nodeType() == HxProjTreeItem::PresetFile &&
        first.name.isEmpty() && sameProduct && parent.row() >= 0 &&
        parent.row() <= collection->childCount()) {
        aim.node = collection;
    }
    return aim;
}

// The first entry's name decides: named entries become a collection each, nameless ones are joined
// into a single new one.
bool HxProjTreeDrop::dropAsNewCollections(const QList<HxPresetEntry>& entries)
{
    if (!entries.first().name.isEmpty()) {
        auto* parent = new QUndoCommand(QStringLiteral("New Preset Collection"));
        // The commands share one parent, so a single undo takes back all the collections. Children
        // are redone in the order they were made, so the last entry is added first.
        for (int i = entries.size() - 1; i >= 0; --i) {
            new AddPresetBundleCommand(&m_model, entries.at(i).name, entries.at(i).presets, parent);
        }
        m_model.postCommand(parent);
        return true;
    }
    QSettings settings;
    // The counter lives in the settings and goes on across runs; the first name is "Collection 0".
    // It moves on before the command is posted, so undoing does not free the number.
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
    m_model.postCommand(new AddPresetBundleCommand(&m_model, path, joinedPresets(entries)));
    return true;
}

bool HxProjTreeDrop::dropIntoCollection(const QModelIndex& parent,
                                        const QList<HxPresetEntry>& entries)
{
    const Target target = this->target(parent, entries);
    if (!target.node) {
        return false;
    }
    const HxMidiDataList_t presets = joinedPresets(entries);
    // Both are set only while a drag out of this tree is on record. A removed pressed node
    // invalidates its index, and the drop becomes an insertion.
    if (m_pressIndex.isValid() && !m_dragNodes.isEmpty()) {
        // A swap needs a real row, so dropping the nodes on a collection itself, with row -1, is
        // refused.
        const int row = target.onPreset ? parent.row() : entries.first().dropRow;
        return row >= 0 && swapInto(target, row, presets);
    }
    if (target.onPreset) {
        if (target.node->nodeType() != HxProjTreeItem::PresetFile) {
            return false;
        }
        const QModelIndex on = entries.first().dropParent;
        // The presets go in before the one they were dropped on, which moves down.
        const int position = on.row() < 0 ? target.node->childCount() : on.row();
        m_model.postCommand(new InsertCollectionPresetsCommand(
            &m_model, m_model.locationOf(target.insertionIndex).collectionRow, position, presets));
        return true;
    }
    return insertAtPosition(parent, entries, target.node);
}

// Each dragged preset node trades places with one row from \a row on: a swap
// of N presets exchanges N pairs and loses none.
bool HxProjTreeDrop::swapInto(const Target& target, int row, const HxMidiDataList_t& presets)
{
    HxProjTreeItem* collection = target.node;
    if (collection->nodeType() != HxProjTreeItem::PresetFile) {
        return false;
    }
    // A drop after the last row means the last row: with 5 presets, row 5 becomes 4.
    const int first = row == collection->childCount() ? row - 1 : row;
    const int count = m_dragNodes.size();
    // All dragged presets must find a partner. Two presets dropped from row 4 of 5 would need a
    // row 5, so the whole swap is refused.
    if (count != presets.size() || first < 0 || first + count > collection->childCount()) {
        qCWarning(hxlib_errors) << "Swap refused: the dragged presets do not fit from row" << row;
        return false;
    }
    const int collectionRow = m_model.indexOfItem(collection).row();
    SwapCollectionPresetsCommand::Pairs pairs;
    for (int i = 0; i < count; ++i) {
        const QModelIndex dragged = m_dragNodes.at(i);
        const HxProjTreeItem* source = m_model.nodeAt(dragged);
        // The command is posted only after all nodes pass, so one foreign or vanished preset stops
        // the swap before anything moves.
        if (!dragged.isValid() || source->nodeType() != HxProjTreeItem::PresetData ||
            source->description().productId != collection->description().productId) {
            qCWarning(hxlib_errors) << "Swap refused: presets of another pedal";
            return false;
        }
        // Partners are consecutive: three nodes dropped at row 2 trade with rows 2, 3 and 4, in
        // drag order.
        pairs.append({m_model.locationOf(dragged), HxTreeLocation{collectionRow, first + i}});
    }
    m_model.postCommand(new SwapCollectionPresetsCommand(&m_model, pairs));
    return true;
}

bool HxProjTreeDrop::insertAtPosition(const QModelIndex& parent,
                                      const QList<HxPresetEntry>& entries, HxProjTreeItem* node)
{
    for (const HxPresetEntry& entry : entries) {
        qCDebug(hxlib_dbg) << "srcNum: " << entry.sourceIndex;
    }
    // Taken from the last entry; within one drop() all entries hold the same row.
    int position = entries.last().dropRow;
    if (node->nodeType() != HxProjTreeItem::PresetFile) {
        // Presets live in collections only.
        qCWarning(hxlib_errors).noquote() << QStringLiteral("childCount < position: %1 < %2")
                                                 .arg(node->childCount())
                                                 .arg(position);
        return false;
    }
    // A negative row means the drop hit the collection itself, so the presets go at its end.
    if (position < 0) {
        position = node->childCount();
    }
    m_model.postCommand(new InsertCollectionPresetsCommand(
        &m_model, m_model.locationOf(parent).collectionRow, position, joinedPresets(entries)));
    return true;
}
