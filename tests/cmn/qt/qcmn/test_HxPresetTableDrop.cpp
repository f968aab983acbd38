/*
 * Drives the preset table model's drag, drop, copy and paste entry points directly, with payloads
 * built in memory or files in a temporary folder. A test sets up a table with its undo stack,
 * notes the original presets, hands the model a QMimeData, then compares the whole preset list
 * with an expected one. The expected list is edited by hand and then renumbered, because the table
 * stores each preset under the number of its slot. The drag source is set before a drop where it
 * matters, since it decides between swapping and replacing. Refused payloads must leave both the
 * presets and the undo stack as they were.
 */
#include <gtest/gtest.h>

#include "PresetPayloads.h"
#include "PresetTableFixture.h"
#include "cmn/qt/qcmn/HxFileSource.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "tests/support/LogCapture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace {

// A shown window to hold Shift on, for the drops that insert.
struct KeyWindow
{
    // Waits until the window is really on screen, since the simulated Shift press is sent to it.
    // One instance serves all cases of a test.
    KeyWindow()
    {
        widget.resize(50, 50);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    // The handle exists only after the widget has a native window, which show() in the constructor
    // creates.
    QWindow* window() { return widget.windowHandle(); }
    QWidget widget;
};

// Pairs each preset with its cell, stored as x = row and y = column, in the order given. With two
// presets per bank, index 5 becomes (2, 1) and index 197 becomes (98, 1).
QList<QPair<HxMidiData, QPoint>> cellsOf(const TableWithStack& t, const QList<int>& indexes)
{
    QList<QPair<HxMidiData, QPoint>> pairs;
    for (int i : indexes) {
        pairs.append({t.at(i), QPoint(i / t.desc.presetsPerBank, i % t.desc.presetsPerBank)});
    }
    return pairs;
}

// Takes the list by value, so the caller's copy keeps its old numbers. Without this step a preset
// copied from slot 4 to slot 197 would differ from the table's, which carries number 197.
HxMidiDataList_t renumbered(const HxPresetDescription& desc, HxMidiDataList_t list)
{
    for (int i = 0; i < list.size(); ++i) {
        list[i] = desc.withPresetNumber(list.at(i), i);
    }
    return list;
}

// Copied data keeps files on disk for its URL list, and these tests delete them by hand. A payload
// of another class gives a null cast and is left alone.
void removeFolder(QMimeData* mime)
{
    if (auto* source = qobject_cast<HxFileSource*>(mime)) {
        QDir(source->folder()).removeRecursively();
    }
}

} // namespace

