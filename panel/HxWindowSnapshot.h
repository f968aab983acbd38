#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

class HxMultiDev;
class HxMultiDevCtrl;
class QDataStream;

// Where one pedal window stood in the scene, everything in scene
// coordinates, keyed by its device's key. The reserved fields keep their
// place in the stored form and are never set.
struct HxWindowSnapshot
{
    QString key;
    QRectF sceneRect; // the window's scene bounding rect
    bool expanded = false;
    QPointF scenePos;
    QRectF reservedRect1;
    QRectF reservedRect2;
    QPointF reservedPoint1;
    double scale = 1.0;
    double reservedScale1 = 1.0;
    double reservedScale2 = 1.0;
    double zValue = 1.0;
    QTransform transform;
    QRectF reservedRect3;
    QRectF reservedRect4;
    QPointF reservedPoint2;
    QPointF reservedPoint3;
    double reservedValue = 0;
    qint32 reservedInt = 0;

    // A record with a window behind it. A window may stand at x or y = 0, so
    // only its size counts.
    bool isValid() const;
    void clear();
    // Reads the device's window; false (and a cleared record) without one.
    bool capture(HxMultiDevCtrl* manager, const HxMultiDev* device);
    // Puts the window back: its layout, stacking, scale and transform at
    // once, its position by a short animation that ends exactly there.
    bool restoreTo(HxMultiDevCtrl* manager, HxMultiDev* device) const;

    void write(QDataStream& out) const;
    void read(QDataStream& in);
};
