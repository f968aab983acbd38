/*
 * Paints the program's fixed pictures and hands each one to the ArtWriter under its resource path.
 * Small functions each return one finished image on a transparent ground, apart from the splash,
 * which paints its own background. The pedal pictures come from one routine that scales a stomp
 * box into a rectangle, so thumbnails, large views and the splash share the same drawing.
 * writeBuiltinImages runs through the whole set, with three pictures for each PedalLook and the
 * rest fixed. It ignores the results of save, so one failed file does not stop the others; the
 * writer keeps the count.
 */
#include "tools/artwork/BuiltinImages.h"

#include "tools/artwork/ArtPainting.h"
#include "tools/artwork/ArtWriter.h"
#include "tools/artwork/ControlStyle.h"
#include "tools/artwork/PedalLooks.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

using namespace art;

namespace {

// A new QImage holds undefined pixels, so it is cleared here before the icons are painted with
// soft edges.
QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// What tells one pedal picture from another. When greyed is set, the enclosure colour is not used,
// so callers can pass an empty QColor; the name is still lettered on the case.
struct PictureLook
{
    QColor enclosure;
    QString name;
    bool greyed = false;
};

// A stomp box seen from the front, scaled into the rectangle: three knobs,
// the display window, a lamp and a footswitch, the name on the lower half.
void drawPedalPicture(QPainter& p, const QRectF& area, const PictureLook& look)
{
    // The box keeps a width to height ratio of 0.72 and is centred in the area. A 100 x 100
    // picture leaves an area of 92 x 94, so the width is min(92, 67.68) = 67.68 and the height 94.
    // Everything below is a fraction of w or h, so the same layout serves any size.
    const double w = std::min(area.width(), area.height() * 0.72);
    const double h = w / 0.72;
    const QRectF body(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
    const QColor colour = look.greyed ? QColor(120, 122, 126) : look.enclosure;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    // The shadow goes down before the body, which covers all but its lower right edge.
    p.drawRoundedRect(body.translated(w * 0.03, w * 0.04), w * 0.1, w * 0.1);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, colour.lighter(130));
    g.setColorAt(1, colour.darker(150));
    // The floor of 1 keeps the outline from getting too thin on small pictures, where 1.5% of the
    // width is less than a pixel.
    p.setPen(QPen(QColor(0, 0, 0, 200), std::max(1.0, w * 0.015)));
    p.setBrush(g);
    p.drawRoundedRect(body, w * 0.1, w * 0.1);
    const double kr = w * 0.11;
    for (int i = 0; i < 3; ++i) {
        // The centres fall at 22%, 50% and 78% of the width, and the pointers stand at -100, -10
        // and 80 degrees, so the three knobs look set to different values.
        const QPointF c(body.left() + w * (0.22 + 0.28 * i), body.top() + h * 0.16);
        drawKnob(p, c, kr, -100 + 90 * i, style::blackKnob);
    }
    const QRectF window(body.left() + w * 0.14, body.top() + h * 0.29, w * 0.72, h * 0.1);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1));
    p.setBrush(QColor(14, 8, 6));
    p.drawRoundedRect(window, w * 0.02, w * 0.02);
    // The window shows at most six characters of the name in capitals, and dashes when greyed, so
    // a greyed pedal looks switched off together with its dark lamp.
    drawLabel(p, window, look.greyed ? QStringLiteral("------") : look.name.left(6).toUpper(),
              int(window.height() * 0.7), look.greyed ? QColor(110, 60, 50) : style::displayLit);
    // The floor of 6 keeps the font size usable when the box is narrow: a width of 67.68 gives 10
    // pixels, while a width of 20 would give only 3.
    drawLabel(p, QRectF(body.left(), body.top() + h * 0.43, w, h * 0.14), look.name.toUpper(),
              std::max(6, int(w * 0.15)), style::panelText);
    drawLamp(p, QPointF(body.center().x(), body.top() + h * 0.64), w * 0.07, QColor(255, 40, 30),
             look.greyed ? 0.0 : 1.0);
    drawFootswitch(p, QPointF(body.center().x(), body.top() + h * 0.82), w * 0.15);
    p.restore();
}

QImage pedalPicture(int w, int h, const PictureLook& look)
{
    QImage image = blank(w, h);
    QPainter p(&image);
    // Margins of 4% at the sides and 3% at top and bottom leave room for the shadow and the
    // outline, which reach beyond the body.
    drawPedalPicture(p, QRectF(0, 0, w, h).adjusted(w * 0.04, h * 0.03, -w * 0.04, -h * 0.03),
                     look);
    return image;
}

