/*
 * Records how one device window stands in the scene, puts it back later and streams the record.
 * capture() reads the live window; restoreTo() applies layout, stacking, scale and transform
 * first, because the shape and the target position are computed from the window as those leave it,
 * and only then starts the move. write() and read() must keep the same field order, since the
 * stream carries no field names.
 */
#include "panel/HxWindowSnapshot.h"

#include "midilib/HxLogCategories.h"
#include "panel/HxDevItem.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"

#include <QDataStream>
#include <QPointer>
#include <QPropertyAnimation>

namespace {

constexpr int restoreMs = 150;

} // namespace

bool HxWindowSnapshot::isValid() const
{
    return !qFuzzyIsNull(sceneRect.width()) && !qFuzzyIsNull(sceneRect.height());
}

// Assigns a default record, so the scales and zValue go back to 1 and not to 0.
void HxWindowSnapshot::clear()
{
    *this = HxWindowSnapshot();
}

bool HxWindowSnapshot::capture(HxMultiDevCtrl* manager, const HxMultiDev* device)
{
    if (!manager || !device) {
        return false;
    }
    // Null arguments have returned by now and leave the old record alone; a device without a
    // window ends up with a cleared one.
    clear();
    const HxDevItem* window = device->window();
    if (window) {
        key = HxMultiDevCtrl::devMapKey(device);
        expanded = device->isExpanded();
        sceneRect = window->sceneBoundingRect();
        scenePos = window->scenePos();
        scale = window->scale();
        zValue = window->zValue();
        transform = window->transform();
        manager->flashSceneRect(sceneRect);
    }
    return isValid();
}

bool HxWindowSnapshot::restoreTo(HxMultiDevCtrl* manager, HxMultiDev* device) const
{
    HxDevItem* window = device ? device->window() : nullptr;
    if (!manager || !window) {
        return false;
    }
    manager->flashSceneRect(sceneRect);
    // The call only toggles, so it is made just when the layout differs from the saved one.
    if (device->isExpanded() != expanded) {
        device->toggelExpandedGUI();
    }
    window->setZValue(zValue);
    window->setScale(scale);
    window->setTransform(transform);
    // The saved rect is the scene's; the shape wants it in the window's own
    // coordinates, as they will be where the window goes.
    const QPointF shift = scenePos - window->scenePos();
    const QTransform atTarget =
        window->sceneTransform() * QTransform::fromTranslate(shift.x(), shift.y());
    // Undoing the window's future scene transform gives local coordinates. For an unscaled window
    // now at x = 100 and saved at 300, the shift is 200, and a saved left edge of 300 becomes 0.
    window->setShapeRect(atTarget.inverted().mapRect(sceneRect));
    window->update();
    qCDebug(hxlib_dbg) << "Restore State Animation:";

    // scenePos is where the window's origin stands, which its scale and
    // transform set apart from its position.
    const QPointF origin =
        window->parentItem() ? window->parentItem()->mapFromScene(scenePos) : scenePos;
    // Moves the position by the distance the origin still has to go. With the position at 10, the
    // origin standing at 30 and wanted at 130, the target is 110.
    const QPointF target = window->pos() + origin - window->mapToParent(QPointF(0, 0));
    auto* move = new QPropertyAnimation(window, "pos", manager);
    move->setDuration(restoreMs);
    move->setEasingCurve(QEasingCurve::OutCurve);
    move->setStartValue(window->pos());
    move->setEndValue(target);
    // The window or the device may be deleted while the animation runs; the guards then read as
    // null and the end step is skipped.
    const QPointer<HxDevItem> guardedWindow(window);
    const QPointer<HxMultiDev> guardedDevice(device);
    QObject::connect(
        move, &QAbstractAnimation::finished, manager, [guardedWindow, guardedDevice, target] {
            if (!guardedWindow || !guardedDevice) {
                return;
            }
            guardedWindow->setPos(target);
            const QGraphicsItem* artwork = guardedDevice->isExpanded()
                                               ? guardedWindow->expandedStrip()
                                               : guardedWindow->compactStrip();
            // The saved rect served for the move; from here the shape follows the strip of the
            // layout now shown.
            if (artwork) {
                guardedWindow->setShapeRect(artwork->mapRectToParent(artwork->boundingRect()));
            }
        });
    move->start(QAbstractAnimation::DeleteWhenStopped);
    return true;
}

// Field by field in the stored order; a null key is stored as an empty one.
void HxWindowSnapshot::write(QDataStream& out) const
{
    // QDataStream writes a null string as length 0xFFFFFFFF and an empty one as 0, so the two
    // would differ in the stored bytes.
    out << (key.isNull() ? QStringLiteral("") : key) << sceneRect << expanded << scenePos
        << reservedRect1 << reservedRect2 << reservedPoint1 << scale << reservedScale1
        << reservedScale2 << zValue << transform << reservedRect3 << reservedRect4 << reservedPoint2
        << reservedPoint3 << reservedValue << reservedInt;
}

// Does not look at the stream's status; the caller has to check it before using the record.
void HxWindowSnapshot::read(QDataStream& in)
{
    in >> key >> sceneRect >> expanded >> scenePos >> reservedRect1 >> reservedRect2 >>
        reservedPoint1 >> scale >> reservedScale1 >> reservedScale2 >> zValue >> transform >>
        reservedRect3 >> reservedRect4 >> reservedPoint2 >> reservedPoint3 >> reservedValue >>
        reservedInt;
}
