/*
 * Paints the images of the panel controls and saves them through the ArtWriter. Most are film
 * strips: a function makes one tall image, calls beginFrame for each state and draws the control
 * as it looks in that state, so the frame index carries the value, the step or the pressed state.
 * Each frame must start with beginFrame, which also clears the shift of the one before. The two
 * functions at the end pair the resource paths with sizes and frame counts; the background tile is
 * the only single picture painted here.
 */
#include "tools/artwork/ControlStrips.h"

#include "tools/artwork/ArtPainting.h"
#include "tools/artwork/ArtWriter.h"
#include "tools/artwork/ControlStyle.h"
#include "tools/artwork/GlyphSheet.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

using namespace art;

namespace {

// Puts the name into the shared naming scheme: "Tabs" becomes ":/ui/res/shared/DefaultsTabs.png".
QString sharedPath(const char* name)
{
    return QStringLiteral(":/ui/res/shared/Defaults%1.png").arg(QLatin1String(name));
}

// Continuous knobs sweep 300 degrees; the pointer angle follows the frame
// index linearly, as the expression ring around a knob does.
QImage continuousKnob(int size, int frames, double radius)
{
    // frames must be at least 2, because the angle below divides by frames - 1.
    QImage strip = makeStrip(size, size, frames);
    QPainter p(&strip);
    const QPointF c(size / 2.0, size / 2.0);
    for (int i = 0; i < frames; ++i) {
        beginFrame(p, i, size);
        drawShadow(p, c, radius, QPointF(radius * 0.08, radius * 0.12), 110);
        // The first frame points to -150 and the last to 150. With 122 frames each step is 300 /
        // 121, about 2.48 degrees. The literal 300.0 keeps the division from being done in
        // integers.
        drawKnob(p, c, radius, -150 + 300.0 * i / (frames - 1), style::blackKnob);
    }
    return strip;
}

// Switch knobs: a short sweep for few steps, with a tick per step and the
// current step's tick lit.
QImage steppedKnob(int size, int steps, double radius)
{
    QImage strip = makeStrip(size, size, steps);
    QPainter p(&strip);
    const QPointF c(size / 2.0, size / 2.0);
    // Steps are 40 degrees apart until the sweep reaches 300: 2 steps run from -20 to 20 and 8
    // steps cover 280 degrees, but 12 steps are squeezed to about 27 degrees each.
    const double sweep = std::min(300.0, 40.0 * (steps - 1));
    for (int i = 0; i < steps; ++i) {
        beginFrame(p, i, size);
        // The knob is drawn at 0.9 of the radius to leave a ring for the ticks. With radius 80 the
        // knob ends at 72 and the ticks run from 83.2 to 91.2, inside the half frame of 100.
        drawTicks(p, c, radius * 1.04, radius * 1.14, steps, -sweep / 2, sweep / 2,
                  QColor(220, 220, 220, 150), std::max(2.0, radius * 0.05), i, style::tickLit);
        drawShadow(p, c, radius * 0.9, QPointF(radius * 0.08, radius * 0.12), 110);
        // This is the same spacing drawTicks uses, so the pointer always aims at the lit tick. The
        // max avoids a division by zero for a single step.
        drawKnob(p, c, radius * 0.9, -sweep / 2 + sweep * i / std::max(1, steps - 1),
                 style::switchKnob);
    }
    return strip;
}

// The effect-type encoder: twelve detents released, then the same twelve
// pushed in (smaller shadow, darker cap). The face sits towards the upper
// left of the frame, the shadow falls into the rest.
QImage typeEncoder()
{
    const int size = 400;
    const int positions = 12;
    QImage strip = makeStrip(size, size, positions * 2);
    QPainter p(&strip);
    const QPointF c(183.5, 183.5);
    for (int pushed = 0; pushed < 2; ++pushed) {
        for (int i = 0; i < positions; ++i) {
            // Released positions fill frames 0 to 11 and pushed ones 12 to 23. Position 3 pushed
            // in is frame 15, with the pointer at 90 degrees.
            beginFrame(p, pushed * positions + i, size);
            const double r = pushed ? 124 : 130;
            drawShadow(p, c, r, pushed ? QPointF(10, 12) : QPointF(30, 38), pushed ? 150 : 120);
            // A copy is taken so that darkening the pushed look leaves the shared style as it is.
            KnobLook look = style::encoderKnob;
            if (pushed) {
                look.cap = look.cap.darker(130);
                look.skirt = look.skirt.darker(130);
            }
            drawKnob(p, c, r, i * 30.0, look);
        }
    }
    return strip;
}

// The value push-knob: face in the frame's upper left (the hit ellipse is
// the frame shrunk by 10 there and by 100 at the lower right).
QImage valuePushKnob()
{
    const int size = 280;
    QImage strip = makeStrip(size, size, 2);
    QPainter p(&strip);
    // The released face has radius 85 around (95, 95), so it spans 10 to 180 and fills the hit
    // ellipse exactly. Its shadow reaches y = 227.3, still inside the frame of 280.
    const QPointF c(95, 95);
    for (int pressed = 0; pressed < 2; ++pressed) {
        beginFrame(p, pressed, size);
        const double r = pressed ? 80 : 85;
        drawShadow(p, c, r, pressed ? QPointF(8, 10) : QPointF(26, 32), 130);
        drawBezel(p, c, r, r * 0.78);
        QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.2);
        const QColor face = pressed ? QColor(60, 62, 68) : QColor(92, 95, 104);
        g.setColorAt(0, face.lighter(160));
        g.setColorAt(1, face.darker(170));
        p.setPen(QPen(QColor(0, 0, 0, 150), 2));
        p.setBrush(g);
        // The face has the bezel's inner radius, so it fills the hole that drawBezel leaves open.
        p.drawEllipse(c, r * 0.78, r * 0.78);
        drawLabel(p, QRectF(c.x() - r, c.y() - 20, 2 * r, 40), QStringLiteral("PUSH"), 24,
                  QColor(235, 235, 235, pressed ? 160 : 230));
    }
    return strip;
}

