/*
 * Shows one frame of a vertical film strip and turns drags and wheel turns into a value from 0 to
 * 1. Setting an image or a frame height yields the frame count and resets the state. With a step
 * count above 1 the step leads and the frame is the nearest picture for it; otherwise the frame
 * gives the value. Pixels may be fetched as late as paint(), through pixmap(): m_deferred marks
 * them as still to come, m_heldTop as covering one frame only.
 */
#include "panel/HxStripItem.h"

#include "devices/HxCtrlValue.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxGraphicsView.h"
#include "panel/HxImageEntry.h"
#include "panel/HxPixmapLoader.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QImageReader>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace {

// The difference may be at most a 1e12th of the smaller magnitude, so zero equals only zero.
bool fuzzyEqual(double a, double b)
{
    return std::min(std::abs(a), std::abs(b)) >= std::abs(a - b) * 1e12;
}

// The central view tells whether the user's wheel scrolls inverted; any
// other view scrolls as it is told.
bool viewScrollsInverted(const QGraphicsScene* scene)
{
    if (!scene || scene->views().isEmpty()) {
        return false;
    }
    const auto* view = qobject_cast<const HxGraphicsView*>(scene->views().first());
    return view && view->invertedScrolling();
}

// Rows a held frame keeps of its neighbours: a scaled, smoothed frame is
// drawn blending in the rows beside it, as from the whole strip.
constexpr int frameMargin = 2;

} // namespace

HxStripItem::HxStripItem(QGraphicsScene*, QGraphicsItem* parent, const QString& name)
    : HxObjectItem(parent)
{
    setControlName(name);
    setAcceptHoverEvents(true);
    // Shapes added later take part in hit testing with the earlier ones.
    m_shape.setFillRule(Qt::WindingFill);
}

// Rounds up, so a partial last frame counts: 250 rows at 100 a frame make 3.
int HxStripItem::countFrames(int pixmapHeight, int frameHeight)
{
    // A control without artwork has no frames and shows nothing.
    if (frameHeight <= 0 || pixmapHeight <= 0) {
        return 0;
    }
    return (pixmapHeight + frameHeight - 1) / frameHeight;
}

void HxStripItem::setFrameCount(int n)
{
    m_frames = n;
    m_dragSensitivity = stepCount() / 300.0;
}

// Keeps the value as closely as the new steps allow: 0.52 with 11 steps becomes step 5 and 0.5.
// The result counts as reported, without a signal. A count of 1 or less turns steps off, and the
// current frame gives the value.
void HxStripItem::setStepCount(int count)
{
    const int steps = count > 1 ? count : 0;
    if (steps == m_steps) {
        return;
    }
    const double held = m_value;
    m_steps = steps;
    if (m_steps > 1) {
        m_step = boundedStep(int(std::lround(held * (m_steps - 1))));
        m_index = frameOfStep(m_step);
        m_value = double(m_step) / (m_steps - 1);
    } else {
        m_value = valueOfIndex(m_index);
    }
    m_lastEmitted = m_value;
    m_dragSensitivity = stepCount() / 300.0;
    syncWheel();
    update();
}

void HxStripItem::resetState()
{
    m_index = 0;
    m_step = 0;
    m_value = 0;
    // Lies outside the 0 to 1 range of values, so the next notifying change is reported even when
    // it gives 0.
    m_lastEmitted = -1;
}

void HxStripItem::setPixmap(const QPixmap& pixmap)
{
    m_deferred = nullptr;
    m_entry = nullptr;
    // Has to be -1 before setStripSize(), whose dropHeldFrame() would otherwise throw away the
    // pixmap just set.
    m_heldTop = -1;
    m_pixmap = pixmap;
    setStripSize(pixmap.isNull() ? QSize(0, 0) : pixmap.size());
}

// A cached pixmap is taken at once. Otherwise only the size is read here, enough to lay out the
// frames, and m_deferred leaves the decoding to pixmap().
void HxStripItem::setImage(HxImageEntry& entry)
{
    QPixmap cached;
    if (findCachedPixmap(entry, &cached)) {
        setPixmap(cached);
        m_entry = &entry;
        return;
    }
    const QSize size = QImageReader(entry.path).size();
    // What cannot be read goes through the loader, which counts it.
    if (size.isEmpty()) {
        setPixmap(loadCachedPixmap(entry));
        m_entry = &entry;
        return;
    }
    m_pixmap = QPixmap();
    m_heldTop = -1;
    m_deferred = &entry;
    m_entry = &entry;
    setStripSize(size);
}

// A strip that came whole from the cache has neither m_deferred nor a held frame, and so goes on
// being used whole.
bool HxStripItem::holdsShownFrameOnly() const
{
    return m_entry && (m_deferred || m_heldTop >= 0) && m_frames > 1 &&
           keptAsBands(m_stripSize, m_frameHeight);
}

