#pragma once

#include <QGraphicsView>

/// The main window's central view of the front-panel scene.
class HxGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit HxGraphicsView(QWidget* parent);

    /// Whether the wheel that ended the last pause of over 3 s scrolled inverted
    /// (natural scrolling); the film-strip controls turn the same way.
    bool invertedScrolling() const { return m_invertedScrolling; }

signals:
    /// Before a resize of a view whose scene holds items.
    void viewResize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_invertedScrolling = false;
    qint64 m_lastWheelMs = 0;
};
