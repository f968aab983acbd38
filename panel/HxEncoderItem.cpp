/*
 * Shows a push by jumping to the second half of the film strip. countFrames works out the jump, a
 * double-click applies it, and a timer calls buttonUp to undo it and emit the release.
 */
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
        m_pushedOffset = 0;
        return 0;
    }
    // Only the knob's face takes the mouse.
    const int faceHeight = (pixmapHeight + n - 1) / n;
    // The ellipse is 197 smaller than the frame each way, so a 300 by 300 frame leaves a face of
    // 103 by 103.
    m_shape = QPainterPath();
    m_shape.addEllipse(QRectF(0, 0, frameHeight, faceHeight).adjusted(82, 82, -115, -115));
    if (m_pushButton) {
        // A strip of 48 frames counts as 24 positions, with the pushed pictures starting at frame
        // 24.
        m_pushedOffset = n / 2;
        return n / 2;
    }
    m_pushedOffset = 0;
    return n;
}

void HxEncoderItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The push is shown without a signal. A second double-click during it only starts another
    // timer, whose late call finds the button already up and emits nothing.
    if (m_released) {
        m_released = false;
        m_offset = m_pushedOffset;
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
    if (up == m_released) {
        return;
    }
    m_released = up;
    m_offset = up ? 0 : m_pushedOffset;
    update();
    if (!silent) {
        emit buttonStateChanged(up ? 1.0 : 0.0, data(2).toString() + QLatin1String(".btn"), this,
                                true);
    }
}
