#pragma once

#include "panel/HxObjectItem.h"

#include <QPainterPath>

class QGraphicsScene;

// The ring around a front-panel knob that shows the heel and toe values an
// expression pedal sweeps the knob's parameter between: H and T letters at
// their angles and dots along the sweep. Angles are degrees around the
// centre, 0 pointing down, 90 right, 180 up.
class HxExpCtrolOverlay : public HxObjectItem
{
    Q_OBJECT

public:
    enum
    {
        Type = UserType + 18
    };

    explicit HxExpCtrolOverlay(QGraphicsScene* scene);

    // The angle a 7-bit value shows at: 0 at 330 (lower left), 127 near 32.4.
    static double angleOf(uint8_t value);

    void attachTo(QGraphicsItem* knob);
    void setHeelToe(uint8_t heel, uint8_t toe);
    void setHeelOrToe(uint8_t value, bool toe);

    uint8_t heel() const { return heel_; }
    uint8_t toe() const { return toe_; }
    double heelAngle() const { return heelAngle_; }
    double toeAngle() const { return toeAngle_; }
    const QPainterPath& ring() const { return ring_; }
    const QPainterPath& upSweepDots() const { return upDots_; }
    const QPainterPath& downSweepDots() const { return downDots_; }
    const QPainterPath& heelLetter() const { return heelLetter_; }
    const QPainterPath& toeLetter() const { return toeLetter_; }
    double labelRadius() const { return labelRadius_; }
    double innerRadius() const { return innerRadius_; }
    double ringWidth() const { return ringWidth_; }
    QPointF pointAt(double radius, double angle) const;

    QRectF boundingRect() const override { return outer_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

private:
    void setToeAngle(double angle);
    void buildLetter(const QString& letter, double angle);
    void addDot(QPainterPath& path, double angle);

    double ringWidth_ = 0;
    double labelRadius_ = 0;
    double innerRadius_ = 0;
    QRectF outer_{0, 0, 100, 100};
    QRectF inner_ = outer_.adjusted(40, 40, -40, -40);
    QPainterPath ring_;
    QPainterPath toeLetter_;
    QPainterPath heelLetter_;
    QPainterPath upDots_;
    QPainterPath downDots_;
    double toeAngle_ = 0;
    double heelAngle_ = 0;
    uint8_t heel_ = 0;
    uint8_t toe_ = 0;
};
