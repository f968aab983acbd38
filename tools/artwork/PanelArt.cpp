/*
 * Paints the panel artwork of one pedal in code and hands the finished images to an ArtWriter.
 * writePedalImages is the way in: it draws the normal and extended backdrops, the deep-edit strip
 * and the lamp strip from one PedalLook. The backdrops are built back to front, so the order of
 * the draw calls decides what covers what. The coordinates below are shared, and deepEditBay ties
 * the two extended images together: the panel cuts its recess around it, and the strip subtracts
 * its corner to turn panel positions into frame positions.
 */
#include "tools/artwork/PanelArt.h"

#include "tools/artwork/ArtPainting.h"
#include "tools/artwork/ArtWriter.h"
#include "tools/artwork/ControlStrips.h"
#include "tools/artwork/ControlStyle.h"
#include "tools/artwork/PedalLooks.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

using namespace art;

namespace panelart {
namespace {

// Top-left corners of the front-panel controls, in panel pixels.
struct KnobPlace
{
    // Index into PedalLook::knobNames, not the order of drawing.
    int knob;
    QPointF at;
};
// The upper row stands at y 198 and the lower at y 532, with 260 pixels from knob to knob. Number
// 5 has no place, so a name given to knob 5 is not drawn.
const KnobPlace knobPlaces[] = {
    {0, {1136, 198}}, {2, {1396, 198}}, {1, {1656, 198}}, {3, {1006, 532}},
    {4, {1266, 532}}, {6, {1526, 532}}, {7, {1786, 532}},
};
// Half of this turns a corner into a centre: knob 0 at (1136, 198) gets its well around (1236,
// 298).
constexpr double knobSize = 200;
const QPointF displayAt(178, 242);
const QSizeF displaySize(6 * 94, 112);
// Written as corner plus half the size, which gives (463.5, 635.5).
const QPointF encoderCentre(280 + 183.5, 452 + 183.5);
const QPointF valueCentre(816 + 95, 198 + 95);
// These are left edges. Half of lampSize is added before a lamp is drawn, so lamp 0 is centred at
// x 320.
const double lampX[3] = {290, 1040, 1790};
constexpr double normalLampY = 1006;
constexpr double extendedLampY = 1446;
// Has the size of one deep-edit frame, so that a frame of the strip fits it exactly.
const QRectF deepEditBay(100, 1048, deepEditWidth, deepEditFrameHeight);
const QPointF assignAt[2] = {{1430, 750}, {1690, 750}};
const QString footswitchNames[3] = {QStringLiteral("BYPASS"), QStringLiteral("PRESET"),
                                    QStringLiteral("TAP")};

// The body is inset by 8 pixels so that its 4-pixel outline is not cut off at the image edge. The
// area outside the rounded corners stays transparent.
void drawEnclosure(QPainter& p, const PedalLook& look, int height)
{
    const QRectF body(8, 8, panelWidth - 16, height - 16);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0.0, look.enclosure.lighter(128));
    g.setColorAt(0.5, look.enclosure);
    g.setColorAt(1.0, look.enclosure.darker(150));
    p.setPen(QPen(QColor(0, 0, 0, 200), 4));
    p.setBrush(g);
    p.drawRoundedRect(body, 70, 70);
    // Powder-coat speckle, the same every run.
    quint32 seed = 0x9e3779b9u ^ quint32(look.productId);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 9000; ++i) {
        // The generator steps twice per speck, once for x and once for y, and relies on unsigned
        // wrap-around. The shift drops the low bits, whose periods are short in a generator of
        // this kind. Both layouts start from the same seed, so specks keep their x, but y is
        // reduced by a different height.
        seed = seed * 1664525u + 1013904223u;
        const double x = body.left() + 40 + (seed >> 8) % int(body.width() - 80);
        seed = seed * 1664525u + 1013904223u;
        const double y = body.top() + 40 + (seed >> 8) % int(body.height() - 80);
        p.setBrush((seed & 1) ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 18));
        p.drawEllipse(QPointF(x, y), 1.6, 1.6);
    }
    p.setPen(QPen(QColor(255, 255, 255, 60), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(8, 8, -8, -8), 62, 62);
    // The screws sit 58 pixels in from both edges, so the lower pair follows the height of the
    // layout.
    for (const QPointF c : {QPointF(58, 58), QPointF(panelWidth - 58, 58), QPointF(58, height - 58),
                            QPointF(panelWidth - 58, height - 58)}) {
        drawScrew(p, c, 16);
    }
}

void drawHeader(QPainter& p, const PedalLook& look)
{
    drawLabel(p, QRectF(170, 40, 1000, 130), look.productName.toUpper(), 112, style::panelText,
              Qt::AlignLeft | Qt::AlignVCenter);
    drawLabel(p, QRectF(176, 160, 700, 44), look.subtitle.toUpper(), 30, style::panelSubtext,
              Qt::AlignLeft | Qt::AlignVCenter, false);
    drawLabel(p, QRectF(panelWidth - 700, 56, 600, 70), QStringLiteral("VELMARI"), 46,
              style::panelText, Qt::AlignRight | Qt::AlignVCenter);
}

