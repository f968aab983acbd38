#include "panel/HxParamMarker.h"

#include "midilib/HxLogCategories.h"
#include "panel/HxEffectPanelTables.h"
#include "panel/HxImageTable.h"
#include "panel/HxObjectItem.h"
#include "panel/HxPixmapLoader.h"

#include <QPainter>
#include <QPropertyAnimation>

#include <array>

namespace {

const std::array<QPointF, 6> normalPlaces = {
    {{170, 1152}, {470, 1152}, {770, 1152}, {1070, 1152}, {1370, 1152}, {1670, 1152}}};
const std::array<QPointF, 10> steppedPlaces = {{{170, 1136},
                                                {414, 1286},
                                                {578, 1136},
                                                {742, 1286},
                                                {906, 1136},
                                                {1070, 1286},
                                                {1234, 1136},
                                                {1398, 1286},
                                                {1562, 1136},
                                                {1730, 1136}}};

// A slot beyond its table stands at the table's last place rather than
// reading past it.
template <size_t N> QPointF placeOf(const std::array<QPointF, N>& places, int slot)
{
    return places[size_t(std::clamp(slot, 0, int(N) - 1))];
}

} // namespace

HxParamMarker::HxParamMarker(int marker, int slot, int effectType, const HxDevGUIInfo& descriptor,
                             QGraphicsItem* parent, int column)
    : QGraphicsSimpleTextItem(parent), marker_(marker)
{
    const int place = column >= 0 ? column : slot;
    const HxEffectPanelRow* row = effectPanelRow(descriptor.fidPid, effectType);
    if (row && row->stepped) {
        HxImageTableIndex strip =
            (place == 0 || place == 9) ? imgP1P2LabelsTremWS : imgP1P2LabelsTrem;
        strip_ = loadCachedPixmap(imageTable()[strip]);
        position_ = placeOf(steppedPlaces, place);
    } else {
        strip_ = loadCachedPixmap(imageTable()[imgP1P2Labels]);
        position_ = placeOf(normalPlaces, place);
    }
    position_ *= globalUiScale;
    if (strip_.isNull()) {
        strip_ = QPixmap(110, 400);
        strip_.fill(QColor(QStringLiteral("#50EEEE00")));
        frameHeight_ = 100;
    } else {
        frameHeight_ = strip_.height() / frameCount_;
    }
    rect_ = QRectF(position_, QSizeF(strip_.width(), frameHeight_));
    cutFrame(normalFrame());
    setZValue(300);
}

void HxParamMarker::cutFrame(int frame)
{
    frameInStrip_ = frame >= 0 && frame < frameCount_;
    if (frameInStrip_) {
        currentFrame_ = frame;
    }
}

QPixmap HxParamMarker::image() const
{
    if (frameInStrip_) {
        return strip_.copy(0, currentFrame_ * frameHeight_, strip_.width(), frameHeight_);
    }
    QPixmap missing(strip_.width(), frameHeight_);
    missing.fill(Qt::red);
    return missing;
}

bool HxParamMarker::setShared(bool shared, bool empty)
{
    if (shared == shared_) {
        return false;
    }
    shared_ = shared;
    qCDebug(hxlib_dbg) << QStringLiteral("P%1").arg(marker_)
                       << (shared ? "Drawing Shared" : "Drawing Normal");
    if (shared && empty) {
        qCDebug(hxlib_dbg) << QStringLiteral("P%1").arg(marker_) << "USING EMPTY IMAGE";
        cutFrame(0);
    } else {
        cutFrame(shared ? 3 : normalFrame());
    }
    update();
    return !shared;
}

void HxParamMarker::animateVisible(bool show)
{
    auto* animation = new QPropertyAnimation(this, "opacity", this);
    animation->setDuration(animationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(show ? 0.01 : 1.0);
    animation->setEndValue(show ? 1.0 : 0.01);
    if (show) {
        setVisible(true);
    } else {
        connect(animation, &QPropertyAnimation::finished, this, [this] { setVisible(false); });
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HxParamMarker::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (zValue() != -1) {
        setZValue(-1);
    }
    const QRectF target(position_, QSizeF(strip_.width(), frameHeight_));
    if (frameInStrip_) {
        painter->drawPixmap(target, strip_,
                            QRectF(0, currentFrame_ * frameHeight_, strip_.width(), frameHeight_));
    } else {
        painter->fillRect(target, Qt::red);
    }
}