const QPixmap& HxStripItem::pixmap() const
{
    if (holdsShownFrameOnly()) {
        const int top = (m_index + frameOffset()) * m_frameHeight;
        if (m_deferred || m_heldTop != top) {
            // With frames of 100 rows, a frame top of 300 loads rows 298 to 401. m_heldTop records
            // 300, the frame's own top, not the first row loaded; the first frame has no rows
            // above to add.
            const int first = std::max(0, top - frameMargin);
            m_pixmap = loadCachedRows(*m_entry, first, top - first + m_frameHeight + frameMargin);
            m_heldTop = top;
            m_deferred = nullptr;
        }
        return m_pixmap;
    }
    if (m_deferred) {
        m_pixmap = loadCachedPixmap(*m_deferred);
        m_deferred = nullptr;
    }
    return m_pixmap;
}

void HxStripItem::dropHeldFrame()
{
    if (m_heldTop >= 0) {
        m_pixmap = QPixmap();
        m_heldTop = -1;
        m_deferred = m_entry;
    }
}

// A hidden item keeps no large pixels: a frame comes back from the bands, a
// backdrop from its file, when next drawn.
void HxStripItem::releaseHiddenPixels()
{
    if (!m_entry || m_deferred) {
        return;
    }
    if (m_heldTop >= 0) {
        dropHeldFrame();
        return;
    }
    if (isLargeImage(m_stripSize)) {
        releaseCachedPixmap(*m_entry, m_pixmap);
        m_deferred = m_entry;
    }
}

QVariant HxStripItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemVisibleHasChanged && !value.toBool()) {
        releaseHiddenPixels();
    }
    return HxObjectItem::itemChange(change, value);
}

void HxStripItem::setStripSize(QSize size)
{
    m_stripSize = size;
    dropHeldFrame();
    resetState();
    setPos(pos() / globalUiScale);
    if (!size.isEmpty()) {
        // Frames are first taken as square: 64 x 640 gives 10 of 64 rows. The height is then
        // divided by the rounded-up count, so a backdrop of 800 x 300 becomes one frame of 300
        // rows.
        m_frameHeight = size.width();
        m_frameRect.setHeight(m_frameHeight);
        setFrameCount(countFrames(size.height(), m_frameHeight));
        resetState();
    }
    if (m_frameHeight != 0) {
        prepareGeometryChange();
        setFrameCount(countFrames(size.height(), m_frameHeight));
        if (m_frames != 0) {
            m_frameHeight = size.height() / m_frames;
        }
        m_frameRect = QRectF(0, 0, size.width(), m_frameHeight);
    }
    const QRectF r = m_frameRect;
    if (data(2).toString() == QLatin1String("DefaultsPushknobVALUE")) {
        m_shape.addEllipse(r.adjusted(10, 10, -100, -100));
    } else if (!r.isEmpty() && fuzzyEqual(r.width(), r.height())) {
        m_shape.addEllipse(r);
    }
}

// The held frame must go first: with no frame offset, frame 0 starts at row 0 whatever the height,
// so pixmap() could not tell that its rows are out of date.
void HxStripItem::setFrameHeight(int h)
{
    dropHeldFrame();
    prepareGeometryChange();
    m_frameHeight = int(h * globalUiScale);
    m_frameRect.setHeight(m_frameHeight);
    setFrameCount(countFrames(m_stripSize.height(), m_frameHeight));
    resetState();
}

// Wrapping goes to the opposite end, not by the remainder: with 10 positions, 12 gives 0 and -3
// gives 9. The count must be above 0; setIndex() and applyStep() return earlier when there are no
// frames.
int HxStripItem::bounded(int i, int count) const
{
    if (i < 0) {
        return m_wrap ? count - 1 : 0;
    }
    if (i >= count) {
        return m_wrap ? 0 : count - 1;
    }
    return i;
}

int HxStripItem::boundedIndex(int index) const
{
    return bounded(index, m_frames);
}

int HxStripItem::boundedStep(int step) const
{
    return bounded(step, m_steps);
}

double HxStripItem::valueOfIndex(int index) const
{
    return curveOfFrame(index);
}

// Where a frame stands between the first and the last, through the taper.
double HxStripItem::curveOfFrame(int index) const
{
    if (m_frames <= 1) {
        return 0.0;
    }
    const double t = double(index) / (m_frames - 1);
    // The taper flattens both ends: of 5 frames, frame 1 stands at 0.156 rather than 0.25.
    return m_taper ? (3 - 2 * t) * t * t : t;
}