// Draws just the empty window: the bezel reaches 24 pixels beyond the character cells and the dark
// glass 6. The pen set for the bezel stays active and outlines the glass as well.
void drawDisplayWindow(QPainter& p)
{
    const QRectF cells(displayAt, displaySize);
    const QRectF bezel = cells.adjusted(-24, -24, 24, 24);
    p.setPen(QPen(QColor(0, 0, 0, 220), 3));
    QLinearGradient g(bezel.topLeft(), bezel.bottomLeft());
    g.setColorAt(0, QColor(20, 20, 22));
    g.setColorAt(1, QColor(60, 62, 66));
    p.setBrush(g);
    p.drawRoundedRect(bezel, 18, 18);
    p.setBrush(QColor(8, 5, 4));
    p.drawRoundedRect(cells.adjusted(-6, -6, 6, 6), 6, 6);
}

void drawKnobWell(QPainter& p, QPointF centre, const QString& name)
{
    QRadialGradient well(centre, 98);
    // The first stop is at 0.80, so the shade is even out to about 78 pixels and then fades to
    // nothing at 98, which avoids a hard rim.
    well.setColorAt(0.80, QColor(0, 0, 0, 90));
    well.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(well);
    p.drawEllipse(centre, 98, 98);
    // The name is copied before the replacement because QString::replace changes the string it is
    // called on.
    drawTicks(p, centre, 100, 112, 11, -150, 150, QColor(245, 240, 230, 200), 4);
    drawLabel(p, QRectF(centre.x() - 160, centre.y() - 164, 320, 40),
              QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')), 30, style::panelText);
}

void drawEncoderScale(QPainter& p, const PedalLook& look)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(encoderCentre, 150, 150);
    // The range ends at 330, one 30-degree step short of a full turn, where position 0 would come
    // round again. The labels below use the same step.
    drawTicks(p, encoderCentre, 138, 150, 12, 0, 330, style::panelText, 4);
    for (int position = 0; position < 12; ++position) {
        // Undoes position = (type + offset) mod 12. The 24 keeps the dividend from going negative,
        // since % in C++ takes the sign of its left side: with offset 5, position 0 gives 19 % 12
        // = 7 and position 5 gives type 0.
        const int type = (position - look.encoderOffset + 24) % 12;
        const QPointF at = polar(encoderCentre, 196, position * 30.0);
        drawLabel(p, QRectF(at.x() - 90, at.y() - 16, 180, 32), look.effectTypes[type].toUpper(),
                  22, style::panelText);
    }
    drawLabel(p, QRectF(encoderCentre.x() - 200, 872, 400, 36), QStringLiteral("EFFECT TYPE"), 26,
              style::panelSubtext);
}

// In the extended layout the lamps stand in the deep-edit bay, whose
// backdrop draws their bezels; the footswitches move below the bay.
void drawFootswitchRow(QPainter& p, const PedalLook& look, bool extended)
{
    // lampCount indexes lampX and footswitchNames, so it must not exceed 3. With 2 lamps the TAP
    // switch is left out.
    for (int i = 0; i < look.lampCount; ++i) {
        const QPointF lamp(lampX[i] + lampSize / 2.0, normalLampY + lampSize / 2.0);
        if (!extended) {
            drawBezel(p, lamp, 40, 30);
        }
        // The switch and its label must fit above the lower edge: the label ends 130 below the
        // switch centre, at 1311 of 1340 in the normal layout and 1770 of 1800 in the extended
        // one.
        const QPointF foot(lamp.x(), extended ? 1640 : normalLampY + 175);
        drawFootswitch(p, foot, 78);
        drawLabel(p, QRectF(foot.x() - 150, foot.y() + 90, 300, 40), footswitchNames[i], 30,
                  style::panelText);
    }
}

// Used for the bay in the panel and for each deep-edit frame, so both have the same gradient and
// rim.
void drawRecess(QPainter& p, const QRectF& r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(22, 23, 26));
    g.setColorAt(1, QColor(40, 42, 46));
    p.setPen(QPen(QColor(0, 0, 0, 230), 4));
    p.setBrush(g);
    p.drawRoundedRect(r, 24, 24);
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(4, 4, -4, -4), 20, 20);
}

} // namespace