// A toggle switch seen from above: the lever points up (frame 0) or down.
QImage toggleSwitch(int width, int frameHeight, int positions)
{
    QImage strip = makeStrip(width, frameHeight, positions);
    QPainter p(&strip);
    const QPointF c(width / 2.0, frameHeight / 2.0);
    for (int i = 0; i < positions; ++i) {
        beginFrame(p, i, frameHeight);
        drawBezel(p, c, width * 0.48, width * 0.3);
        // t runs from 0 to 1 over the positions and moves the tip from 12% to 88% of the height.
        // With three positions at height 136 the tips are at about 16, 68 and 120, so the middle
        // frame has the lever upright over the centre.
        const double t = positions > 1 ? double(i) / (positions - 1) : 0.0;
        const QPointF tip(c.x(), frameHeight * (0.12 + 0.76 * t));
        QPen lever(QColor(200, 202, 208), width * 0.26, Qt::SolidLine, Qt::RoundCap);
        p.setPen(QPen(QColor(0, 0, 0, 110), width * 0.3, Qt::SolidLine, Qt::RoundCap));
        // The shadow is wider than the lever, shifted down and right, and drawn first so that the
        // lever covers most of it.
        p.drawLine(c + QPointF(3, 4), tip + QPointF(3, 4));
        p.setPen(lever);
        p.drawLine(c, tip);
        QRadialGradient ball(tip - QPointF(width * 0.08, width * 0.08), width * 0.3);
        ball.setColorAt(0, Qt::white);
        ball.setColorAt(1, QColor(120, 122, 130));
        p.setPen(QPen(QColor(30, 30, 30, 170), 1));
        p.setBrush(ball);
        p.drawEllipse(tip, width * 0.22, width * 0.22);
    }
    return strip;
}

