/*
 * Shows a lamp from a strip of frames split into colour groups and animates its brightness.
 * countFrames() sets the group starts that frameOffset() adds to the index, and has to run before
 * pulse(), which takes its end value from the ramp length.
 */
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
    // The division drops a remainder. A strip of 192 frames gives groups of 64 that start at 0, 64
    // and 128.
    m_framesPerGroup = HxStripItem::countFrames(pixmapHeight, frameHeight) / m_groupCount;
    for (int i = 0; i < m_groupCount; ++i) {
        m_groupStart[size_t(i)] = i * m_framesPerGroup;
    }
    return m_framesPerGroup;
}

void HxLedItem::setColourGroup(int group)
{
    if (group >= 0 && group < m_groupCount) {
        m_group = group;
    }
}

void HxLedItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    emit itemClicked(value(), data(2).toString() + QLatin1String(".btn"), this, true);
    // Ignoring the press lets it travel on to items beneath.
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
    // A running pulse goes first, or two animations would write idx at once.
    delete m_pulse;
    m_pulse = new QPropertyAnimation(this, "idx", this);
    m_pulse->setDuration(int(ms / 2));
    m_pulse->setStartValue(0);
    // The glow peaks 10 frames short of the group's length, at 54 for 64 frames, and at 0 for very
    // short ramps.
    m_pulse->setEndValue(std::max(0, m_framesPerGroup - 10));
    m_pulse->setEasingCurve(QEasingCurve::InExpo);
    connect(m_pulse, &QPropertyAnimation::finished, this, &HxLedItem::reversePulse);
    m_pulse->start();
}

void HxLedItem::reversePulse()
{
    const bool wasForward = m_pulse->direction() == QAbstractAnimation::Forward;
    // Each finished half cycle turns round and restarts, which keeps the glow going.
    m_pulse->setDirection(wasForward ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
    m_pulse->setEasingCurve(wasForward ? QEasingCurve::OutQuart : QEasingCurve::InQuart);
    m_pulse->start();
}
