/*
 * Exercises the preset table view, its cell editor delegate and a small size-hint widget against a
 * real preset model with an undo stack. The tests drive the view through resizes, synthetic wheel
 * events, selection changes and direct calls to its drag handlers, then read the result back from
 * the model, the undo stack or signal spies. View and model share the zoom scale and the drag
 * source: the view changes them and the model holds them. A drag source has to be tracked before a
 * drop, because it decides between swapping and replacing.
 */
#include <gtest/gtest.h>

#include "PresetPayloads.h"
#include "PresetTableFixture.h"
#include "cmn/qt/qcmn/HxFileSource.h"
#include "cmn/qt/qcmn/HxSzWidget.h"
#include "cmn/qt/qcmn/HxTableView.h"
#include "cmn/qt/qcmn/HxTableViewDelegate.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QWheelEvent>

namespace {

// A shown view over a pedal's table, as the editor window sets it up.
struct ShownTable
{
    // Waits until the window is exposed, because column widths, cell rectangles and scroll ranges
    // are only meaningful once the view has been laid out.
    explicit ShownTable(int product) : t(product)
    {
        view.setModel(t.model.get());
        view.setDragDropMode(QAbstractItemView::DragDrop);
        view.setSelectionBehavior(QAbstractItemView::SelectItems);
        view.resize(600, 400);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Sends one wheel turn straight to the viewport, where a scroll area receives its wheel
    // events. The modifiers are read from the application at this moment, so a key counts only
    // while the caller holds it.
    void wheel(int delta)
    {
        QWheelEvent event(QPointF(100, 100), view.mapToGlobal(QPoint(100, 100)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, QGuiApplication::keyboardModifiers(),
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }

    // Declared before the view so that the model outlives it: members are destroyed in reverse
    // order.
    TableWithStack t;
    HxTableView view;
};

} // namespace

TEST(HxTableView, ColumnsShareTheWidth)
{
    // Each pair is a product and its expected column width in a view 600 wide. Two presets per
    // bank give 600 / 2 - 28 = 272, three give 600 / 3 - 28 = 172.
    for (const auto& c : {std::make_pair(1, 272), std::make_pair(3, 172)}) {
        ShownTable s(c.first);
        s.view.fitColumns();
        // The last section stretches over what the integer division leaves.
        const int last = s.t.desc.presetsPerBank - 1;
        for (int column = 0; column < last; ++column) {
            EXPECT_EQ(s.view.columnWidth(column), c.second) << c.first;
        }
        EXPECT_GE(s.view.columnWidth(last), c.second);
        // A resize fits them again.
        s.view.resize(800, 400);
        // No second fitColumns() call is made, so the view has to do this on its own. With two
        // columns the width becomes 800 / 2 - 28 = 372, with three 266 - 28 = 238.
        EXPECT_EQ(s.view.columnWidth(0), 800 / s.t.desc.presetsPerBank - 28);
    }
}

TEST(HxTableView, CtrlAndTheWheelZoomWithinBounds)
{
    ShownTable s(1);
    QSignalSpy resized(&s.view, &HxTableView::resized);

    // Starts just under the upper bound, so that one step would pass 5.0 and has to be cut to it.
    s.t.model->setScale(4.98f);
    {
        // Ctrl is held for this block only; the wheel turn after the closing brace must find it
        // released.
        HeldModifier ctrl(s.view.windowHandle(), Qt::Key_Control, Qt::ControlModifier);
        s.wheel(120);
        EXPECT_FLOAT_EQ(s.t.model->scale(), 5.0f);
        s.wheel(120);
        EXPECT_FLOAT_EQ(s.t.model->scale(), 5.0f);
        s.t.model->setScale(0.22f);
        s.wheel(-120);
        EXPECT_FLOAT_EQ(s.t.model->scale(), 0.2f);
    }
    // One signal for each of the three Ctrl turns, including the second, which left the scale at
    // 5.0. The direct setScale() calls on the model add none.
    EXPECT_EQ(resized.count(), 3);
    // The font follows the scale.
    EXPECT_EQ(s.t.model->font().pointSize(), static_cast<int>(0.2f * 32.0f));

    // Without Ctrl the wheel scrolls and leaves the scale alone.
    s.view.verticalScrollBar()->setValue(0);
    s.wheel(-120);
    EXPECT_FLOAT_EQ(s.t.model->scale(), 0.2f);
    EXPECT_GT(s.view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(resized.count(), 3);

    // A stored zoom is clamped the same way and not announced.
    EXPECT_TRUE(s.view.setZoom(9.0f));
    EXPECT_FLOAT_EQ(s.t.model->scale(), 5.0f);
    EXPECT_TRUE(s.view.setZoom(0.1f));
    EXPECT_FLOAT_EQ(s.t.model->scale(), 0.2f);
    EXPECT_EQ(resized.count(), 3);

    // Another model has no scale to zoom.
    HxTableView plain;
    QStandardItemModel other(2, 2);
    plain.setModel(&other);
    // -1 lies outside the valid scale range of 0.2 to 5.0, so a caller can tell it from a real
    // zoom.
    EXPECT_FLOAT_EQ(plain.zoomStep(true), -1.0f);
    EXPECT_FALSE(plain.setZoom(1.0f));
}

TEST(HxTableView, SelectionReportsTheNewlySelectedCell)
{
    ShownTable s(2);
    QSignalSpy update(&s.view, &HxTableView::selectionUpdate);
    QSignalSpy selected(&s.view, &HxTableView::itemSelected);

    s.view.selectionModel()->select(s.t.cell(5), QItemSelectionModel::Select);
    s.view.selectionModel()->select(s.t.cell(9), QItemSelectionModel::Select);
    ASSERT_EQ(selected.count(), 2);
    // The signal carries the cell just added, not the first of the selection, although cell 5 is
    // still selected.
    EXPECT_EQ(selected.last().at(0).value<QModelIndex>(), s.t.cell(9));
    EXPECT_TRUE(update.last().at(0).toBool());
    EXPECT_TRUE(s.view.hasSelection());
    EXPECT_EQ(s.view.selectedIndexes().size(), 2);

    // Clearing reports false through selectionUpdate but sends no itemSelected, since no cell was
    // newly selected.
    s.view.clearSelection();
    EXPECT_FALSE(update.last().at(0).toBool());
    EXPECT_EQ(selected.count(), 2);
    EXPECT_FALSE(s.view.hasSelection());
}

namespace {

// Reaches the drag handlers a real drag would call.
class ProbeView : public HxTableView
{
public:
    using HxTableView::dragLeaveEvent;
    using HxTableView::dropEvent;
    using HxTableView::trackDragSource;
};

// Drops on a cell of the view as the view's drop handling does.
void dropOn(ProbeView& view, const QModelIndex& cell, QMimeData* mime)
{
    // visualRect() gives viewport coordinates, the same ones a drop position uses. No drag enter
    // event comes first, so the caller must have set the source with trackDragSource().
    const QPoint at = view.visualRect(cell).center();
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    view.dropEvent(&drop);
}

} // namespace

TEST(HxTableView, ADragInsideOneTableSwapsAndFromAnotherReplaces)
{
    TableWithStack t(1);
    ProbeView view;
    view.setModel(t.model.get());
    view.setDragDropMode(QAbstractItemView::DragDrop);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    TableWithStack other(1);
    HxMidiDataList_t otherPresets;
    // Names that differ from those in the first table show which table a dropped preset came from.
    for (int i = 0; i < 200; ++i) {
        otherPresets << makePreset(other.desc, i, QStringLiteral("OTHER %1").arg(i));
    }
    other.model->setPresets(otherPresets);
    HxTableView otherView;
    otherView.setModel(other.model.get());

    // From the view itself: the model is its own drag source, so it swaps.
    view.trackDragSource(&view);
    EXPECT_EQ(t.model->dragSource(), t.model.get());
    std::unique_ptr<QMimeData> own(t.model->mimeData({t.cell(0)}));
    dropOn(view, t.cell(5), own.get());
    ASSERT_EQ(t.stack.count(), 1);
    // This table has two presets per bank, so cell 5 is bank 2, slot B (5 = 2 * 2 + 1), and cell 0
    // is bank 0, slot A.
    EXPECT_EQ(t.stack.text(0), QStringLiteral("SWAP 0-A with 2-B"));
    // A preset carries its own number, so a moved one equals the original only after renumbering
    // it for its new cell.
    EXPECT_EQ(t.at(5), t.desc.withPresetNumber(t.original.at(0), 5));
    EXPECT_EQ(t.at(0), t.desc.withPresetNumber(t.original.at(5), 0));
    // The source stays until the next drag enters.
    EXPECT_EQ(t.model->dragSource(), t.model.get());

    // From another table's view: the view is the source, and it replaces.
    view.trackDragSource(&otherView);
    EXPECT_EQ(t.model->dragSource(), &otherView);
    std::unique_ptr<QMimeData> foreign(other.model->mimeData({other.cell(7)}));
    dropOn(view, t.cell(5), foreign.get());
    ASSERT_EQ(t.stack.count(), 2);
    EXPECT_EQ(t.stack.text(1), QStringLiteral("Replace Preset"));
    EXPECT_EQ(t.at(5), t.desc.withPresetNumber(otherPresets.at(7), 5));
    // Replacing copies: the table that the preset was dragged from must stay as it was.
    EXPECT_EQ(other.model->allPresets(), otherPresets);

    QDragLeaveEvent leave;
    // Leaving clears the source in both the model and the view; a source left over would decide
    // how a later drop is treated.
    view.dragLeaveEvent(&leave);
    EXPECT_EQ(t.model->dragSource(), nullptr);
    EXPECT_EQ(view.dragSource(), nullptr);
    EXPECT_TRUE(t.undoneToClean());
    // The mime data made by the model is an HxFileSource with a folder on disk. The folders are
    // removed while both objects still exist, since the path is read from them.
    for (QMimeData* mime : {own.get(), foreign.get()}) {
        QDir(qobject_cast<HxFileSource*>(mime)->folder()).removeRecursively();
    }
}

TEST(HxTableViewDelegate, AnEmptiedEditorKeepsTheName)
{
    ShownTable s(1);
    const QModelIndex cell = s.t.cell(3);
    HxTableViewDelegate delegate;
    QWidget parent;
    // The editor is a child of parent and is also held by the unique_ptr. Being declared after
    // parent it is destroyed first and leaves the parent's child list, so it is deleted only once.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->hasFrame());

    delegate.setEditorData(line, cell);
    EXPECT_EQ(line->text(), QStringLiteral("PRESET 3"));
    EXPECT_EQ(line->font().pointSize(), static_cast<int>(s.t.model->font().pointSize() * 1.3));

    // An empty text is no new name: committing it must leave the preset's data alone and push no
    // undo command.
    line->clear();
    delegate.setModelData(line, s.t.model.get(), cell);
    EXPECT_EQ(s.t.stack.count(), 0);
    EXPECT_EQ(s.t.at(3), s.t.original.at(3));

    // A real name does go through. It is stored in capitals and makes exactly one undo step.
    line->setText(QStringLiteral("clean"));
    delegate.setModelData(line, s.t.model.get(), cell);
    EXPECT_EQ(s.t.model->data(cell).toString(), QStringLiteral("CLEAN"));
    EXPECT_EQ(s.t.stack.count(), 1);

    QStyleOptionViewItem option;
    option.rect = QRect(3, 4, 50, 20);
    delegate.updateEditorGeometry(line, option, cell);
    EXPECT_EQ(line->geometry(), option.rect);
}

TEST(HxTableView, ShowsThePresetNames)
{
    ShownTable s(2);
    s.view.fitColumns();
    QImage shot(s.view.size(), QImage::Format_ARGB32);
    // A fresh QImage has undefined pixels, so without the fill the colour count below could pass
    // on leftovers.
    shot.fill(Qt::black);
    s.view.render(&shot);
    // The first cell's area is no longer one colour: name and swatch are drawn.
    const QRect cell = s.view.visualRect(s.t.cell(0)).translated(s.view.viewport()->pos());
    QSet<QRgb> colours;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            colours.insert(shot.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 3);
}

// The widget returns whatever its two public size fields hold. Until the owner sets them they are
// invalid, which Qt layouts take as no recommendation.
TEST(HxSzWidget, HintsAreTheOwnersOrInvalid)
{
    HxSzWidget w;
    EXPECT_FALSE(w.sizeHint().isValid());
    EXPECT_FALSE(w.minimumSizeHint().isValid());
    w.sizeHintValue = QSize(300, 200);
    w.minimumSizeHintValue = QSize(100, 50);
    EXPECT_EQ(w.sizeHint(), QSize(300, 200));
    EXPECT_EQ(w.minimumSizeHint(), QSize(100, 50));
}