// Each drop on a Drevon table, checked byte for byte, then undone to the
// exact table before it.
TEST(PresetTableDrop, ReplaceInsertAndSwapAsTheUserDoesThem)
{
    KeyWindow keys;
    // Selects what the model is told about the drag's origin: an unrelated object, the target
    // model itself, or null for another program.
    enum Source
    {
        OtherTable,
        SameTable,
        Outside
    };
    // The expect function gets its first list by value, so it can edit and return it without
    // touching the fixture's original. Presets in the result may keep stale numbers, as the loop
    // renumbers them.
    struct Case
    {
        const char* what;
        QList<int> dragged; // cells of the source table, in drag order
        int target;         // preset index dropped on
        Qt::DropAction action;
        Source source;
        bool shift;
        // The expected table, from the original target and source lists.
        std::function<HxMidiDataList_t(HxMidiDataList_t, const HxMidiDataList_t&)> expect;
    };
    const Case cases[] = {
        {"copy from another table replaces",
         {4, 5, 6},
         197,
         Qt::CopyAction,
         OtherTable,
         false,
         [](HxMidiDataList_t t, const HxMidiDataList_t& s) {
             // Three presets from 197 fill 197, 198 and 199 exactly, the last run of three that a
             // table of 200 can take.
             t[197] = s.at(4);
             t[198] = s.at(5);
             t[199] = s.at(6);
             return t;
         }},
        {"one preset on the last cell",
         {9},
         199,
         Qt::CopyAction,
         OtherTable,
         false,
         [](HxMidiDataList_t t, const HxMidiDataList_t& s) {
             t[199] = s.at(9);
             return t;
         }},
        {"a move from another table replaces and leaves its indexes alone",
         {150, 151},
         2,
         Qt::MoveAction,
         OtherTable,
         false,
         [](HxMidiDataList_t t, const HxMidiDataList_t& s) {
             t[2] = s.at(150);
             t[3] = s.at(151);
             return t;
         }},
        {"Shift inserts from another table",
         {4, 5},
         10,
         Qt::CopyAction,
         OtherTable,
         true,
         [](HxMidiDataList_t t, const HxMidiDataList_t& s) {
             // Inserting the later preset first at the same index keeps the drag order: 4 ends on
             // slot 10, 5 on slot 11, and the old slot 10 moves to 12. The two presets pushed past
             // 199 are then cut off, so the size stays 200.
             t.insert(10, s.at(5));
             t.insert(10, s.at(4));
             t.removeLast();
             t.removeLast();
             return t;
         }},
        {"Shift on the last cell inserts one",
         {4},
         199,
         Qt::CopyAction,
         OtherTable,
         true,
         [](HxMidiDataList_t t, const HxMidiDataList_t& s) {
             // An insert at 199 pushes the old last preset off the end, so the result equals a
             // plain replacement.
             t[199] = s.at(4);
             return t;
         }},
        {"a drag inside the table swaps each pair",
         {3, 4},
         8,
         Qt::CopyAction,
         SameTable,
         false,
         [](HxMidiDataList_t t, const HxMidiDataList_t&) {
             // The nth dragged cell trades places with the nth cell from the target on: 3 with 8,
             // 4 with 9.
             t.swapItemsAt(3, 8);
             t.swapItemsAt(4, 9);
             return t;
         }},
        {"a swap of three overlapping cells loses none",
         {0, 1, 2},
         1,
         Qt::CopyAction,
         SameTable,
         false,
         [](HxMidiDataList_t t, const HxMidiDataList_t&) {
             // The swaps run one after the other, and the order matters because the ranges
             // overlap. Slots 0 to 3 holding A B C D become B A C D, then B C A D, then B C D A,
             // so each preset survives.
             t.swapItemsAt(0, 1);
             t.swapItemsAt(1, 2);
             t.swapItemsAt(2, 3);
             return t;
         }},
        {"Shift inside the table still swaps",
         {7},
         199,
         Qt::CopyAction,
         SameTable,
         true,
         [](HxMidiDataList_t t, const HxMidiDataList_t&) {
             // Target 199 leaves room for exactly one pair. With Shift ignored inside a table, the
             // presets between 7 and 199 must not move.
             t.swapItemsAt(7, 199);
             return t;
         }},
        {"a payload from another program replaces",
         {0, 1},
         50,
         Qt::CopyAction,
         Outside,
         false,
         [](HxMidiDataList_t t, const HxMidiDataList_t& s) {
             t[50] = s.at(0);
             t[51] = s.at(1);
             return t;
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableWithStack target(1);
        TableWithStack other(1);
        // The other table's presets differ from the target's.
        HxMidiDataList_t otherPresets;
        // The distinct names make a preset taken from the wrong table show up in the comparison.
        for (int i = 0; i < 200; ++i) {
            otherPresets << makePreset(other.desc, i, QStringLiteral("OTHER %1").arg(i));
        }
        other.model->setPresets(otherPresets);
        // A payload from outside also takes its presets from the second table; only the drag
        // source differs.
        TableWithStack& from = c.source == SameTable ? target : other;
        QObject view;
        const QObject* dragSource = c.source == SameTable
                                        ? static_cast<QObject*>(target.model.get())
                                    : c.source == OtherTable ? &view
                                                             : nullptr;
        // Must be set before the drop, as the payload alone does not say whether its cells belong
        // to this table. The cast is harmless because neither object it can point to is const.
        target.model->setDragSource(const_cast<QObject*>(dragSource));

        const auto mime =
            mimeWith(HxPresetStream::mimeType, presetStream(cellsOf(from, c.dragged)));
        // Row and column -1 with a valid parent are Qt's way of saying that the drop is on that
        // cell itself.
        const QModelIndex cell = target.cell(c.target);
        EXPECT_TRUE(target.model->canDropMimeData(mime.get(), c.action, -1, -1, cell));
        bool dropped = false;
        {
            // The pointer stays empty for cases without Shift. The block ends its life straight
            // after the drop, so a held key cannot reach the checks or the next case.
            std::unique_ptr<HeldModifier> shift;
            if (c.shift) {
                shift =
                    std::make_unique<HeldModifier>(keys.window(), Qt::Key_Shift, Qt::ShiftModifier);
            }
            dropped = target.model->dropMimeData(mime.get(), c.action, -1, -1, cell);
        }
        EXPECT_TRUE(dropped);
        // However many cells a drop changes, it must push a single command, or the one undo below
        // could not restore the table.
        ASSERT_EQ(target.stack.count(), 1);
        // The source list is fetched after the drop. For a drag inside the table it is therefore
        // already the changed list, which is why those cases ignore their second argument and work
        // from the original alone.
        const HxMidiDataList_t expected =
            renumbered(target.desc, c.expect(target.original, from.model->allPresets()));
        EXPECT_EQ(target.model->allPresets(), expected);
        // The source table is never touched by a drop on another.
        if (c.source != SameTable) {
            EXPECT_EQ(other.model->allPresets(), otherPresets);
        }
        target.stack.undo();
        EXPECT_EQ(target.model->allPresets(), target.original);
        EXPECT_FALSE(target.model->isDirty());
        // Redo has to reproduce the same bytes, and a second undo must reach the clean state
        // again.
        target.stack.redo();
        EXPECT_EQ(target.model->allPresets(), expected);
        EXPECT_TRUE(target.undoneToClean());
    }
}

TEST(PresetTableDrop, RefusedDropsChangeNothing)
{
    const HxPresetDescription drevon = descriptionOf(1);
    const HxMidiData d0 = makePreset(drevon, 0, QStringLiteral("D0"));
    const HxMidiData d1 = makePreset(drevon, 1, QStringLiteral("D1"));
    const HxMidiData kel = makePreset(descriptionOf(2), 1, QStringLiteral("K1"));
    HxMidiData damaged = d1;
    // Adding 3 always changes the byte, and the mask keeps it below 0x80, so it stays a legal MIDI
    // data byte and the preset keeps its length.
    damaged[200] = static_cast<quint8>((damaged.at(200) + 3) & 0x7F);
    // Three presets take three slots: from 198 they would need 198, 199 and 200, and the last slot
    // is 199.
    const QByteArray three = presetStream({{d0, QPoint(0, 0)}, {d1, QPoint(0, 1)}, {d0, {1, 0}}});

    struct Case
    {
        const char* what;
        QByteArray payload;
        int row;
        int column;
        int parentPreset; // -1: no parent
    };
    // The table has 100 rows of two columns, so row 100 and column 2 are each the first value out
    // of range. The mixed payload has a good first preset, which must not be applied on its own.
    const Case cases[] = {
        {"three presets from 99-A run past the end", three, -1, -1, 198},
        {"a Kelvane preset among Drevon presets",
         presetStream({{d0, QPoint(0, 0)}, {kel, QPoint(0, 1)}}), -1, -1, 10},
        {"a damaged preset", presetStream({{damaged, QPoint(0, 0)}}), -1, -1, 10},
        {"a truncated payload", three.left(three.size() - 3), -1, -1, 10},
        {"the empty area below the table", presetStream({{d0, QPoint(0, 0)}}), -1, -1, -1},
        {"one row past the table", presetStream({{d0, QPoint(0, 0)}}), 100, 0, -1},
        {"a column past the table", presetStream({{d0, QPoint(0, 0)}}), 0, 2, -1},
        {"an empty payload", QByteArray(), -1, -1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        TableWithStack t(1);
        const QModelIndex parent = c.parentPreset < 0 ? QModelIndex() : t.cell(c.parentPreset);
        const auto mime = mimeWith(HxPresetStream::mimeType, c.payload);
        // The query, the list of entries and the drop itself must agree on a refusal, as a view
        // may call the drop after trusting the query.
        EXPECT_FALSE(t.model->canDropMimeData(mime.get(), Qt::CopyAction, c.row, c.column, parent));
        EXPECT_TRUE(
            t.model
                ->entriesFromMimeData(mime.get(), Qt::CopyAction, c.row, c.column, parent, nullptr)
                .isEmpty());
        EXPECT_FALSE(t.model->dropMimeData(mime.get(), Qt::CopyAction, c.row, c.column, parent));
        // Pasting needs a cell to start from, so the cases without a parent skip it. Its result
        // shows in the stack and the table below.
        if (parent.isValid()) {
            t.model->pasteMimeData(mime.get(), parent, false);
        }
        EXPECT_EQ(t.stack.count(), 0);
        EXPECT_EQ(t.model->allPresets(), t.original);
    }
}

// A skipped cell still uses up its place in the count. Column 5 does not exist in a table of two,
// so the second preset is dropped, yet the third lands on 20 + 2 = 22. Applying its own cell (1,
// 1) as an offset from row 10 would have given 23, so the order in the payload decides, not the
// geometry.
TEST(PresetTableDrop, CellsPastTheRowAreSkippedButCounted)
{
    TableWithStack t(1);
    const HxMidiData a = makePreset(t.desc, 0, QStringLiteral("A"));
    const HxMidiData b = makePreset(t.desc, 1, QStringLiteral("B"));
    const auto mime = mimeWith(HxPresetStream::mimeType,
                               presetStream({{a, QPoint(0, 0)}, {b, QPoint(0, 5)}, {a, {1, 1}}}));
    const QList<HxPresetEntry> entries =
        t.model->entriesFromMimeData(mime.get(), Qt::CopyAction, -1, -1, t.cell(20), nullptr);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).destinationIndex, 20);
    EXPECT_EQ(entries.at(1).destinationIndex, 22);
    // From elsewhere the payload's cells are never taken as indexes here.
    EXPECT_EQ(entries.at(0).sourceIndex, -1);
    EXPECT_EQ(entries.at(1).sourceIndex, -1);
}

TEST(PresetTableClipboard, CopyAndPasteBetweenTablesOfOneAndOfAnotherPedal)
{
    TableWithStack kelvaneA(2);
    TableWithStack kelvaneB(2);
    TableWithStack drevon(1);
    HxMidiDataList_t bPresets;
    for (int i = 0; i < 200; ++i) {
        bPresets << makePreset(kelvaneB.desc, i, QStringLiteral("B%1").arg(i));
    }
    kelvaneB.model->setPresets(bPresets);

    QClipboard* clipboard = QGuiApplication::clipboard();
    // The caller owns the returned object until setMimeData hands it to the clipboard. The folder
    // name is therefore noted first, as the object may be gone when the folder is removed at the
    // end.
    QMimeData* copied = kelvaneB.model->mimeData({kelvaneB.cell(6), kelvaneB.cell(7)});
    const QString folder = qobject_cast<HxFileSource*>(copied)->folder();
    clipboard->setMimeData(copied);
    // This pointer belongs to the clipboard and is good only until its contents change, so the
    // clear has to wait until after the last paste.
    const QMimeData* pasted = clipboard->mimeData();
    ASSERT_TRUE(pasted->hasFormat(HxPresetStream::mimeType));

    // Paste replaces from the selected cell on.
    kelvaneA.model->pasteMimeData(pasted, kelvaneA.cell(40), false);
    HxMidiDataList_t expected = kelvaneA.original;
    expected[40] = bPresets.at(6);
    expected[41] = bPresets.at(7);
    EXPECT_EQ(kelvaneA.model->allPresets(), renumbered(kelvaneA.desc, expected));
    EXPECT_EQ(kelvaneA.stack.text(0), QStringLiteral("Replace Preset"));

    // Paste Insert moves the rest along.
    kelvaneA.model->pasteMimeData(pasted, kelvaneA.cell(0), true);
    // Builds on the list left by the first paste: 7 then 6 at the front gives 6, 7, and the
    // presets pasted on 40 and 41 move to 42 and 43. The unrenumbered list can be reused because
    // renumbering works on a copy.
    expected.insert(0, bPresets.at(7));
    expected.insert(0, bPresets.at(6));
    expected.removeLast();
    expected.removeLast();
    EXPECT_EQ(kelvaneA.model->allPresets(), renumbered(kelvaneA.desc, expected));
    EXPECT_EQ(kelvaneA.stack.text(1), QStringLiteral("Insert Presets"));
    EXPECT_TRUE(kelvaneA.undoneToClean());

    // Kelvane presets on a Drevon table: refused, nothing changed.
    LogCapture log;
    EXPECT_FALSE(drevon.model->canDropMimeData(pasted, Qt::CopyAction, -1, -1, drevon.cell(0)));
    drevon.model->pasteMimeData(pasted, drevon.cell(0), false);
    EXPECT_EQ(drevon.stack.count(), 0);
    EXPECT_EQ(drevon.model->allPresets(), drevon.original);
    clipboard->clear();
    QDir(folder).removeRecursively();
}

TEST(PresetTableClipboard, CopiedDataInEveryFormat)
{
    TableWithStack t(1);
    const HxMidiData a = t.at(1);
    const HxMidiData b = t.at(6);
    // The invalid index in the selection must add nothing to any format; only two presets are
    // expected below.
    std::unique_ptr<QMimeData> mime(t.model->mimeData({t.cell(1), t.cell(6), QModelIndex()}));

    EXPECT_EQ(t.model->mimeTypes(), QStringList({QStringLiteral("text/hx-preset-text"),
                                                 QStringLiteral("application/octet-stream"),
                                                 QStringLiteral("text/uri-list")}));
    // Row 0, column 1 and row 3, column 0, in the order the cells were given.
    EXPECT_EQ(mime->data(HxPresetStream::mimeType),
              QByteArray::fromHex("0000028A") + a.bytes() +
                  QByteArray::fromHex("0000000000000001") + QByteArray::fromHex("0000028A") +
                  b.bytes() + QByteArray::fromHex("0000000300000000"));
    // The text is compared exactly, including the indent before each name, three line ends between
    // presets and two after the last.
    const QString text = QStringLiteral("      PRESET 1\n") + a.hexDump(-1, 16) +
                         QStringLiteral("\n\n\n      PRESET 6\n") + b.hexDump(-1, 16) +
                         QStringLiteral("\n\n");
    EXPECT_EQ(mime->data(QStringLiteral("text/plain")), text.toLatin1());

    // The URL list gives .syx files that read back as the same presets.
    const QList<QUrl> urls = mime->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(QFileInfo(urls.at(0).toLocalFile()).fileName(), QStringLiteral("PRESET 1.syx"));
    HxMidiDataList_t back;
    HxPresetFiles reader(t.desc);
    // The reader appends to the list it is given, so two calls collect both presets in order. The
    // folder can be removed only after both reads.
    ASSERT_TRUE(reader.read(urls.at(0).toLocalFile(), back));
    ASSERT_TRUE(reader.read(urls.at(1).toLocalFile(), back));
    EXPECT_EQ(back, HxMidiDataList_t({a, b}));
    removeFolder(mime.get());

    // Nothing selected: empty stream, text and URL list.
    std::unique_ptr<QMimeData> none(t.model->mimeData({}));
    EXPECT_TRUE(none->data(HxPresetStream::mimeType).isEmpty());
    EXPECT_TRUE(none->data(QStringLiteral("text/plain")).isEmpty());
    EXPECT_TRUE(none->urls().isEmpty());
}

TEST(PresetTableDrop, DroppedFiles)
{
    QTemporaryDir dir;
    TableWithStack t(1);
    // The local QFile is closed by its destructor, so the bytes are on disk by the time the caller
    // has the URL.
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    };
    const HxMidiData f1 = makePreset(t.desc, 3, QStringLiteral("FILE ONE"));
    const HxMidiData f2 = makePreset(t.desc, 4, QStringLiteral("FILE TWO"));
    const QUrl one = write(QStringLiteral("one.syx"), f1.bytes());
    const QUrl two = write(QStringLiteral("two.syx"), f2.bytes());
    // Two valid presets in one file make it unusable here, since a dropped file must hold exactly
    // one.
    const QUrl bank = write(QStringLiteral("bank.syx"), f1.bytes() + f2.bytes());
    const QUrl kelvane = write(QStringLiteral("kel.syx"), makePreset(descriptionOf(2), 1).bytes());
    const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.syx")));
    const QUrl web(QStringLiteral("http://127.0.0.1/x.syx"));

    auto mime = std::make_unique<QMimeData>();
    // The four unusable entries sit between the two good ones to show that they take no slot.
    // Dropped on 198, the second good file lands on 199; if the others counted it would be 203.
    // This differs from skipped cells in a preset payload, which do count.
    mime->setUrls({one, bank, kelvane, missing, web, two});
    // Only the two single-preset files count; the rest use up no cell.
    {
        LogCapture log(LogCapture::HxlibOn);
        const QList<HxPresetEntry> entries =
            t.model->entriesFromMimeData(mime.get(), Qt::CopyAction, -1, -1, t.cell(198), nullptr);
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries.at(0).preset, f1);
        EXPECT_EQ(entries.at(1).destinationIndex, 199);
        EXPECT_TRUE(log.has(QStringLiteral("File dropped is not a valid preset for this device: ") +
                            bank.toLocalFile()));
        EXPECT_TRUE(
            log.has(QStringLiteral("Unable to open preset file: \n") + missing.toLocalFile()));
    }
    // Files are refused when moved, and when they run past the end; one file
    // fits on the last cell.
    EXPECT_FALSE(t.model->canDropMimeData(mime.get(), Qt::MoveAction, -1, -1, t.cell(0)));
    // Two usable files from 199 would need slot 200, so the whole drop is refused and not cut to
    // fit.
    EXPECT_FALSE(t.model->canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, t.cell(199)));
    const auto single = std::make_unique<QMimeData>();
    single->setUrls({two});
    EXPECT_TRUE(t.model->canDropMimeData(single.get(), Qt::CopyAction, -1, -1, t.cell(199)));

    // A drag reads its files once: gone from disk, they still drop as read.
    QObject outside;
    // Setting a drag source starts a new drag, and the first query after it reads the files. That
    // query has to come before the files are deleted, or there would be nothing remembered to
    // drop.
    t.model->setDragSource(&outside);
    EXPECT_TRUE(t.model->canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, t.cell(0)));
    ASSERT_TRUE(QFile::remove(one.toLocalFile()));
    ASSERT_TRUE(QFile::remove(two.toLocalFile()));
    EXPECT_TRUE(t.model->canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, t.cell(50)));
    EXPECT_TRUE(t.model->dropMimeData(mime.get(), Qt::CopyAction, -1, -1, t.cell(50)));
    HxMidiDataList_t expected = t.original;
    expected[50] = f1;
    expected[51] = f2;
    EXPECT_EQ(t.model->allPresets(), renumbered(t.desc, expected));
    // The next drag reads anew, and finds nothing now.
    t.model->setDragSource(nullptr);
    EXPECT_FALSE(t.model->canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, t.cell(0)));
    EXPECT_TRUE(t.undoneToClean());
}