QImage panelBackdrop(const PedalLook& look, bool extended)
{
    const int height = extended ? extendedHeight : normalHeight;
    QImage image(panelWidth, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    beginFrame(p, 0, 0);
    drawEnclosure(p, look, height);
    drawHeader(p, look);
    drawDisplayWindow(p);
    drawLabel(p, QRectF(valueCentre.x() - 120, valueCentre.y() + 100, 240, 40),
              QStringLiteral("VALUE"), 30, style::panelText);
    drawEncoderScale(p, look);
    for (const KnobPlace& place : knobPlaces) {
        // One table of places serves pedals with different knobs: a number past the end of the
        // list, or one with an empty name, leaves the enclosure bare.
        if (place.knob < look.knobNames.size() && !look.knobNames[place.knob].isEmpty()) {
            drawKnobWell(p, place.at + QPointF(knobSize / 2, knobSize / 2),
                         look.knobNames[place.knob]);
        }
    }
    if (extended) {
        // The extra 10 pixels leave a rim of the recess visible around a frame laid on the bay.
        drawRecess(p, deepEditBay.adjusted(-10, -10, 10, 10));
        if (look.tremoloMarkers || look.lampCount > 2) {
            for (int i = 0; i < 2; ++i) {
                // The lettering is 60 pixels square, offset from the assign position: P1 lands at
                // (1554, 780) and P2 at (1814, 780).
                drawLabel(p, QRectF(assignAt[i] + QPointF(124, 30), QSizeF(60, 60)),
                          QStringLiteral("P%1").arg(i + 1), 30,
                          i ? style::p2Colour : style::p1Colour);
            }
        }
    }
    drawFootswitchRow(p, look, extended);
    return image;
}

QImage deepEditBackdrop(const PedalLook& look)
{
    QImage strip = makeStrip(deepEditWidth, deepEditFrameHeight, deepEditFrames);
    QPainter p(&strip);
    for (int frame = 0; frame < deepEditFrames; ++frame) {
        beginFrame(p, frame, deepEditFrameHeight);
        drawRecess(p, QRectF(0, 0, deepEditWidth, deepEditFrameHeight));
        const bool common = frame == deepEditFrames - 1;
        // Undoes frame = (type + offset) mod 12. With offset 3, frame 0 shows type 9 and frame 3
        // shows type 0. The last frame has no type and gets -1, which must not reach effectTypes.
        const int type = common ? -1 : (frame - look.overlayOffset + 12) % 12;
        if (type != look.steppedType) {
            p.setPen(QPen(QColor(255, 255, 255, 28), 2));
            // Five lines at x 370 to 1570 cut the span from 70 to 1870 into six columns of 300.
            // They stop at y 380, above the title row.
            for (int k = 1; k < 6; ++k) {
                p.drawLine(QPointF(70 + 300 * k, 24), QPointF(70 + 300 * k, 380));
            }
        }
        for (int i = 0; i < look.lampCount; ++i) {
            // Converts panel coordinates to frame coordinates: lamp 0 comes to x 290 - 100 + 30 =
            // 220 and y 1446 - 1048 + 30 = 428. The title and caption boxes below are placed to
            // fit between the three bezels.
            drawBezel(p,
                      QPointF(lampX[i] - deepEditBay.left() + lampSize / 2.0,
                              extendedLampY - deepEditBay.top() + lampSize / 2.0),
                      40, 30);
        }
        const QString title = common ? QStringLiteral("COMMON") : look.effectTypes[type].toUpper();
        const QString caption = common ? QStringLiteral("SHARED BY EVERY TYPE")
                                       : QStringLiteral("EFFECT TYPE %1").arg(type + 1);
        drawLabel(p, QRectF(330, 404, 520, 54), title, 44, look.accent,
                  Qt::AlignLeft | Qt::AlignVCenter);
        // The caption stands on the bay's near-black: light and bold, so it
        // still reads when the scene is zoomed out.
        drawLabel(p, QRectF(1100, 404, 560, 54), caption, 26, style::panelText,
                  Qt::AlignLeft | Qt::AlignVCenter, true);
    }
    return strip;
}

QImage footswitchLamps()
{
    const QColor groups[3] = {QColor(255, 40, 30), QColor(40, 240, 70), QColor(255, 170, 20)};
    QImage strip = makeStrip(lampSize, lampSize, 3 * lampLevels);
    QPainter p(&strip);
    const QPointF c(lampSize / 2.0, lampSize / 2.0);
    for (int g = 0; g < 3; ++g) {
        for (int level = 0; level < lampLevels; ++level) {
            // Each colour takes a run of 24 frames from dark to full: g 1 at level 23 is frame 47.
            beginFrame(p, g * lampLevels + level, lampSize);
            // The cast forces a real division; with integers, each level below the last would come
            // out as 0. Level 0 gives 0.0 and level 23 gives 1.0.
            drawLamp(p, c, lampSize * 0.42, groups[g], double(level) / (lampLevels - 1));
        }
    }
    return strip;
}

} // namespace panelart

// The panel names come from the look because they differ between pedals. The lamp strip does not
// depend on the look, but is saved under each pedal's own path.
void writePedalImages(ArtWriter& w, const PedalLook& look)
{
    w.save(look.imagePath(look.normalPanel), panelart::panelBackdrop(look, false));
    w.save(look.imagePath(look.extendedPanel), panelart::panelBackdrop(look, true));
    w.save(look.imagePath(look.deepEditPanel), panelart::deepEditBackdrop(look));
    w.save(look.imagePath(QStringLiteral("FootswitchLED")), panelart::footswitchLamps());
    if (look.tremoloMarkers) {
        writeMarkerLabelsTrem(w, look.imagePath(QStringLiteral("P1P2LabelsTrem")),
                              look.imagePath(QStringLiteral("P1P2LabelsTremWS")));
    }
}
