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
    void setModifiers(Qt::KeyboardModifiers modifiers) { m_modifiers = modifiers; }
    void zoom(double factor);
    double minimumScale() const;

    bool eventFilter(QObject* object, QEvent* event) override;

signals:
    void zoomed();

private:
    bool armed() const;
    void setMagnifierCursor();
    void setCursor(Qt::CursorShape shape);

    QGraphicsView* m_view;
    Qt::KeyboardModifiers m_modifiers = Qt::ControlModifier;
    double m_zoomBase = 1.0015;
    QPointF m_targetScenePos;
    QPointF m_lastMousePos;
    bool m_panning = false;
    bool m_moved = false;
    bool m_modifierKeyHeld = false;
    QPoint m_panAnchor;
    double m_pinchScale = 1.0;
    double m_pinchTotal = 1.0;
};
