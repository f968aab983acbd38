#pragma once

#include <QColor>
#include <QGraphicsScene>
#include <QImage>
#include <QPixmap>

// Film strips whose frame i is filled with a colour that encodes i (red the
// low byte, green the high byte, blue 77), so a rendered scene shows which
// frame an item displays.
QPixmap indexStrip(int width, int frameHeight, int frames);
// The frame index shown at a scene point, or -1 where no fixture frame shows.
int shownFrame(QGraphicsScene& scene, const QPointF& scenePos);
// Renders the scene's items rectangle into an image of the same size.
QImage renderScene(QGraphicsScene& scene, const QRectF& rect);
