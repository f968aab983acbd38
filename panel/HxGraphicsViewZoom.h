#pragma once

#include <QObject>
#include <QPointF>

class QGraphicsView;

// Zooms a graphics view with the wheel or clicks and pans it with a right
// drag while a chosen set of modifiers is held, keeping the scene point under
// the mouse in place. The view's scale stays between a quarter of the size at
// which the whole scene fits and eight view pixels per scene pixel.
class HxGraphicsViewZoom : public QObject
{
    Q_OBJECT

public:
    static constexpr double maximumScale = 8.0;

    explicit HxGraphicsViewZoom(QGraphicsView* view);

    // The exact set of modifiers that arms the filter.
    void setModifiers(Qt::KeyboardModifiers modifiers) { modifiers_ = modifiers; }
    void zoom(double factor);
    double minimumScale() const;

    bool eventFilter(QObject* object, QEvent* event) override;

signals:
    void zoomed();

private:
    bool armed() const;
    void setMagnifierCursor();
    void setCursor(Qt::CursorShape shape);

    QGraphicsView* view_;
    Qt::KeyboardModifiers modifiers_ = Qt::ControlModifier;
    double zoomBase_ = 1.0015;
    QPointF targetScenePos_;
    QPointF lastMousePos_;
    bool panning_ = false;
    bool moved_ = false;
    bool modifierKeyHeld_ = false;
    QPoint panAnchor_;
    double pinchScale_ = 1.0;
    double pinchTotal_ = 1.0;
};
