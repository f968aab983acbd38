#pragma once

#include "panel/HxStripItem.h"

// The endless effect-type encoder with a push button: with the button
// enabled the strip holds every position twice, released then pushed in.
// A double-click pushes it for 120 ms and reports the release.
class HxEncoderItem : public HxStripItem
{
    Q_OBJECT

public:
    enum
    {
        Type = UserType + 10
    };

    explicit HxEncoderItem(QGraphicsScene* scene);

    // Takes effect at the next frame count, so set it before the frame height.
    void setHasPushButton(bool on) { m_pushButton = on; }
    bool isReleased() const { return m_released; }

    int countFrames(int pixmapHeight, int frameHeight) override;
    int frameOffset() const override { return m_offset; }
    int type() const override { return Type; }

public slots:
    void buttonUp();

signals:
    void buttonStateChanged(double value, QString name = QString(), QGraphicsItem* item = nullptr,
                            bool diffFromLast = true);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void setButtonState(bool up, bool silent);

    bool m_pushButton = false;
    bool m_released = true;
    int m_pushedOffset = 0;
    int m_offset = 0;
};