// A badge in the lower right corner of a picture: a cable plug crossed out.
void drawOfflineBadge(QPainter& p, const QRectF& r)
{
    // All strokes scale with the width of the rectangle. The red stroke is drawn last so that it
    // crosses over the grey bar.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0, 0, 0, 180), r.width() * 0.06));
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(r);
    p.setPen(QPen(QColor(60, 60, 60), r.width() * 0.1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + r.width() * 0.3, r.center().y()),
               QPointF(r.right() - r.width() * 0.3, r.center().y()));
    p.setPen(QPen(QColor(200, 30, 30), r.width() * 0.1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft() + QPointF(r.width() * 0.2, r.height() * 0.2),
               r.bottomRight() - QPointF(r.width() * 0.2, r.height() * 0.2));
    p.restore();
}

QImage checkMark(int size, const QColor& ring, const QColor& tick, bool round)
{
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    // The ring colour is used only here, so a caller that passes round = false can leave it empty
    // and gets the bare tick on a transparent ground.
    if (round) {
        QRadialGradient g(r.center() - QPointF(size * 0.15, size * 0.15), size * 0.7);
        g.setColorAt(0, ring.lighter(140));
        g.setColorAt(1, ring.darker(130));
        p.setPen(QPen(ring.darker(170), size * 0.03));
        p.setBrush(g);
        p.drawEllipse(r);
    }
    QPainterPath path;
    // The three points are fractions of the size, so the tick keeps its shape at 32 and at 100
    // pixels. Round joins keep the corner at the bottom from ending in a spike.
    path.moveTo(size * 0.27, size * 0.52);
    path.lineTo(size * 0.44, size * 0.69);
    path.lineTo(size * 0.75, size * 0.33);
    p.setPen(QPen(tick, size * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    return image;
}

QImage warningTriangle(int size)
{
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF tri;
    tri << QPointF(size * 0.5, size * 0.08) << QPointF(size * 0.95, size * 0.88)
        << QPointF(size * 0.05, size * 0.88);
    p.setPen(QPen(QColor(120, 80, 0), size * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 196, 40));
    p.drawPolygon(tri);
    p.setPen(QPen(QColor(30, 30, 30), size * 0.1, Qt::SolidLine, Qt::RoundCap));
    // The stem and the dot below form the exclamation mark. At size 100 the stem ends at 60 and
    // its round cap reaches 65, while the dot starts at 69.5, which leaves a small gap between
    // them.
    p.drawLine(QPointF(size * 0.5, size * 0.34), QPointF(size * 0.5, size * 0.6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(size * 0.5, size * 0.75), size * 0.055, size * 0.055);
    return image;
}

QImage wordmark(int w, int h)
{
    QImage image = blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(2, 2, w - 4, h - 4);
    p.setPen(QPen(QColor(20, 20, 24), 3));
    p.setBrush(QColor(30, 32, 36));
    p.drawRoundedRect(r, h * 0.2, h * 0.2);
    // No tick is marked as lit, so all seven take the plain colour argument, which here is the lit
    // colour. At height 90 the dial is centred at x = 49.5 and reaches 32.4 pixels out, clear of
    // the lettering that starts at 94.5.
    drawTicks(p, QPointF(h * 0.55, h * 0.5), h * 0.2, h * 0.36, 7, -120, 120, style::tickLit,
              h * 0.05);
    drawLabel(p, QRectF(h * 1.05, 0, w - h * 1.1, h), QStringLiteral("VELMARI"), int(h * 0.5),
              style::panelText, Qt::AlignLeft | Qt::AlignVCenter);
    return image;
}

QImage programIcon(int size)
{
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(size * 0.04, size * 0.04, size * 0.92, size * 0.92);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x2a, 0x2d, 0x34));
    g.setColorAt(1, QColor(0x12, 0x13, 0x16));
    p.setPen(QPen(QColor(0, 0, 0), size * 0.02));
    p.setBrush(g);
    p.drawRoundedRect(r, size * 0.2, size * 0.2);
    const QPointF c(size * 0.5, size * 0.52);
    // Eleven ticks from -150 to 150 stand 30 degrees apart, so the knob's angle of 60 points
    // straight at the eighth tick. Ticks, shadow, knob and letter are painted in that order
    // because each may cover the one before.
    drawTicks(p, c, size * 0.34, size * 0.41, 11, -150, 150, style::tickLit, size * 0.025);
    drawShadow(p, c, size * 0.27, QPointF(size * 0.02, size * 0.03), 150);
    drawKnob(p, c, size * 0.27, 60, style::encoderKnob);
    drawLabel(p, QRectF(c.x() - size * 0.2, c.y() - size * 0.2, size * 0.4, size * 0.4),
              QStringLiteral("K"), int(size * 0.26), style::panelText);
    return image;
}

QImage splash(const std::vector<PedalLook>& looks)
{
    const int w = 960;
    const int h = 540;
    // There is no transparent fill here because the gradient covers every pixel before anything
    // else is drawn.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0x2a, 0x2d, 0x34));
    g.setColorAt(1, QColor(0x0e, 0x0f, 0x12));
    p.fillRect(image.rect(), g);
    // The splash writes its messages from (83, 112) down to the pedals, so the
    // title stays above that band and the tag line goes below the pedals.
    drawLabel(p, QRectF(0, 4, w, 100), QStringLiteral("Kavri"), 80, style::panelText);
    drawLabel(p, QRectF(0, 496, w, 40), QStringLiteral("Editor and librarian for Velmari pedals"),
              24, QColor(200, 200, 200), Qt::AlignCenter, false);
    // Dividing by one more than the number of looks leaves half a slot free at each side and
    // cannot divide by zero. Five looks give slots of 160: the first area runs from 96 to 224 and
    // the last ends at 864, so both margins are 96. An empty list draws no pedals.
    const double slot = w / double(looks.size() + 1);
    for (size_t i = 0; i < looks.size(); ++i) {
        // The areas end at y = 490, just above the tag line's box at 496. A narrow slot shrinks
        // the pedal in both directions, since its ratio is fixed.
        const QRectF area(slot * (i + 0.5) + slot * 0.1, 200, slot * 0.8, 290);
        drawPedalPicture(p, area, {looks[i].enclosure, looks[i].productName});
    }
    return image;
}

QImage magnifier(int size)
{
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(size * 0.42, size * 0.42);
    p.setPen(QPen(QColor(20, 20, 20), size * 0.16, Qt::SolidLine, Qt::RoundCap));
    // The handle comes first so that the lens and its rings cover its inner end.
    p.drawLine(c + QPointF(size * 0.2, size * 0.2), QPointF(size * 0.9, size * 0.9));
    p.setPen(QPen(QColor(255, 255, 255), size * 0.1));
    p.setBrush(QColor(180, 220, 255, 90));
    p.drawEllipse(c, size * 0.28, size * 0.28);
    // The dark ring lies just outside the white one and overlaps its edge, so the lens stands out
    // on both light and dark grounds.
    p.setPen(QPen(QColor(20, 20, 20), size * 0.05));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, size * 0.34, size * 0.34);
    p.setPen(QPen(QColor(20, 20, 20), size * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c - QPointF(size * 0.14, 0), c + QPointF(size * 0.14, 0));
    p.drawLine(c - QPointF(0, size * 0.14), c + QPointF(0, size * 0.14));
    return image;
}

QImage syncIcon(int size)
{
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(size * 0.18, size * 0.18, size * 0.64, size * 0.64);
    p.setPen(QPen(QColor(40, 140, 220), size * 0.1, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, unlike
    // polar. The arcs run from 30 to 180 and from 210 to 360 degrees, which leaves two gaps of 30
    // degrees.
    p.drawArc(r, 30 * 16, 150 * 16);
    p.drawArc(r, 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 140, 220));
    const QPointF a = polar(r.center(), r.width() / 2, 60 + 90 - 150);
    const QPointF b = polar(r.center(), r.width() / 2, 240 + 90 - 150);
    for (const QPointF& tip : {a, b}) {
        p.drawEllipse(tip, size * 0.1, size * 0.1);
    }
    return image;
}

QImage closeIcon(int size)
{
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The cross is white on transparent, so it shows only on a darker ground.
    p.setPen(QPen(Qt::white, size * 0.1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(size * 0.27, size * 0.27), QPointF(size * 0.73, size * 0.73));
    p.drawLine(QPointF(size * 0.73, size * 0.27), QPointF(size * 0.27, size * 0.73));
    return image;
}

// Toolbar icons, 80 x 36: an arrow (into the pedal for write, out of it for
// read) or a disk for save, and the word; one picture per icon mode.
QImage toolbarIcon(const QString& name, int mode)
{
    const int w = 80;
    const int h = 36;
    QImage image = blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor modeColours[4] = {QColor(230, 230, 230), QColor(120, 120, 120),
                                   QColor(255, 196, 64), QColor(120, 200, 255)};
    // mode indexes the array directly, so it must be 0 to 3; nothing here checks it.
    const QColor c = modeColours[mode];
    p.setPen(QPen(c, 2));
    p.setBrush(mode == 2 ? QColor(255, 196, 64, 40) : QColor(255, 255, 255, 14));
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 6, 6);
    const QRectF glyph(6, 6, 24, 24);
    if (name == QLatin1String("save")) {
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(glyph, 3, 3);
        p.fillRect(QRectF(glyph.left() + 6, glyph.top() + 2, 12, 7), c);
        p.drawRect(QRectF(glyph.left() + 5, glyph.top() + 13, 14, 9));
    } else {
        // Any name other than "save" or "write" is drawn as the read arrow, though its own text
        // still appears as the label.
        const bool write = name == QLatin1String("write");
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(glyph.center().x(), glyph.top() + 2),
                   QPointF(glyph.center().x(), glyph.bottom() - 6));
        // The shaft is the same for both directions and only the head moves. For write the tip is
        // at y = 24 and its arms rise to 17; for read the tip is at 8 and its arms drop to 15. The
        // line at y = 30 stands for the pedal.
        const double tipY = write ? glyph.bottom() - 6 : glyph.top() + 2;
        const double dir = write ? -1 : 1;
        p.drawLine(QPointF(glyph.center().x(), tipY),
                   QPointF(glyph.center().x() - 6, tipY + dir * 7));
        p.drawLine(QPointF(glyph.center().x(), tipY),
                   QPointF(glyph.center().x() + 6, tipY + dir * 7));
        p.drawLine(QPointF(glyph.left() + 2, glyph.bottom()),
                   QPointF(glyph.right() - 2, glyph.bottom()));
    }
    // The text box starts at x = 32, just right of the glyph, which ends at 30.
    drawLabel(p, QRectF(32, 0, w - 34, h), name.toUpper(), 12, c, Qt::AlignCenter);
    return image;
}

QString lower(const QString& s)
{
    return s.toLower();
}

} // namespace

// Resource names are fixed strings or built from the lower-case product name, so two looks whose
// names differ only in case would write to the same files.
void writeBuiltinImages(ArtWriter& w, const std::vector<PedalLook>& looks)
{
    w.save(QStringLiteral(":/images/res/hxpm_256x256x32.png"), programIcon(256));
    w.save(QStringLiteral(":/images/res/kavri_splash.png"), splash(looks));
    for (const PedalLook& look : looks) {
        const PictureLook picture{look.enclosure, look.productName};
        const QString name = lower(look.productName);
        w.save(QStringLiteral(":/images/res/%1_100.png").arg(name),
               pedalPicture(100, 100, picture));
        w.save(QStringLiteral(":/res/%1_large.png").arg(name), pedalPicture(240, 320, picture));
        // The offline picture starts as a normal one and gets the badge on top. The inner block
        // ends the painter before the image is saved. The badge spans 80 to 124, inside the 128
        // pixel picture.
        QImage offline = pedalPicture(128, 128, picture);
        {
            QPainter p(&offline);
            drawOfflineBadge(p, QRectF(80, 80, 44, 44));
        }
        w.save(QStringLiteral(":/images/res/%1_offline.png").arg(name), offline);
    }
    // The third value sets greyed, so the empty colour is never used for painting.
    w.save(QStringLiteral(":/images/res/bootcode_100.png"),
           pedalPicture(100, 100, {QColor(), QStringLiteral("Boot"), true}));
    w.save(QStringLiteral(":/images/res/test_device_100.png"),
           pedalPicture(100, 100, {QColor(90, 120, 90), QStringLiteral("Test")}));
    // The product table names this picture without its extension.
    w.addAlias(QStringLiteral(":/images/res/test_device_100"),
               QStringLiteral(":/images/res/test_device_100.png"));
    // The question mark is painted over a finished greyed pedal, again with the painter closed
    // before the save.
    QImage detect = pedalPicture(100, 100, {QColor(), QStringLiteral("Detect"), true});
    {
        QPainter p(&detect);
        drawLabel(p, QRectF(0, 0, 100, 100), QStringLiteral("?"), 64, style::tickLit);
    }
    w.save(QStringLiteral(":/images/res/detect_device_100.png"), detect);
    w.save(QStringLiteral(":/images/res/ok.png"),
           checkMark(32, QColor(), QColor(40, 170, 60), false));
    w.save(QStringLiteral(":/images/res/round_check.png"),
           checkMark(100, QColor(90, 130, 190), Qt::white, true));
    w.save(QStringLiteral(":/images/res/round_check_green.png"),
           checkMark(100, QColor(50, 170, 70), Qt::white, true));
    w.save(QStringLiteral(":/images/res/tri_bang.png"), warningTriangle(100));
    w.save(QStringLiteral(":/images/res/velmari_logo.png"), wordmark(360, 90));
    w.save(QStringLiteral(":/images/magnifier.png"), magnifier(32));
    w.save(QStringLiteral(":/res/gui/dev_sync_normal.png"), syncIcon(32));
    w.save(QStringLiteral(":/res/material/ic_close_white_24dp_2x.png"), closeIcon(48));
    for (const char* icon : {"save", "write", "read"}) {
        // Three names times four modes give twelve files, from save_0.png to read_3.png. The names
        // must match the strings toolbarIcon compares with, and the mode limit must match its
        // colour table.
        for (int mode = 0; mode < 4; ++mode) {
            w.save(QStringLiteral(":/res/%1_%2.png").arg(QLatin1String(icon)).arg(mode),
                   toolbarIcon(QLatin1String(icon), mode));
        }
    }
}
