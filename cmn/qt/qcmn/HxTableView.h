#pragma once

#include "cmn/qt/qcmn/HxPresetDataModel.h"

#include <QModelIndex>
#include <QModelIndexList>
#include <QPointer>
#include <QTableView>

/// The preset table of a pedal editor: columns kept equally wide, Ctrl and the
/// wheel zoom the cells, and the model learns where a drag over it comes from.
class HxTableView : public QTableView
{
    Q_OBJECT

public:
    static constexpr float minimumZoom = 0.2f;
    static constexpr float zoomIncrement = 0.05f;

    explicit HxTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    /// Equal column widths across the view, after fitting rows and columns to
    /// their contents.
    void fitColumns();
    /// One zoom step; the new scale, or -1 without a preset table model.
    float zoomStep(bool up);
    /// Applies a stored zoom without announcing it; false without a preset table model.
    bool setZoom(float zoom);
    float maximumZoom() const { return m_maximumZoom; }
    QObject* dragSource() const { return m_dragSource; }

    QModelIndexList selectedIndexes() const override { return QTableView::selectedIndexes(); }
    bool hasSelection() const { return !selectedIndexes().isEmpty(); }

signals:
    void selectionUpdate(bool hasSelection);
    void itemSelected(QModelIndex index);
    void resized();
    void mousePressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    /// What a drag entering from \a source tells the model.
    void trackDragSource(QObject* source);

private:
    float clampedZoom(float zoom) const;
    void applyZoom(float zoom);

    float m_maximumZoom = 5.0f;
    QPointer<QObject> m_dragSource;
    QPointer<HxPresetDataModel> m_model;
};
