#pragma once

#include <QSize>
#include <QWidget>

/// A plain container whose size hints its owner sets; invalid hints leave the
/// size to the layout.
class HxSzWidget : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    QSize sizeHint() const override { return sizeHintValue; }
    QSize minimumSizeHint() const override { return minimumSizeHintValue; }

    QSize minimumSizeHintValue;
    QSize sizeHintValue;
};
