#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

// Drawing steps shared by every image: strips, knobs, shadows, lettering.
// Light falls from the upper left, so shadows go to the lower right.
namespace art {

// A transparent film strip of frames stacked top to bottom.
QImage makeStrip(int width, int frameHeight, int frames);
// A painter with antialiasing on, its origin at the top of the given frame.
void beginFrame(QPainter& p, int frame, int frameHeight);

QFont fontPx(int pixelSize, bool bold = true, bool mono = false);
void drawLabel(QPainter& p, const QRectF& box, const QString& text, int pixelSize,
               const QColor& colour, int flags = Qt::AlignCenter, bool bold = true);

// A soft round shadow under a control of the given radius.
void drawShadow(QPainter& p, QPointF centre, double radius, QPointF offset, int strength = 120);

struct KnobLook
{
    QColor skirt;
    QColor cap;
    QColor pointer;
};

// A knob seen from above: a knurled skirt, a domed cap and a pointer line.
// angle is in degrees clockwise from twelve o'clock.
void drawKnob(QPainter& p, QPointF centre, double radius, double angle, const KnobLook& look);
// Scale ticks around a knob, from angle `from` to `to` (clockwise from twelve).
void drawTicks(QPainter& p, QPointF centre, double inner, double outer, int count, double from,
               double to, const QColor& colour, double width, int lit = -1,
               const QColor& litColour = QColor());
QPointF polar(QPointF centre, double radius, double angle);

void drawScrew(QPainter& p, QPointF centre, double radius);
// A chrome bezel ring, for lamps and footswitches.
void drawBezel(QPainter& p, QPointF centre, double outer, double inner);
void drawFootswitch(QPainter& p, QPointF centre, double radius);
// A lamp lens of the colour at brightness 0..1 (0 is off).
void drawLamp(QPainter& p, QPointF centre, double radius, const QColor& colour, double level);

QColor mix(const QColor& a, const QColor& b, double t);

} // namespace art
