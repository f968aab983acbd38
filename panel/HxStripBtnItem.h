#pragma once

#include "panel/HxStripItem.h"

// A button drawn from a film strip: two frames (up, down) or four (off,
// pressed, on, pressed). The flag word says which edges report and how.
class HxStripBtnItem : public HxStripItem
{
    Q_OBJECT

public:
    enum
    {
        Type = UserType + 14
    };
    enum : int
    {
        pressNotifies = 0x001,
        releaseNotifies = 0x002,
        split = 0x004,    // the left half means 0, the right half 1
        latching = 0x008, // a release leaves the state the press set
        noTracking = 0x100,
    };

    HxStripBtnItem(QGraphicsScene* scene, QGraphicsItem* parent,
                   const QString& name = QStringLiteral("noname"));

    void setButtonFlag(int mask, bool on);
    int buttonFlags() const { return m_buttonFlags; }
    int type() const override { return Type; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

    int m_buttonFlags = pressNotifies | noTracking;

private:
    int halfOf(const QPointF& pos) const;
};
