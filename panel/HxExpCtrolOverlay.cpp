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
    const QPointF c = outer_.center();
    return QPointF(c.x() + radius * std::sin(a), c.y() + radius * std::cos(a));
}

void HxExpCtrolOverlay::attachTo(QGraphicsItem* knob)
{
    setPos(knob->pos());
    prepareGeometryChange();
    outer_ = knob->boundingRect().adjusted(-25, -25, 25, 25);
    inner_ = outer_.adjusted(40, 40, -40, -40);
    ringWidth_ = (outer_.height() - inner_.height()) * 0.5;
    innerRadius_ = outer_.width() * 0.5 - ringWidth_;
    labelRadius_ = ringWidth_ * 0.5 + innerRadius_ + 6;

    QPainterPath outerPath;
    outerPath.setFillRule(Qt::WindingFill);
    outerPath.addEllipse(outer_);
    QPainterPath innerPath;
    innerPath.addEllipse(inner_);
    QPainterPath gap;
    gap.moveTo(outer_.center());
    gap.arcTo(outer_, -63, -54);
    gap.closeSubpath();
    ring_ = outerPath.subtracted(innerPath).subtracted(gap);

    heelAngle_ = 330;
    buildLetter(QStringLiteral("H"), 330);
    setToeAngle(30);
}

void HxExpCtrolOverlay::buildLetter(const QString& letter, double angle)
{
    const QFont font = letterFont();
    const QFontMetrics metrics(font);
    const QPointF at = pointAt(labelRadius_, int(angle)) +
                       QPointF(-(metrics.horizontalAdvance(letter) / 4), metrics.height() / 4);
    QPainterPath path;
    path.addText(at, font, letter);
    if (letter == QLatin1String("H")) {
        heelLetter_ = path;
    } else {
        toeLetter_ = path;
    }
}

void HxExpCtrolOverlay::addDot(QPainterPath& path, double angle)
{
    const double radius = int(ringWidth_ - 2) / 3 + innerRadius_ - 4;
    const QPointF c = pointAt(radius, angle);
    QPainterPath dot;
    dot.addRoundedRect(QRectF(c.x() - 6, c.y() - 6, 12, 12), 4, 4);
    path.addPolygon(dot.toFillPolygon());
}

void HxExpCtrolOverlay::setToeAngle(double angle)
{
    buildLetter(QStringLiteral("T"), int(angle));
    toeAngle_ = angle;
    upDots_ = QPainterPath();
    downDots_ = QPainterPath();
    const int t = int(angle);
    const int h = int(heelAngle_);
    if (t > h) {
        for (int a = h; a < t; a += 8) {
            addDot(downDots_, a);
        }
    } else if (t < h) {
        for (int a = t; a < h; a += 8) {
            addDot(upDots_, a);
        }
    }
    update();
}

void HxExpCtrolOverlay::setHeelToe(uint8_t heel, uint8_t toe)
{
    heelAngle_ = toeAngle_ = 67;
    heel_ = toe_ = 67;
    update();
    heel_ = heel;
    toe_ = toe;
    if (heel == toe) {
        return;
    }
    heelAngle_ = angleOf(heel);
    buildLetter(QStringLiteral("H"), int(heelAngle_));
    setToeAngle(angleOf(toe));
}

void HxExpCtrolOverlay::setHeelOrToe(uint8_t value, bool toe)
{
    if (toe) {
        toe_ = value;
    } else {
        heel_ = value;
    }
    heelAngle_ = angleOf(heel_);
    buildLetter(QStringLiteral("H"), int(heelAngle_));
    setToeAngle(angleOf(toe_));
}

void HxExpCtrolOverlay::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->fillPath(ring_, QColor(QStringLiteral("#20FFFFFF")));
    painter->strokePath(ring_.simplified(), outlinePen("#88000000"));
    if (heel_ != toe_) {
        painter->fillPath(upDots_, QColor(QStringLiteral("#afdf87")));
        painter->strokePath(upDots_, outlinePen("#80000000"));
        painter->fillPath(downDots_, QColor(QStringLiteral("#df8787")));
        painter->strokePath(downDots_, outlinePen("#80000000"));
        painter->fillPath(heelLetter_, QColor(QStringLiteral("#90df8787")));
        painter->fillPath(toeLetter_, QColor(QStringLiteral("#9087afdf")));
    }
    painter->restore();
}
