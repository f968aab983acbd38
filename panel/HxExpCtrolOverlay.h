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

    uint8_t heel() const { return m_heel; }
    uint8_t toe() const { return m_toe; }
    double heelAngle() const { return m_heelAngle; }
    double toeAngle() const { return m_toeAngle; }
    const QPainterPath& ring() const { return m_ring; }
    const QPainterPath& upSweepDots() const { return m_upDots; }
    const QPainterPath& downSweepDots() const { return m_downDots; }
    const QPainterPath& heelLetter() const { return m_heelLetter; }
    const QPainterPath& toeLetter() const { return m_toeLetter; }
    double labelRadius() const { return m_labelRadius; }
    double innerRadius() const { return m_innerRadius; }
    double ringWidth() const { return m_ringWidth; }
    QPointF pointAt(double radius, double angle) const;

    QRectF boundingRect() const override { return m_outer; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

private:
    void setToeAngle(double angle);
    void buildLetter(const QString& letter, double angle);
    void addDot(QPainterPath& path, double angle);

    double m_ringWidth = 0;
    double m_labelRadius = 0;
    double m_innerRadius = 0;
    QRectF m_outer{0, 0, 100, 100};
    QRectF m_inner = m_outer.adjusted(40, 40, -40, -40);
    QPainterPath m_ring;
    QPainterPath m_toeLetter;
    QPainterPath m_heelLetter;
    QPainterPath m_upDots;
    QPainterPath m_downDots;
    double m_toeAngle = 0;
    double m_heelAngle = 0;
    uint8_t m_heel = 0;
    uint8_t m_toe = 0;
};
