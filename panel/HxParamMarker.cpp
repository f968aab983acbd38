/*
 * Draws a P1 or P2 label as one frame of a film strip. The constructor picks strip and place from
 * the effect panel's row, setShared chooses the frame, and paint draws it from the strip without
 * making a copy. Fading runs on the opacity property, apart from the choice of frame.
 */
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
    // Slot 7 among the six normal places gives index 5, and a negative slot gives index 0.
    return places[size_t(std::clamp(slot, 0, int(N) - 1))];
}

} // namespace

HxParamMarker::HxParamMarker(int marker, int slot, int effectType, const HxDevGUIInfo& descriptor,
                             QGraphicsItem* parent, int column)
    : QGraphicsSimpleTextItem(parent), m_marker(marker)
{
    const int place = column >= 0 ? column : slot;
    const HxEffectPanelRow* row = effectPanelRow(descriptor.fidPid, effectType);
    if (row && row->stepped) {
        // The two outermost stepped columns, 0 and 9, take their labels from a strip of their own.
        HxImageTableIndex strip =
            (place == 0 || place == 9) ? imgP1P2LabelsTremWS : imgP1P2LabelsTrem;
        m_strip = loadCachedPixmap(imageTable()[strip]);
        m_position = placeOf(steppedPlaces, place);
    } else {
        m_strip = loadCachedPixmap(imageTable()[imgP1P2Labels]);
        m_position = placeOf(normalPlaces, place);
    }
    m_position *= globalUiScale;
    if (m_strip.isNull()) {
        // A strip that fails to load is replaced by a translucent block of four 100-pixel frames,
        // so the marker still has a size and can be seen.
        m_strip = QPixmap(110, 400);
        m_strip.fill(QColor(QStringLiteral("#50EEEE00")));
        m_frameHeight = 100;
    } else {
        // Frames are stacked vertically: a strip 400 high gives frames of 100, and frame 3 starts
        // at row 300.
        m_frameHeight = m_strip.height() / m_frameCount;
    }
    // The place is part of the item's own drawing rectangle, not its pos(). paint fills this same
    // area, so the two have to change together.
    m_rect = QRectF(m_position, QSizeF(m_strip.width(), m_frameHeight));
    cutFrame(normalFrame());
    setZValue(300);
}

void HxParamMarker::cutFrame(int frame)
{
    // Only the frame number is recorded, no pixels are cut. A number outside the strip keeps the
    // last valid frame in m_currentFrame but makes paint and image show red.
    m_frameInStrip = frame >= 0 && frame < m_frameCount;
    if (m_frameInStrip) {
        m_currentFrame = frame;
    }
}

QPixmap HxParamMarker::image() const
{
    if (m_frameInStrip) {
        return m_strip.copy(0, m_currentFrame * m_frameHeight, m_strip.width(), m_frameHeight);
    }
    QPixmap missing(m_strip.width(), m_frameHeight);
    missing.fill(Qt::red);
    return missing;
}

bool HxParamMarker::setShared(bool shared, bool empty)
{
    // A repeated state ends here, even when empty differs from the previous call.
    if (shared == m_shared) {
        return false;
    }
    m_shared = shared;
    qCDebug(hxlib_dbg) << QStringLiteral("P%1").arg(m_marker)
                       << (shared ? "Drawing Shared" : "Drawing Normal");
    // When both pots share a slot, one marker shows frame 3 for both and the other the empty frame
    // 0, so the labels do not overprint. Unshared, marker 1 returns to frame 1 and marker 2 to
    // frame 2.
    if (shared && empty) {
        qCDebug(hxlib_dbg) << QStringLiteral("P%1").arg(m_marker) << "USING EMPTY IMAGE";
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
        // Showing happens before the fade and hiding only after it, as a hidden item would not be
        // drawn while its opacity changes.
        setVisible(true);
    } else {
        connect(animation, &QPropertyAnimation::finished, this, [this] { setVisible(false); });
    }
    // The animation deletes itself when it ends; its parent is the marker, so it also goes if the
    // marker is deleted first.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HxParamMarker::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (zValue() != -1) {
        setZValue(-1);
    }
    const QRectF target(m_position, QSizeF(m_strip.width(), m_frameHeight));
    if (m_frameInStrip) {
        painter->drawPixmap(
            target, m_strip,
            QRectF(0, m_currentFrame * m_frameHeight, m_strip.width(), m_frameHeight));
    } else {
        painter->fillRect(target, Qt::red);
    }
}
