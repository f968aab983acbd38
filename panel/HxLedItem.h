#pragma once

#include "panel/HxStripItem.h"

#include <array>

class QPropertyAnimation;

// A footswitch lamp: its strip holds one brightness ramp per colour group
// (three groups); the index is the brightness within the current group.
class HxLedItem : public HxStripItem
{
    Q_OBJECT
    Q_PROPERTY(int idx READ index WRITE setIdx)

public:
    enum
    {
        Type = UserType + 13
    };

    HxLedItem(QGraphicsScene* scene, QGraphicsItem* parent);

    // Keeps the current group for a group beyond the lamp's groups.
    void setColourGroup(int group);
    int colourGroup() const { return m_group; }
    int groupCount() const { return m_groupCount; }
    // An endless glow: the brightness rises and falls, ms per cycle.
    void pulse(unsigned ms);

    int countFrames(int pixmapHeight, int frameHeight) override;
    int frameOffset() const override { return m_groupStart[size_t(m_group)]; }
    int type() const override { return Type; }

public slots:
    void setIdx(int idx);

signals:
    void itemClicked(double value, QString name = QString(), QGraphicsItem* item = nullptr,
                     bool diffFromLast = true);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void reversePulse();

    std::array<int, 3> m_groupStart{{0, 0, 0}};
    int m_group = 0;
    int m_groupCount = 3;
    int m_framesPerGroup = 0;
    QPropertyAnimation* m_pulse = nullptr; // child of this item
};
