#pragma once

#include <QDockWidget>

class QFocusEvent;
class QMouseEvent;

/// A dock that tells of presses on it.
class HxDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    HxDockWidget(const QString& title, QWidget* parent);

    /// A label with the title on the palette's window colour made lighter by 120.
    static void setDockTitleBar(QDockWidget* dock, const QString& title);
    /// "#aarrggbb" of that colour.
    static QString titleBarColour(const QColor& window);

signals:
    void mousePress(QMouseEvent* event);
    void focusIn(QFocusEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