// Finds the nearest frame by binary search, which relies on the curve rising from frame to frame.
// The search ends on the first frame not below the step; the one before wins when as near or
// nearer. With 5 untapered frames and 11 steps, step 3 (0.3) finds frame 2 (0.5) and falls back to
// frame 1 (0.25).
int HxStripItem::frameOfStep(int step) const
{
    if (m_frames <= 1 || m_steps <= 1) {
        return 0;
    }
    const double x = double(step) / (m_steps - 1);
    int lo = 0;
    int hi = m_frames - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (curveOfFrame(mid) < x) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo > 0 && x - curveOfFrame(lo - 1) <= curveOfFrame(lo) - x) {
        --lo;
    }
    return lo;
}

int HxStripItem::stepOfFrame(int index) const
{
    if (m_steps <= 1) {
        return index;
    }
    return int(std::lround(curveOfFrame(index) * (m_steps - 1)));
}

void HxStripItem::emitValueChanged()
{
    const bool diff = !fuzzyEqual(m_value, m_lastEmitted);
    emit valueChanged(m_value, data(2).toString(), this, diff);
    m_lastEmitted = m_value;
}

void HxStripItem::setIndex(int index, bool notify)
{
    if (m_frames == 0) {
        return;
    }
    if (m_steps > 1) {
        applyStep(stepOfFrame(boundedIndex(index)), notify);
        return;
    }
    m_index = boundedIndex(index);
    m_value = valueOfIndex(m_index);
    // Two-frame strips report each notifying call, even with an unchanged value; longer ones only
    // a change from m_lastEmitted.
    if (notify && (m_frames == 2 || m_value != m_lastEmitted)) {
        emitValueChanged();
    }
    m_lastEmitted = m_value;
    emit dirty();
}

// Needs m_steps above 1 for the division; setIndex() and setStep() check it. The value follows the
// step, not the frame: with 101 steps on 11 untapered frames, step 47 gives 0.47 and shows frame
// 5.
void HxStripItem::applyStep(int step, bool notify)
{
    if (m_frames == 0) {
        return;
    }
    m_step = boundedStep(step);
    m_index = frameOfStep(m_step);
    m_value = double(m_step) / (m_steps - 1);
    if (notify && (m_steps == 2 || m_value != m_lastEmitted)) {
        emitValueChanged();
    }
    m_lastEmitted = m_value;
    emit dirty();
}

void HxStripItem::setStep(int step, bool notify)
{
    if (m_steps > 1) {
        applyStep(step, notify);
    } else {
        setIndex(step, notify);
    }
}

// Emits neither valueChanged nor dirty. This and setIndexSilently() hand over to each other on
// opposite tests of m_steps, so a call crosses once at most.
void HxStripItem::setStepSilently(int step)
{
    if (m_steps <= 1) {
        setIndexSilently(step);
        return;
    }
    if (m_frames == 0) {
        return;
    }
    m_step = boundedStep(step);
    m_index = frameOfStep(m_step);
    m_value = double(m_step) / (m_steps - 1);
    showSilently(m_step);
}

// The wheel counts strip pixels; a value stands for its share of them.
void HxStripItem::syncWheel()
{
    const qint64 span = qint64(m_frameHeight) * m_frames;
    const qint64 positions = stepCount();
    // Rounded up so that the truncating division in wheelEvent() returns the same position: with a
    // span of 350 and 101 positions, step 1 becomes 4, and 4 * 101 / 350 is 1, where 3 would give
    // 0.
    m_wheelAccumulator = positions > 0 ? int((step() * span + positions - 1) / positions) : 0;
}

void HxStripItem::setIndexSilently(int index)
{
    if (m_frames == 0) {
        return;
    }
    if (m_steps > 1) {
        setStepSilently(stepOfFrame(boundedIndex(index)));
        return;
    }
    m_index = boundedIndex(index);
    m_value = valueOfIndex(m_index);
    showSilently(m_index);
}

// A value shown without a report counts as reported, and a drag under way
// goes on from it.
void HxStripItem::showSilently(int pressIndex)
{
    m_lastEmitted = m_value;
    syncWheel();
    // Without a new anchor the next move would count from the old press and undo the value just
    // shown.
    if (m_pressed) {
        m_pressIndex = pressIndex;
        m_pressPos = m_lastMovePos;
        m_stepCount = 0;
    }
}

void HxStripItem::setValue(int i, bool notify)
{
    setIndex(i, notify);
    syncWheel();
}

void HxStripItem::setValue(uint32_t i, bool notify)
{
    // Capped first, since a larger number cast to int would turn negative and be bounded to the
    // wrong end.
    setIndex(int(std::min<uint32_t>(i, uint32_t(std::numeric_limits<int>::max()))), notify);
    syncWheel();
}

void HxStripItem::setValue(double v, bool notify)
{
    // A fraction k / (N - 1) shows position k, not one below.
    setStep(HxCtrlValue::truncatedSteps((stepCount() - 1) * v), notify);
    syncWheel();
}

