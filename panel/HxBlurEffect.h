#pragma once

#include <QGraphicsBlurEffect>

class QGraphicsItem;

// Blurs a scene item the more, the higher it stands in the scene: for a
// window seen from far away.
class HxBlurEffect : public QGraphicsBlurEffect
{
    Q_OBJECT

public:
    explicit HxBlurEffect(QGraphicsItem* item, QObject* parent = nullptr);

    // (200 - y) / 32, limited to 0..3.
    static double radiusAt(double y);

protected:
    void draw(QPainter* painter) override;

private:
    QGraphicsItem* m_item;
};
