#include "panel/HxLedItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPropertyAnimation>

HxLedItem::HxLedItem(QGraphicsScene* scene, QGraphicsItem* parent)
    : HxStripItem(scene, parent, QStringLiteral("led"))
{
    setWrap(true);
    addInteractionFlags(ignoreWheel);
}

int HxLedItem::countFrames(int pixmapHeight, int frameHeight)
{
    framesPerGroup_ = HxStripItem::countFrames(pixmapHeight, frameHeight) / groupCount_;
    for (int i = 0; i < groupCount_; ++i) {
        groupStart_[size_t(i)] = i * framesPerGroup_;
    }
    return framesPerGroup_;
}

void HxLedItem::setColourGroup(int group)
{
    if (group >= 0 && group < groupCount_) {
        group_ = group;
    }
}

void HxLedItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    emit itemClicked(value(), data(2).toString() + QLatin1String(".btn"), this, true);
    event->ignore();
}

void HxLedItem::setIdx(int idx)
{
    if (idx != index()) {
        setIndexSilently(idx);
        update();
    }
}

void HxLedItem::pulse(unsigned ms)
{
    delete pulse_;
    pulse_ = new QPropertyAnimation(this, "idx", this);
    pulse_->setDuration(int(ms / 2));
    pulse_->setStartValue(0);
    pulse_->setEndValue(std::max(0, framesPerGroup_ - 10));
    pulse_->setEasingCurve(QEasingCurve::InExpo);
    connect(pulse_, &QPropertyAnimation::finished, this, &HxLedItem::reversePulse);
    pulse_->start();
}

void HxLedItem::reversePulse()
{
    const bool wasForward = pulse_->direction() == QAbstractAnimation::Forward;
    pulse_->setDirection(wasForward ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
    pulse_->setEasingCurve(wasForward ? QEasingCurve::OutQuart : QEasingCurve::InQuart);
    pulse_->start();
}
