#include "panel/HxEncoderItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QTimer>

namespace {
constexpr int pushTimeMs = 120;
}

HxEncoderItem::HxEncoderItem(QGraphicsScene* scene)
    : HxStripItem(scene, nullptr, QStringLiteral("noname"))
{
    setWrap(true);
    setTaper(false);
}

int HxEncoderItem::countFrames(int pixmapHeight, int frameHeight)
{
    const int n = HxStripItem::countFrames(pixmapHeight, frameHeight);
    if (n == 0) {
        pushedOffset_ = 0;
        return 0;
    }
    // Only the knob's face takes the mouse.
    const int faceHeight = (pixmapHeight + n - 1) / n;
    shape_ = QPainterPath();
    shape_.addEllipse(QRectF(0, 0, frameHeight, faceHeight).adjusted(82, 82, -115, -115));
    if (pushButton_) {
        pushedOffset_ = n / 2;
        return n / 2;
    }
    pushedOffset_ = 0;
    return n;
}

void HxEncoderItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (released_) {
        released_ = false;
        offset_ = pushedOffset_;
        update();
    }
    QTimer::singleShot(pushTimeMs, this, &HxEncoderItem::buttonUp);
    event->accept();
}

void HxEncoderItem::buttonUp()
{
    setButtonState(true, false);
}

void HxEncoderItem::setButtonState(bool up, bool silent)
{
    if (up == released_) {
        return;
    }
    released_ = up;
    offset_ = up ? 0 : pushedOffset_;
    update();
    if (!silent) {
        emit buttonStateChanged(up ? 1.0 : 0.0, data(2).toString() + QLatin1String(".btn"), this,
                                true);
    }
}
