/*
 * Turns a heel and a toe value into angles on a ring around a knob and paints the ring, two
 * letters and a trail of dots between them. attachTo must come first, since the letters and dots
 * are placed by the radii it takes from the knob. The setters then place the heel before the toe,
 * because setToeAngle counts its dots from the stored heel angle. paint only draws the finished
 * paths.
 */
#include "panel/HxExpCtrolOverlay.h"

#include "panel/HxKnobTaper.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QPainter>
#include <QtMath>

#include <cmath>

namespace {

QPen outlinePen(const char* colour)
{
    return QPen(QBrush(QColor(QLatin1String(colour))), 1, Qt::SolidLine, Qt::SquareCap,
                Qt::BevelJoin);
}

QFont letterFont()
{
    QFont font(QStringLiteral("Cordia New"), 22);
    font.setFixedPitch(true);
    font.setWeight(75);
    return font;
}

} // namespace

HxExpCtrolOverlay::HxExpCtrolOverlay(QGraphicsScene*) : HxObjectItem(nullptr) {}

double HxExpCtrolOverlay::angleOf(uint8_t value)
{
    return (127 - valueToStep(value / 127.0)) / 127.0 * 300 + 30;
}

QPointF HxExpCtrolOverlay::pointAt(double radius, double angle) const
{
    const double a = qDegreesToRadians(angle);
    const QPointF c = m_outer.center();
    return QPointF(c.x() + radius * std::sin(a), c.y() + radius * std::cos(a));
}

void HxExpCtrolOverlay::attachTo(QGraphicsItem* knob)
{
    setPos(knob->pos());
    // boundingRect returns m_outer, so the scene must be told before that changes.
    prepareGeometryChange();
    m_outer = knob->boundingRect().adjusted(-25, -25, 25, 25);
    m_inner = m_outer.adjusted(40, 40, -40, -40);
    // A knob 200 wide and high gives an outer side of 250 and an inner one of 170: ring width 40,
    // inner radius 85, label radius 20 + 85 + 6 = 111.
    m_ringWidth = (m_outer.height() - m_inner.height()) * 0.5;
    m_innerRadius = m_outer.width() * 0.5 - m_ringWidth;
    m_labelRadius = m_ringWidth * 0.5 + m_innerRadius + 6;

    QPainterPath outerPath;
    outerPath.setFillRule(Qt::WindingFill);
    outerPath.addEllipse(m_outer);
    QPainterPath innerPath;
    innerPath.addEllipse(m_inner);
    QPainterPath gap;
    gap.moveTo(m_outer.center());
    // arcTo counts from three o'clock with negative angles clockwise, so this wedge runs from -63
    // to -117, centred on the bottom. Cutting it out leaves the ring from 27 to 333 in this
    // class's angles.
    gap.arcTo(m_outer, -63, -54);
    gap.closeSubpath();
    m_ring = outerPath.subtracted(innerPath).subtracted(gap);

    m_heelAngle = 330;
    buildLetter(QStringLiteral("H"), 330);
    setToeAngle(30);
}

void HxExpCtrolOverlay::buildLetter(const QString& letter, double angle)
{
    const QFont font = letterFont();
    const QFontMetrics metrics(font);
    const QPointF at = pointAt(m_labelRadius, int(angle)) +
                       QPointF(-(metrics.horizontalAdvance(letter) / 4), metrics.height() / 4);
    QPainterPath path;
    path.addText(at, font, letter);
    if (letter == QLatin1String("H")) {
        m_heelLetter = path;
    } else {
        m_toeLetter = path;
    }
}

void HxExpCtrolOverlay::addDot(QPainterPath& path, double angle)
{
    // The division is between integers: ring width 40 gives 38 / 3 = 12, less 4, so the dot
    // centres lie 8 outside the inner radius.
    const double radius = int(m_ringWidth - 2) / 3 + m_innerRadius - 4;
    const QPointF c = pointAt(radius, angle);
    QPainterPath dot;
    dot.addRoundedRect(QRectF(c.x() - 6, c.y() - 6, 12, 12), 4, 4);
    path.addPolygon(dot.toFillPolygon());
}

void HxExpCtrolOverlay::setToeAngle(double angle)
{
    buildLetter(QStringLiteral("T"), int(angle));
    m_toeAngle = angle;
    m_upDots = QPainterPath();
    m_downDots = QPainterPath();
    const int t = int(angle);
    const int h = int(m_heelAngle);
    // A larger angle is a lower value, so a toe angle above the heel's is a downward sweep. Both
    // loops start at the smaller angle and stop short of the larger: 32 to 330 gives 38 dots, the
    // last at 328.
    if (t > h) {
        for (int a = h; a < t; a += 8) {
            addDot(m_downDots, a);
        }
    } else if (t < h) {
        for (int a = t; a < h; a += 8) {
            addDot(m_upDots, a);
        }
    }
    update();
}

void HxExpCtrolOverlay::setHeelToe(uint8_t heel, uint8_t toe)
{
    m_heelAngle = m_toeAngle = 67;
    m_heel = m_toe = 67;
    // Equal values return below without another update, so this one repaints for them; the old
    // letters and dots remain stored, but paint leaves them out.
    update();
    m_heel = heel;
    m_toe = toe;
    if (heel == toe) {
        return;
    }
    m_heelAngle = angleOf(heel);
    buildLetter(QStringLiteral("H"), int(m_heelAngle));
    setToeAngle(angleOf(toe));
}

void HxExpCtrolOverlay::setHeelOrToe(uint8_t value, bool toe)
{
    if (toe) {
        m_toe = value;
    } else {
        m_heel = value;
    }
    m_heelAngle = angleOf(m_heel);
    buildLetter(QStringLiteral("H"), int(m_heelAngle));
    setToeAngle(angleOf(m_toe));
}

void HxExpCtrolOverlay::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->fillPath(m_ring, QColor(QStringLiteral("#20FFFFFF")));
    painter->strokePath(m_ring.simplified(), outlinePen("#88000000"));
    if (m_heel != m_toe) {
        painter->fillPath(m_upDots, QColor(QStringLiteral("#afdf87")));
        painter->strokePath(m_upDots, outlinePen("#80000000"));
        painter->fillPath(m_downDots, QColor(QStringLiteral("#df8787")));
        painter->strokePath(m_downDots, outlinePen("#80000000"));
        painter->fillPath(m_heelLetter, QColor(QStringLiteral("#90df8787")));
        painter->fillPath(m_toeLetter, QColor(QStringLiteral("#9087afdf")));
    }
    painter->restore();
}