QRectF HxStripItem::boundingRect() const
{
    return m_frameRect;
}

QPainterPath HxStripItem::shape() const
{
    if (m_shape.isEmpty()) {
        QPainterPath whole;
        whole.addRect(m_frameRect);
        return whole;
    }
    return m_shape;
}

void HxStripItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    painter->setClipRect(option->exposedRect);
    if (m_frameRect.isEmpty() || m_frames == 0) {
        return;
    }
    const QPixmap& strip = pixmap();
    const int frameTop = (m_index + frameOffset()) * m_frameHeight;
    // Must follow pixmap(), which may change m_heldTop. A held frame begins up to frameMargin rows
    // into the pixmap: 2 for a frame top of 300, 0 for the first frame.
    const int top = m_heldTop >= 0 ? frameTop - std::max(0, frameTop - frameMargin) : frameTop;
    const QRectF source(0, top, strip.width(), m_frameHeight);
    painter->drawPixmap(m_frameRect, strip, source);
    m_levelOfDetail =
        QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
}

void HxStripItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        HxObjectItem::mousePressEvent(event);
        return;
    }
    if (m_frames < 2) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressPos = event->pos();
    m_lastMovePos = m_pressPos;
    m_pressIndex = step();
    m_modifierMode = 0;
    m_stepCount = 0;
    event->accept();
    emitValueChanged();
    update();
}

void HxStripItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    mousePressEvent(event);
}

void HxStripItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_interaction & ignoreDrag) {
        event->ignore();
        return;
    }
    if (!m_pressed || m_frames < 2) {
        return;
    }
    m_lastMovePos = event->pos();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int mode = (mods & Qt::ShiftModifier) ? 2 : (mods & Qt::ControlModifier) ? 3 : 1;
    // A changed modifier starts a new anchor, as the new factor applied to the whole distance
    // would make the value jump.
    if (mode != m_modifierMode) {
        m_pressIndex = step();
        m_pressPos = event->pos();
        m_stepCount = 0;
        m_modifierMode = mode;
    }
    double dy = event->pos().y() - m_pressPos.y();
    if (m_frames == 2) {
        dy *= 25;
    } else if (m_frames == 3) {
        dy *= 2;
    }
    if (mode == 2) {
        dy *= 0.35;
    } else if (mode == 3) {
        dy *= 1.35;
    }
    const double levelFactor = m_levelOfDetail > 3.5 ? 1.0 / (m_levelOfDetail * 0.5) : 1.0;
    const int steps = int(m_dragSensitivity * levelFactor * dy);
    int newIndex = m_pressIndex - steps;
    // bounded() sends anything past the end to 0, so an index counted from the press would stick
    // there. A wrapping control instead moves one position per event, in the direction of the
    // latest change.
    if (m_wrap) {
        newIndex = step();
        if (steps > m_stepCount) {
            --newIndex;
        } else if (steps < m_stepCount) {
            ++newIndex;
        }
        m_stepCount = steps;
    }
    setStep(newIndex, m_interaction & dragNotifies);
    syncWheel();
    update();
}

void HxStripItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_frames < 2) {
        event->ignore();
        return;
    }
    update();
}

void HxStripItem::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (m_frames < 2 || (m_interaction & ignoreWheel)) {
        HxObjectItem::wheelEvent(event);
        event->ignore();
        return;
    }
    int delta = event->delta();
    if (viewScrollsInverted(scene())) {
        delta = -delta;
        qCDebug(hxlib_dbg) << "i";
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Strip pixels per unit of wheel delta. From 0, a delta of 120 on 100 frames of 60 rows with
    // 100 positions adds 2400 of 6000 and reaches position 40, or 2 with Shift. At 12 frames or
    // fewer the modifiers have no effect.
    double factor = (mods & Qt::ControlModifier) ? 30 : (mods & Qt::ShiftModifier) ? 1 : 20;
    if (m_frames == 12) {
        factor = 2.5;
    } else if (m_frames < 12) {
        factor = 1.5;
    }
    m_wheelAccumulator += int(delta * factor);
    const int span = m_frameHeight * m_frames;
    // The span itself stays possible and gives position stepCount(), which bounded() turns into
    // the last one, or into 0 when wrapping.
    if (m_wheelAccumulator > span) {
        m_wheelAccumulator = m_wrap ? m_wheelAccumulator - span : span;
    } else if (m_wheelAccumulator < 0) {
        m_wheelAccumulator = m_wrap ? m_wheelAccumulator + span : 0;
    }
    if (span > 0) {
        setStep(int(qint64(m_wheelAccumulator) * stepCount() / span), true);
    }
    event->accept();
}