// A rectangular push button with a lamp stripe: frame 0 off, frame 1 on.
QImage lampButton(int width, int frameHeight, const QString& text, const QColor& lamp)
{
    QImage strip = makeStrip(width, frameHeight, 2);
    QPainter p(&strip);
    for (int on = 0; on < 2; ++on) {
        beginFrame(p, on, frameHeight);
        // The body stops 8 pixels short of the right and bottom edges. Its shadow, shifted by 5
        // and 6, then ends 3 and 2 pixels inside the frame and does not spill into the next one.
        const QRectF body(6, 6, width - 14, frameHeight - 14);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawRoundedRect(body.translated(5, 6), 14, 14);
        QLinearGradient g(body.topLeft(), body.bottomLeft());
        g.setColorAt(0, on ? QColor(70, 72, 78) : QColor(96, 99, 108));
        g.setColorAt(1, on ? QColor(36, 37, 41) : QColor(48, 50, 56));
        p.setPen(QPen(QColor(10, 10, 10, 200), 2));
        p.setBrush(g);
        p.drawRoundedRect(body, 14, 14);
        const QRectF stripe(body.left() + 14, body.top() + 12, body.width() - 28,
                            std::max(6.0, body.height() * 0.14));
        p.setPen(Qt::NoPen);
        // The unlit stripe keeps a dark trace of the lamp's colour, so the button can still be
        // told apart when it is off.
        p.setBrush(on ? lamp : mix(lamp.darker(400), QColor(20, 20, 20), 0.5));
        p.drawRoundedRect(stripe, 4, 4);
        // The text size follows the tighter of height and width. A 120 x 120 button has a body of
        // 106, so 16.96 from the width wins over 31.8 and gives 16 pixels; 280 x 144 gives 39 from
        // its height.
        drawLabel(p, body.adjusted(6, stripe.height() + 8, -6, -4), text,
                  std::max(12, int(std::min(body.height() * 0.3, body.width() * 0.16))),
                  QColor(240, 240, 240, on ? 255 : 200));
    }
    return strip;
}

// Tabs over the deep-edit bay: frame 0 shows the effect tab chosen, frame 1
// the common tab (the switch takes the clicked half).
QImage tabs()
{
    const int width = 600;
    const int height = 60;
    QImage strip = makeStrip(width, height, 2);
    QPainter p(&strip);
    const QString names[2] = {QStringLiteral("EFFECT"), QStringLiteral("COMMON")};
    for (int frame = 0; frame < 2; ++frame) {
        beginFrame(p, frame, height);
        for (int half = 0; half < 2; ++half) {
            const QRectF tab(half * width / 2.0 + 4, 6, width / 2.0 - 8, height - 6);
            const bool chosen = half == frame;
            QPainterPath path;
            // The rounded shape is made 14 pixels taller than the tab, and the clip cuts that part
            // off, so the lower corners come out square. Without the clip, frame 0 would paint
            // into the top of frame 1.
            path.addRoundedRect(tab.adjusted(0, 0, 0, 14), 12, 12);
            p.save();
            p.setClipRect(QRectF(0, 0, width, height));
            p.setPen(QPen(QColor(0, 0, 0, 170), 2));
            p.setBrush(chosen ? QColor(30, 32, 36) : QColor(70, 72, 78, 200));
            p.drawPath(path);
            // Restoring removes the clip, which was set in the coordinates of this frame.
            p.restore();
            drawLabel(p, tab, names[half], 26,
                      chosen ? style::tickLit : QColor(200, 200, 200, 180));
        }
    }
    return strip;
}

// Parameter-marker labels: frame 0 empty, 1 P1, 2 P2, 3 shared by both.
// `ring` draws a ring around a knob at the given centre, else a badge.
QImage markerLabels(int width, int frameHeight, QPointF knobCentre, double ringRadius)
{
    QImage strip = makeStrip(width, frameHeight, 4);
    QPainter p(&strip);
    const QColor colours[4] = {QColor(), style::p1Colour, style::p2Colour,
                               mix(style::p1Colour, style::p2Colour, 0.5)};
    const QString texts[4] = {QString(), QStringLiteral("P1"), QStringLiteral("P2"),
                              QStringLiteral("P1+P2")};
    // Frame 0 is skipped and stays transparent, so its entries in both arrays are only
    // placeholders that keep the indexes equal to the frame numbers.
    for (int frame = 1; frame < 4; ++frame) {
        beginFrame(p, frame, frameHeight);
        QColor c = colours[frame];
        QRectF badge;
        // A ring radius of 0 selects the plain badge, and the knob centre is then ignored.
        if (ringRadius > 0) {
            QColor glow = c;
            glow.setAlpha(170);
            p.setPen(QPen(glow, 6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(knobCentre, ringRadius, ringRadius);
            // The badge hangs at the lower right of the ring and is wider in frame 3 for the
            // longer text. With centre (150, 104) and radius 80 it runs from (194, 152) to (290,
            // 182), inside a frame of 300 x 200.
            badge = QRectF(knobCentre.x() + ringRadius * 0.55, knobCentre.y() + ringRadius * 0.6,
                           frame == 3 ? 96 : 56, 30);
        } else {
            badge = QRectF(width / 2.0 - (frame == 3 ? 56 : 36), frameHeight / 2.0 - 20,
                           frame == 3 ? 112 : 72, 40);
        }
        p.setPen(QPen(QColor(0, 0, 0, 160), 2));
        p.setBrush(c);
        p.drawRoundedRect(badge, 8, 8);
        drawLabel(p, badge, texts[frame], int(badge.height() * 0.62), QColor(20, 20, 20),
                  Qt::AlignCenter);
    }
    return strip;
}

// A dark brushed-metal tile with a faint diamond pattern.
QImage backgroundTile()
{
    const int size = 256;
    // The tile is opaque, and the gradient covers all of it, so no clearing is needed.
    QImage tile(size, size, QImage::Format_RGB32);
    QPainter p(&tile);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0, QColor(38, 40, 44));
    g.setColorAt(1, QColor(30, 32, 35));
    p.fillRect(tile.rect(), g);
    quint32 seed = 12345;
    for (int y = 0; y < size; ++y) {
        // A simple generator with a fixed seed gives each row a faint white line of alpha 0 to 6.
        // It relies on unsigned wrap-around and yields the same grain on every run.
        seed = seed * 1103515245u + 12345u;
        p.setPen(QColor(255, 255, 255, int((seed >> 16) % 7)));
        p.drawLine(0, y, size, y);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0, 0, 0, 40), 2));
    // The spacing of 32 divides the tile size of 256, so the diagonals meet at the edges when
    // tiles are laid side by side. Starting at -256 covers the corners as well.
    for (int k = -size; k <= size; k += 32) {
        p.drawLine(k, 0, k + size, size);
        p.drawLine(k + size, 0, k, size);
    }
    return tile;
}

} // namespace

