#pragma once

#include <QGraphicsRectItem>

// The dark cover laid over a pedal's window while its presets are read. A
// plain rectangle lets a press or wheel turn fall through to the controls
// below it; this one takes every such event, so nothing reaches the pedal.
class HxShadeItem : public QGraphicsRectItem
{
public:
    HxShadeItem(const QRectF& rect, QGraphicsItem* parent);

protected:
    bool sceneEvent(QEvent* event) override;
};