TEST(PresetTableDrop, ADroppedFileIsReadNoFurtherThanOnePreset)
{
    QTemporaryDir dir;
    const HxPresetDescription drevon = descriptionOf(1);
    const HxMidiData preset = makePreset(drevon, 0);
    const QString path = dir.filePath(QStringLiteral("big.syx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(preset.bytes());
    // Sparse: large on paper, nothing to read but the first preset.
    ASSERT_TRUE(file.resize(qint64(1) << 32));
    // Closing writes out the buffered preset before the file is opened again by path.
    file.close();
    LogCapture log(LogCapture::HxlibOn);
    EXPECT_TRUE(readDroppedPresetFile(path, drevon).isEmpty());
    EXPECT_TRUE(log.has(QStringLiteral("File dropped is not a valid preset for this device: ")));

    // Cut back to one preset, the same file is accepted, so its length alone caused the refusal
    // above.
    ASSERT_TRUE(file.resize(preset.size()));
    EXPECT_EQ(readDroppedPresetFile(path, drevon), preset);
}

TEST(PresetTableDrop, DropReportsTheTableAfterwards)
{
    // The spy stores signal arguments as QVariants, so the list type must be registered before the
    // signal fires.
    HxMidiData::registerMetaTypes();
    TableWithStack t(3);
    t.model->setFocusedIndex(t.cell(4));
    QSignalSpy changed(t.model.get(), &HxPresetDataModel::presetDataChanged);
    const HxMidiData p = makePreset(t.desc, 9, QStringLiteral("NEW"));
    const auto mime = mimeWith(HxPresetStream::mimeType, presetStream({{p, QPoint(0, 0)}}));
    ASSERT_TRUE(t.model->dropMimeData(mime.get(), Qt::CopyAction, -1, -1, t.cell(4)));
    ASSERT_EQ(changed.count(), 1);
    const HxMidiDataList_t after = t.model->allPresets();
    // The first two arguments both carry the table as it is after the drop; the third is the
    // focused cell set above.
    EXPECT_EQ(changed.at(0).at(0).value<HxMidiDataList_t>(), after);
    EXPECT_EQ(changed.at(0).at(1).value<HxMidiDataList_t>(), after);
    EXPECT_EQ(changed.at(0).at(2).value<QModelIndex>(), t.cell(4));
    // The preset was made with number 9 and takes number 4 from the slot it landed on.
    EXPECT_EQ(after.at(4), t.desc.withPresetNumber(p, 4));
    // Qt's convention for an ignored drop is to report success and do nothing, even without a
    // valid cell. The stack still holds only the first drop.
    EXPECT_TRUE(t.model->canDropMimeData(mime.get(), Qt::IgnoreAction, -1, -1, QModelIndex()));
    EXPECT_TRUE(t.model->dropMimeData(mime.get(), Qt::IgnoreAction, -1, -1, QModelIndex()));
    EXPECT_EQ(t.stack.count(), 1);
}
