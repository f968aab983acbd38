/*
 * Runs the collection tree's view as a user would: keys, clipboard, drops and painting. A fixture
 * shows the view on a model with three collections and keeps the whole project as bytes, so one
 * comparison tells whether undo brought everything back. Edits go through the view, which changes
 * the model and pushes commands on its undo stack. The later tests also pass presets between tree
 * and table in both directions, and the last one checks how a payload's cells are classed as row
 * or column.
 */
#include <gtest/gtest.h>

#include "CollectionFixture.h"
#include "PresetPayloads.h"
#include "cmn/qt/qcmn/HxFileSource.h"
#include "cmn/qt/qcmn/HxMimeTypeListInfo.h"
#include "cmn/qt/qcmn/HxPresetStream.h"
#include "cmn/qt/qcmn/HxProjTreeView.h"
#include "tests/support/LogCapture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QUndoStack>

namespace {

// Reaches the drop handler a real drag calls.
class ProbeTree : public HxProjTreeView
{
public:
    using HxProjTreeView::dropEvent;
};

// The dock's tree as the main window sets it up, with two collections.
struct ShownTree
{
    // The starting image is taken last, after the collections are in, because the undo checks
    // compare with it.
    ShownTree()
    {
        model.addCollection(QStringLiteral("./Drevon Set"), drevon, true);
        model.addCollection(QStringLiteral("./Kelvane Set"), kelvane, true);
        model.addCollection(QStringLiteral("./Ostrel Set"), ostrel, true);
        view.setModel(&model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setDragDropMode(QAbstractItemView::DragDrop);
        view.resize(400, 600);
        view.show();
        view.expandAll();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        start = image();
    }
    // The clipboard is shared by the whole application, so copied data would otherwise still be
    // there for the next test.
    ~ShownTree() { QApplication::clipboard()->clear(); }

    // The project is packed into a single byte string, so equal images mean equal collections and
    // presets.
    QByteArray image() const { return model.projectData().first().bytes(); }
    QModelIndex collection(int row) const { return model.index(row, 0); }
    QModelIndex preset(int c, int row) const { return model.index(row, 0, collection(c)); }
    HxMidiDataList_t presetsOf(int row) const
    {
        return model.collectionPresets(model.nodeAt(collection(row)));
    }
    // Whole rows are selected, which puts both columns of a row in the selection. Code that walks
    // the raw indexes would meet each row twice.
    void select(const QList<QModelIndex>& rows)
    {
        view.selectionModel()->clearSelection();
        for (const QModelIndex& row : rows) {
            view.selectionModel()->select(row,
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    void press(Qt::Key key) { QTest::keyClick(&view, key); }
    // Undoes whatever is left on the stack, however many steps, before comparing.
    bool undoneToStart()
    {
        while (view.undoStack()->canUndo()) {
            view.undoStack()->undo();
        }
        return image() == start;
    }

    HxMidiDataList_t drevon = namedPresets(1, "DREVON", 3);
    HxMidiDataList_t kelvane = namedPresets(2, "KELVANE", 2);
    HxMidiDataList_t ostrel = namedPresets(3, "OSTREL", 2);
    // Declared before the view, so it is destroyed after it and the view never outlives its model.
    HxProjTreeModel model{treeHeaders(), QString()};
    ProbeTree view;
    QByteArray start;
};

void removeFolder(const QMimeData* mime)
{
    if (auto* source = qobject_cast<const HxFileSource*>(mime)) {
        QDir(source->folder()).removeRecursively();
    }
}

} // namespace

TEST(HxProjTreeView, DeleteRemovesTheSelectionInOneUndoableStep)
{
    ShownTree t;
    // The rows are not adjacent: once row 0 is gone, old row 2 is row 1. Only the middle
    // collection may remain.
    t.select({t.collection(0), t.collection(2)});
    t.press(Qt::Key_Delete);
    ASSERT_EQ(t.model.rowCount(), 1);
    EXPECT_EQ(t.model.data(t.collection(0)).toString(), QStringLiteral("Kelvane Set"));
    EXPECT_EQ(t.view.undoStack()->count(), 1);
    t.view.undoStack()->undo();
    EXPECT_EQ(t.image(), t.start);

    // A collection with one of its own presets, and a preset of another.
    t.select({t.collection(0), t.preset(0, 1), t.preset(1, 0)});
    t.press(Qt::Key_Delete);
    ASSERT_EQ(t.model.rowCount(), 2);
    EXPECT_EQ(t.presetsOf(0), t.kelvane.mid(1));
    t.view.undoStack()->undo();
    EXPECT_EQ(t.image(), t.start);
    t.view.undoStack()->redo();
    EXPECT_EQ(t.model.rowCount(), 2);
    EXPECT_TRUE(t.undoneToStart());
}

TEST(HxProjTreeView, CutCopiesAndRemoves)
{
    ShownTree t;
    HxMidiData::registerMetaTypes();
    QSignalSpy changed(&t.view, &HxProjTreeView::presetDataChanged);
    t.select({t.preset(0, 0), t.preset(0, 2)});
    t.view.cut();

    // Of three presets the first and last were cut, so the middle one remains.
    EXPECT_EQ(t.presetsOf(0), t.drevon.mid(1, 1));
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip && clip->hasFormat(HxPresetStream::mimeType));
    QList<HxPresetStreamItem> items;
    ASSERT_TRUE(HxPresetStream::read(clip->data(HxPresetStream::mimeType), 10, items));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(1).preset, t.drevon.at(2));
    ASSERT_EQ(changed.count(), 1);
    // Each argument is a list whose first element holds the whole project: first as it is after
    // the cut, then as it was before.
    const auto after = changed.at(0).at(0).value<HxMidiDataList_t>();
    const auto before = changed.at(0).at(1).value<HxMidiDataList_t>();
    EXPECT_EQ(before.first().bytes(), t.start);
    EXPECT_EQ(after.first().bytes(), t.image());
    removeFolder(clip);
    EXPECT_TRUE(t.undoneToStart());
}

TEST(HxProjTreeView, PasteGoesOnceIntoEachSelectedRow)
{
    ShownTree t;
    t.select({t.preset(0, 1)});
    t.view.copy();
    // The files behind the URLs are deleted at once; the pastes below still work, as the presets
    // themselves travel in the stream.
    removeFolder(QApplication::clipboard()->mimeData());

    // Nothing selected: nothing pasted.
    t.view.selectionModel()->clearSelection();
    t.view.paste();
    EXPECT_EQ(t.image(), t.start);

    // A collection, selected in both columns, and a preset of another Drevon
    // collection: appended once there, inserted before the preset here.
    t.model.addCollection(QStringLiteral("./Second"), namedPresets(1, "SECOND", 2), true);
    t.view.expandAll();
    // A new baseline is needed, since the starting image lacks the collection just added.
    const QByteArray withSecond = t.image();
    // The collection row counts once although both its columns are selected. The other target is a
    // preset, so the paste goes in at its row 1 and the old preset there moves to row 2.
    t.select({t.collection(0), t.preset(3, 1)});
    t.view.paste();
    EXPECT_EQ(t.presetsOf(0), t.drevon + HxMidiDataList_t({t.drevon.at(1)}));
    EXPECT_EQ(t.presetsOf(3).at(1), t.drevon.at(1));
    EXPECT_EQ(t.presetsOf(3).size(), 3);
    // The paste pushed one command per target, so two undos are needed to get back.
    t.view.undoStack()->undo();
    t.view.undoStack()->undo();
    EXPECT_EQ(t.image(), withSecond);

    // The paste action is offered for presets and files, not for plain text.
    EXPECT_TRUE(t.view.acceptsMimeData(QApplication::clipboard()->mimeData()));
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(t.view.acceptsMimeData(&text));
    EXPECT_FALSE(t.view.acceptsMimeData(nullptr));
}

TEST(HxProjTreeView, BetweenTreeAndTable)
{
    ShownTree t;
    TableWithStack table(1);

    // Tree presets dropped on a table cell replace from there on.
    t.select({t.preset(0, 0), t.preset(0, 2)});
    std::unique_ptr<QMimeData> fromTree(t.model.mimeData(t.view.selectionModel()->selectedRows()));
    // The source is not the table's own model, so the drop replaces cells and does not swap them.
    table.model->setDragSource(&t.view);
    ASSERT_TRUE(table.model->dropMimeData(fromTree.get(), Qt::CopyAction, -1, -1, table.cell(8)));
    // Tree rows 0 and 2 land on neighbouring cells 8 and 9: the gap between the selected rows is
    // not carried over. Each preset takes the number of its new slot.
    EXPECT_EQ(table.at(8), table.desc.withPresetNumber(t.drevon.at(0), 8));
    EXPECT_EQ(table.at(9), table.desc.withPresetNumber(t.drevon.at(2), 9));
    EXPECT_TRUE(table.undoneToClean());
    removeFolder(fromTree.get());

    // Table presets dropped on the tree's empty area make a collection.
    std::unique_ptr<QMimeData> fromTable(table.model->mimeData({table.cell(4), table.cell(5)}));
    // The view is 400 by 600 and its few rows end well above y = 590, so this point hits no row.
    QDropEvent drop(QPoint(200, 590), Qt::CopyAction, fromTable.get(), Qt::LeftButton,
                    Qt::NoModifier);
    t.view.dropEvent(&drop);
    ASSERT_EQ(t.model.rowCount(), 4);
    EXPECT_EQ(t.presetsOf(3), HxMidiDataList_t({table.at(4), table.at(5)}));
    // And on a collection row, at its end.
    const QRect row = t.view.visualRect(t.collection(0));
    QDropEvent onRow(row.center(), Qt::CopyAction, fromTable.get(), Qt::LeftButton, Qt::NoModifier);
    t.view.dropEvent(&onRow);
    // The collection had three presets, so the dropped ones start at position 3.
    EXPECT_EQ(t.presetsOf(0).mid(3), HxMidiDataList_t({table.at(4), table.at(5)}));
    EXPECT_EQ(t.view.undoStack()->count(), 2);
    removeFolder(fromTable.get());
    EXPECT_TRUE(t.undoneToStart());
}

TEST(HxProjTreeView, TheEditingInterface)
{
    ShownTree t;
    // Select-all leaves the tree without a selection, yet cutting is still reported as possible.
    t.view.selectAll();
    EXPECT_FALSE(t.view.hasSelection());
    EXPECT_TRUE(t.view.canCut());
    EXPECT_FALSE(t.view.isDeviceEditor());
    EXPECT_EQ(t.view.containerKind(), 1);
    EXPECT_EQ(t.view.presets(), t.model.projectData());
    EXPECT_TRUE(t.view.presetDescription().isFamilyWide());
    LogCapture log;
    // Both this call and the insert-paste below must leave the project unchanged; this one also
    // logs that it is not implemented.
    t.view.changePresets(HxPresetDataLocations());
    EXPECT_TRUE(log.has(QStringLiteral("hxlib_errors"), QStringLiteral("Not Implemented")));
    t.view.pasteInsert();
    EXPECT_EQ(t.image(), t.start);

    QSignalSpy selection(&t.view, &HxProjTreeView::selectionChangedSignal);
    t.select({t.collection(1)});
    EXPECT_TRUE(t.view.hasSelection());
    EXPECT_TRUE(selection.last().at(0).toBool());

    // What the user sees: the collections' names in the first column.
    QImage shot(t.view.size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    t.view.render(&shot);
    const QRect nameArea = t.view.visualRect(t.collection(0));
    bool drawn = false;
    // Scans the middle line of the first row for a pixel that is not white and stops at the first
    // one. The row's rectangle is relative to the viewport, while the picture includes the header
    // above it, hence the added offset.
    for (int x = nameArea.left(); x < nameArea.right() && !drawn; ++x) {
        drawn =
            shot.pixel(x, nameArea.center().y() + t.view.viewport()->y()) != qRgb(255, 255, 255);
    }
    EXPECT_TRUE(drawn);
}

TEST(HxMimeTypeListInfo, CellLayouts)
{
    // Two bytes are enough, because only the cells are examined and the data need not be a valid
    // preset.
    const HxMidiData p("F0 F7");
    struct Case
    {
        QList<QPoint> cells;
        bool horz;
        bool vert;
    };
    // Cells sharing a row are horizontal, and cells sharing a column are vertical. A single cell
    // is both, while a diagonal pair and an empty payload are neither.
    const Case cases[] = {
        {{QPoint(2, 0), QPoint(2, 1), QPoint(2, 2)}, true, false},
        {{QPoint(0, 3), QPoint(1, 3)}, false, true},
        {{QPoint(5, 1)}, true, true},
        {{QPoint(0, 0), QPoint(1, 1)}, false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        QList<QPair<HxMidiData, QPoint>> pairs;
        for (const QPoint& cell : c.cells) {
            pairs.append({p, cell});
        }
        const auto mime = mimeWith(HxPresetStream::mimeType, presetStream(pairs));
        const HxMimeTypeListInfo info =
            HxMimeTypeListInfo::fromMimeData(mime.get(), HxPresetStream::mimeType);
        EXPECT_EQ(info.cells, c.cells);
        EXPECT_EQ(info.isHorz(), c.horz);
        EXPECT_EQ(info.isVert(), c.vert);
        EXPECT_FALSE(info.isContif());
        // The text is matched exactly, with no separator between the type and the count, and flags
        // printed as 1 or 0.
        EXPECT_EQ(info.toString(),
                  QStringLiteral("HxMimeTypeListInfo: {type=text/hx-preset-textcount=%1, "
                                 "isHorz:%2,isVert:%3,isContif:0}")
                      .arg(c.cells.size())
                      .arg(c.horz ? 1 : 0)
                      .arg(c.vert ? 1 : 0));
    }
}
