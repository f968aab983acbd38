/*
 * Blurs an item with a radius worked out anew from its current y each time it is painted.
 */
#include "panel/HxBlurEffect.h"

#include <QGraphicsItem>

#include <algorithm>

namespace {

constexpr double referenceHeight = 200;
constexpr double heightPerRadius = 32;
constexpr double maxRadius = 3;

} // namespace

HxBlurEffect::HxBlurEffect(QGraphicsItem* item, QObject* parent)
    : QGraphicsBlurEffect(parent), m_item(item)
{
    setBlurHints(QGraphicsBlurEffect::PerformanceHint);
}

double HxBlurEffect::radiusAt(double y)
{
    // y 136 gives 2; at 104 and less it stays 3, at 200 and more 0.
    return std::clamp((referenceHeight - y) / heightPerRadius, 0.0, maxRadius);
}

void HxBlurEffect::draw(QPainter* painter)
{
    setBlurRadius(radiusAt(m_item->y()));
    QGraphicsBlurEffect::draw(painter);
}
