/*
 * Keeps the preset table's columns fitted to the view and its cells scaled. Wheel steps and stored
 * zooms both go through applyZoom(), which clamps the scale, gives it to the model and fits the
 * columns again; a resize fits them too. The scale is kept in the model, so without an
 * HxPresetDataModel there is nothing to zoom. Drags entering or leaving update the source the
 * model knows.
 */
#include "cmn/qt/qcmn/HxTableView.h"

#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxTableViewDelegate.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QWheelEvent>

namespace {

// Shared by every table: fitting one table resizes the dock around the
// others, which would fit them again from inside this call.
bool fittingColumns = false;

// Leaves room for the vertical header and the frame.
constexpr int columnMargin = 28;

} // namespace

HxTableView::HxTableView(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new HxTableViewDelegate(this));
}

void HxTableView::setModel(QAbstractItemModel* model)
{
    // Null for other model types, which the table still shows but cannot zoom.
    m_model = qobject_cast<HxPresetDataModel*>(model);
    QTableView::setModel(model);
}

void HxTableView::fitColumns()
{
    if (fittingColumns) {
        return;
    }
    fittingColumns = true;
    const int n = horizontalHeader()->count();
    if (n > 0) {
        resizeColumnsToContents();
        resizeRowsToContents();
        horizontalHeader()->setStretchLastSection(true);
        // A view 800 wide with 4 columns gives 800 / 4 - 28 = 172 for each; the last section then
        // stretches over what is left.
        const int width = this->width() / n - columnMargin;
        for (int c = 0; c < n; ++c) {
            setColumnWidth(c, width);
        }
    }
    fittingColumns = false;
}

float HxTableView::clampedZoom(float zoom) const
{
    if (zoom > m_maximumZoom) {
        zoom = m_maximumZoom;
    }
    // Written as a negation so that NaN, for which every comparison is false, also ends up at the
    // minimum.
    if (!(zoom > minimumZoom)) {
        zoom = minimumZoom;
    }
    return zoom;
}

// Needs a model; both callers check m_model first.
void HxTableView::applyZoom(float zoom)
{
    // setScale resets the model around the change and recomputes its metrics.
    m_model->setScale(clampedZoom(zoom));
    fitColumns();
}

float HxTableView::zoomStep(bool up)
{
    if (!m_model) {
        return -1.0f;
    }
    // From 1.0 a step up gives 1.05; at the maximum of 5.0 it stays 5.0. The scale is read back
    // from the model, so the caller gets the clamped value.
    applyZoom(m_model->scale() + (up ? zoomIncrement : -zoomIncrement));
    emit resized();
    return m_model->scale();
}

bool HxTableView::setZoom(float zoom)
{
    if (!m_model) {
        return false;
    }
    applyZoom(zoom);
    return true;
}

void HxTableView::mousePressEvent(QMouseEvent* event)
{
    // Sent before the base class handles the press, so listeners hear of it before the selection
    // moves.
    emit mousePressed();
    QTableView::mousePressEvent(event);
}

void HxTableView::wheelEvent(QWheelEvent* event)
{
    if (!QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier)) {
        QTableView::wheelEvent(event);
        return;
    }
    // The clamped scale is positive, so only the -1 for a missing model fails this test.
    if (zoomStep(event->angleDelta().y() > 0) > 0) {
        event->accept();
    }
}

void HxTableView::resizeEvent(QResizeEvent* event)
{
    // May be reached from inside another table's fitting, in which case the shared flag makes it
    // return at once.
    fitColumns();
    QTableView::resizeEvent(event);
}

void HxTableView::dragEnterEvent(QDragEnterEvent* event)
{
    // Done before the base class, so the model knows the source if it is asked about the drop.
    trackDragSource(event->source());
    QTableView::dragEnterEvent(event);
}

// The source is null for a drag from another application, and the model is told so.
void HxTableView::trackDragSource(QObject* source)
{
    m_dragSource = source;
    if (m_model) {
        // A drag from this view is a drag inside the table, which swaps.
        m_model->setDragSource(source == this ? static_cast<QObject*>(m_model.data()) : source);
    }
}

void HxTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dragSource = nullptr;
    if (m_model) {
        m_model->setDragSource(nullptr);
    }
    QTableView::dragLeaveEvent(event);
}

void HxTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    emit selectionUpdate(!selected.isEmpty());
    if (!selected.isEmpty()) {
        // Carries only the first of the newly selected cells, however many were added.
        emit itemSelected(selected.indexes().first());
    }
    QTableView::selectionChanged(selected, deselected);
}