// Sizes and step counts in the file names are repeated in the arguments, so both have to be
// changed together. Results of save are not looked at here; the writer counts failures.
void writeSharedControlImages(ArtWriter& w)
{
    w.save(sharedPath("CharSetlarge94x112px"), glyphSheet(94, 112, style::displayLit));
    w.save(sharedPath("CharSetsmall36x42px"), glyphSheet(36, 42, style::displayLit));
    w.save(sharedPath("Knoblarge"), continuousKnob(200, 122, 84));
    w.save(sharedPath("Knobsmall"), continuousKnob(136, 128, 56));
    w.save(sharedPath("Knobswitchlarge12STEPS"), steppedKnob(200, 12, 80));
    for (int steps : {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 16}) {
        // The byte array has to outlive the call because sharedPath takes a plain pointer into it.
        const QByteArray name = "Knobswitchsmall" + QByteArray::number(steps) + "STEPS";
        w.save(sharedPath(name.constData()), steppedKnob(136, steps, 56));
    }
    w.save(sharedPath("KnobswitchTYPE"), typeEncoder());
    w.save(sharedPath("SwitchTYPE"), toggleSwitch(44, 136, 3));
    w.save(sharedPath("PushknobVALUE"), valuePushKnob());
    w.save(sharedPath("Switch2STEPS"), toggleSwitch(44, 136, 2));
    w.save(sharedPath("Tabs"), tabs());
    w.save(sharedPath("ButtonASSIGN"),
           lampButton(120, 120, QStringLiteral("ASSIGN"), style::p1Colour));
    w.save(sharedPath("ButtonSETHEEL"),
           lampButton(280, 144, QStringLiteral("SET HEEL"), QColor(0xdf, 0x87, 0x87)));
    w.save(sharedPath("ButtonSETTOE"),
           lampButton(280, 140, QStringLiteral("SET TOE"), QColor(0x87, 0xaf, 0xdf)));
    w.save(sharedPath("ButtonTAP"), lampButton(160, 160, QStringLiteral("TAP"), style::tickLit));
    // Placed at (170 + 300k, 1152) beneath a knob centred at (320 + 300k, 1256).
    w.save(sharedPath("P1P2Labels"), markerLabels(300, 200, QPointF(150, 104), 80));
    w.save(sharedPath("WindowbgTILE"), backgroundTile());
}

// Unlike the shared images, these two go to paths given by the caller. The first strip has only
// badges, centred in frames of 164 x 120; the second adds the ring.
void writeMarkerLabelsTrem(ArtWriter& w, const QString& tremPath, const QString& tremWsPath)
{
    // Beside or below the tremolo panel's small knobs, a badge of its own.
    w.save(tremPath, markerLabels(164, 120, QPointF(), 0));
    // Around the first and last knob (centre 120 px in, 120 px down).
    w.save(tremWsPath, markerLabels(240, 200, QPointF(120, 120), 80));
}
