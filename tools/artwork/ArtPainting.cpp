/*
 * Paints the building blocks the artwork is put together from, such as strip frames, lettering,
 * shadows, knobs, ticks and lamps. A strip is made once by makeStrip, then beginFrame moves the
 * painter's origin to the frame about to be drawn, so the other helpers can work in frame-local
 * pixels. Knobs, ticks, screw slots and the footswitch nut take their points from polar and so
 * share one angle convention. Helpers that set a pen, brush or font restore the painter, while
 * beginFrame leaves its shift and hints in force.
 */
#include "tools/artwork/ArtPainting.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace art {

QImage makeStrip(int width, int frameHeight, int frames)
{
    // QImage does not clear its pixels, so the fill has to come before any translucent painting.
    // Three frames of 200 give an image 600 pixels tall.
    QImage image(width, frameHeight * frames, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void beginFrame(QPainter& p, int frame, int frameHeight)
{
    // The reset drops the previous frame's shift; without it the shifts would add up. Frame 3 at
    // height 200 starts at y = 600. No clip is set, so a drawing that runs past the bottom lands
    // in the next frame.
    p.resetTransform();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.translate(0, frame * frameHeight);
}

QFont fontPx(int pixelSize, bool bold, bool mono)
{
    QFont font(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    // A size in pixels does not depend on the image's DPI; it must be above zero.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void drawLabel(QPainter& p, const QRectF& box, const QString& text, int pixelSize,
               const QColor& colour, int flags, bool bold)
{
    p.save();
    p.setFont(fontPx(pixelSize, bold));
    p.setPen(QColor(0, 0, 0, 110));
    p.drawText(box.translated(1.5, 1.5), flags, text);
    p.setPen(colour);
    p.drawText(box, flags, text);
    p.restore();
}

void drawShadow(QPainter& p, QPointF centre, double radius, QPointF offset, int strength)
{
    const QPointF c = centre + offset;
    // The gradient runs 18% past the control so that a soft rim shows around it. With radius 100
    // and strength 120, alpha is 120 at the centre, 60 at 88.5 pixels and 0 at 118.
    const double r = radius * 1.18;
    QRadialGradient g(c, r);
    g.setColorAt(0.0, QColor(0, 0, 0, strength));
    g.setColorAt(0.75, QColor(0, 0, 0, strength / 2));
    g.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.restore();
}

QPointF polar(QPointF centre, double radius, double angle)
{
    // The cosine is negated because image y grows downwards: angle 0 points up and 90 points
    // right. With radius 10, angle 90 adds (10, 0).
    const double a = qDegreesToRadians(angle);
    return centre + QPointF(radius * std::sin(a), -radius * std::cos(a));
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    // Alpha is blended like the colour channels. t = 0 gives a and t = 1 gives b; t is not clamped
    // here, so it has to lie within 0..1.
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

void drawKnob(QPainter& p, QPointF centre, double radius, double angle, const KnobLook& look)
{
    p.save();
    p.setPen(Qt::NoPen);
    // Skirt with knurls: alternating light and dark wedges rotate with the knob.
    QRadialGradient skirt(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.4);
    skirt.setColorAt(0.0, look.skirt.lighter(150));
    skirt.setColorAt(1.0, look.skirt.darker(180));
    p.setBrush(skirt);
    p.drawEllipse(centre, radius, radius);
    const int knurls = 36;
    p.setPen(QPen(QColor(0, 0, 0, 70), qMax(1.0, radius / 40.0)));
    for (int i = 0; i < knurls; ++i) {
        // The 36 lines stand 10 degrees apart, so a turn of 10 degrees leaves the skirt looking
        // the same and only the pointer shows it.
        const double a = angle + i * 360.0 / knurls;
        p.drawLine(polar(centre, radius * 0.80, a), polar(centre, radius * 0.98, a));
    }
    // Cap: a dome lit from the upper left.
    const double cap = radius * 0.76;
    QRadialGradient dome(centre - QPointF(cap * 0.35, cap * 0.45), cap * 1.5);
    dome.setColorAt(0.0, look.cap.lighter(170));
    dome.setColorAt(0.45, look.cap);
    dome.setColorAt(1.0, look.cap.darker(200));
    p.setPen(QPen(QColor(0, 0, 0, 150), qMax(1.0, radius / 50.0)));
    p.setBrush(dome);
    p.drawEllipse(centre, cap, cap);
    // Pointer: a line from near the centre to the edge of the cap.
    QPen pointer(look.pointer, qMax(2.0, radius * 0.09), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pointer);
    p.drawLine(polar(centre, cap * 0.25, angle), polar(centre, cap * 0.92, angle));
    p.restore();
}

void drawTicks(QPainter& p, QPointF centre, double inner, double outer, int count, double from,
               double to, const QColor& colour, double width, int lit, const QColor& litColour)
{
    p.save();
    for (int i = 0; i < count; ++i) {
        // Both ends get a tick: 7 ticks from -120 to 120 stand 40 degrees apart. A single tick
        // sits at `from`, which also avoids a division by zero. A lit index of -1 matches no tick.
        const double a = count > 1 ? from + (to - from) * i / (count - 1) : from;
        p.setPen(QPen(i == lit ? litColour : colour, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(polar(centre, inner, a), polar(centre, outer, a));
    }
    p.restore();
}

void drawScrew(QPainter& p, QPointF centre, double radius)
{
    p.save();
    QRadialGradient g(centre - QPointF(radius * 0.4, radius * 0.4), radius * 1.6);
    g.setColorAt(0.0, QColor(235, 235, 235));
    g.setColorAt(1.0, QColor(90, 90, 95));
    p.setPen(QPen(QColor(30, 30, 30, 180), 1.5));
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor(40, 40, 40, 200), radius * 0.25, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(polar(centre, radius * 0.6, 35), polar(centre, radius * 0.6, 215));
    p.drawLine(polar(centre, radius * 0.6, 125), polar(centre, radius * 0.6, 305));
    p.restore();
}

void drawBezel(QPainter& p, QPointF centre, double outer, double inner)
{
    p.save();
    QPainterPath ring;
    ring.addEllipse(centre, outer, outer);
    // The path's default odd-even fill leaves the inner circle open, so what was painted there
    // before stays visible.
    ring.addEllipse(centre, inner, inner);
    QLinearGradient g(centre - QPointF(outer, outer), centre + QPointF(outer, outer));
    g.setColorAt(0.0, QColor(250, 250, 250));
    g.setColorAt(0.5, QColor(150, 152, 158));
    g.setColorAt(1.0, QColor(60, 62, 66));
    p.setPen(QPen(QColor(20, 20, 20, 160), 1.5));
    p.setBrush(g);
    p.drawPath(ring);
    p.restore();
}

void drawFootswitch(QPainter& p, QPointF centre, double radius)
{
    drawShadow(p, centre, radius, QPointF(radius * 0.15, radius * 0.2), 150);
    // Hex nut, then the chrome plunger.
    p.save();
    QPolygonF nut;
    for (int i = 0; i < 6; ++i) {
        // Corners at 30, 90, 150 degrees and so on give the nut a flat edge at the top.
        nut << polar(centre, radius, 30 + i * 60);
    }
    QLinearGradient g(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
    g.setColorAt(0.0, QColor(230, 230, 232));
    g.setColorAt(1.0, QColor(70, 72, 76));
    p.setPen(QPen(QColor(20, 20, 20, 180), 2));
    p.setBrush(g);
    p.drawPolygon(nut);
    p.restore();
    drawBezel(p, centre, radius * 0.72, radius * 0.5);
    p.save();
    QRadialGradient top(centre - QPointF(radius * 0.2, radius * 0.2), radius * 0.6);
    top.setColorAt(0.0, QColor(255, 255, 255));
    top.setColorAt(1.0, QColor(120, 122, 128));
    p.setPen(QPen(QColor(30, 30, 30, 160), 1.5));
    p.setBrush(top);
    p.drawEllipse(centre, radius * 0.5, radius * 0.5);
    p.restore();
}

void drawLamp(QPainter& p, QPointF centre, double radius, const QColor& colour, double level)
{
    p.save();
    p.setPen(Qt::NoPen);
    if (level > 0) {
        QRadialGradient glow(centre, radius * 1.45);
        QColor halo = colour;
        halo.setAlphaF(0.55 * level);
        glow.setColorAt(0.0, halo);
        glow.setColorAt(1.0, QColor(0, 0, 0, 0));
        p.setBrush(glow);
        p.drawEllipse(centre, radius * 1.45, radius * 1.45);
    }
    // An unlit lens keeps a dark tint of its colour. At level 0 `on` equals `off`, at level 1 it
    // is the full colour, and the share of white in the highlight rises from 0.25 to 0.75.
    const QColor off = mix(colour.darker(420), QColor(30, 30, 30), 0.4);
    const QColor on = mix(off, colour, level);
    QRadialGradient lens(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.2);
    lens.setColorAt(0.0, mix(on, Qt::white, 0.25 + 0.5 * level));
    lens.setColorAt(0.6, on);
    lens.setColorAt(1.0, on.darker(160));
    p.setPen(QPen(QColor(0, 0, 0, 160), 1.2));
    p.setBrush(lens);
    p.drawEllipse(centre, radius * 0.72, radius * 0.72);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawEllipse(centre - QPointF(radius * 0.25, radius * 0.28), radius * 0.2, radius * 0.14);
    p.restore();
}

} // namespace art
