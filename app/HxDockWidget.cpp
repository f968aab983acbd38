/*
 * Puts a plain coloured label in place of a dock's title bar and reports mouse presses on the dock
 * through a signal.
 */
#include "app/HxDockWidget.h"

#include <QLabel>
#include <QMouseEvent>

HxDockWidget::HxDockWidget(const QString& title, QWidget* parent) : QDockWidget(title, parent) {}

void HxDockWidget::setDockTitleBar(QDockWidget* dock, const QString& title)
{
    auto* label = new QLabel(title, dock);
    label->setStyleSheet(QStringLiteral("background-color:%1")
                             .arg(titleBarColour(label->palette().color(QPalette::Window))));
    label->setAutoFillBackground(true);
    dock->setTitleBarWidget(label);
}

QString HxDockWidget::titleBarColour(const QColor& window)
{
    const QColor light = window.lighter(120);
    // Two digits with a leading zero: 10 becomes "0a" and 255 "ff".
    const auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')); };
    return QStringLiteral("#%1%2%3%4")
        .arg(hex(light.alpha()), hex(light.red()), hex(light.green()), hex(light.blue()));
}

void HxDockWidget::mousePressEvent(QMouseEvent* event)
{
    QDockWidget::mousePressEvent(event);
    emit mousePress(event);
    // Accepted last, so the press does not go on to the parent widget.
    event->accept();
}
