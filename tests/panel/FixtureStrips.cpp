/*
 * Paints frame numbers into strips as colours, renders a scene to an image, and turns a rendered
 * pixel back into its frame number.
 */
#include "tests/panel/FixtureStrips.h"

#include <QPainter>

QPixmap indexStrip(int width, int frameHeight, int frames)
{
    QImage image(width, frameHeight * frames, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    for (int i = 0; i < frames; ++i) {
        // Frame 300 gets red 44 and green 1, which shownFrame reads as 44 + 256.
        p.fillRect(0, i * frameHeight, width, frameHeight, QColor(i & 0xFF, (i >> 8) & 0xFF, 77));
    }
    p.end();
    return QPixmap::fromImage(image);
}

QImage renderScene(QGraphicsScene& scene, const QRectF& rect)
{
    QImage image(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; clearing them lets shownFrame see an empty spot as
    // alpha 0.
    image.fill(Qt::transparent);
    QPainter p(&image);
    scene.render(&p, QRectF(QPointF(0, 0), rect.size()), rect);
    return image;
}

int shownFrame(QGraphicsScene& scene, const QPointF& scenePos)
{
    const QImage image = renderScene(scene, QRectF(scenePos, QSizeF(1, 1)));
    const QRgb pixel = image.pixel(0, 0);
    if (qAlpha(pixel) != 255 || qBlue(pixel) != 77) {
        return -1;
    }
    return qRed(pixel) | (qGreen(pixel) << 8);
}
