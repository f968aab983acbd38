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
    shape_.setFillRule(Qt::WindingFill);
}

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
    frames_ = n;
    dragSensitivity_ = stepCount() / 300.0;
}

void HxStripItem::setStepCount(int count)
{
    const int steps = count > 1 ? count : 0;
    if (steps == steps_) {
        return;
    }
    const double held = value_;
    steps_ = steps;
    if (steps_ > 1) {
        step_ = boundedStep(int(std::lround(held * (steps_ - 1))));
        index_ = frameOfStep(step_);
        value_ = double(step_) / (steps_ - 1);
    } else {
        value_ = valueOfIndex(index_);
    }
    lastEmitted_ = value_;
    dragSensitivity_ = stepCount() / 300.0;
    syncWheel();
    update();
}

void HxStripItem::resetState()
{
    index_ = 0;
    step_ = 0;
    value_ = 0;
    lastEmitted_ = -1;
}

void HxStripItem::setPixmap(const QPixmap& pixmap)
{
    deferred_ = nullptr;
    m_entry = nullptr;
    m_heldTop = -1;
    pixmap_ = pixmap;
    setStripSize(pixmap.isNull() ? QSize(0, 0) : pixmap.size());
}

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
    pixmap_ = QPixmap();
    m_heldTop = -1;
    deferred_ = &entry;
    m_entry = &entry;
    setStripSize(size);
}

bool HxStripItem::holdsShownFrameOnly() const
{
    return m_entry && (deferred_ || m_heldTop >= 0) && frames_ > 1 &&
           keptAsBands(stripSize_, frameHeight_);
}

const QPixmap& HxStripItem::pixmap() const
{
    if (holdsShownFrameOnly()) {
        const int top = (index_ + frameOffset()) * frameHeight_;
        if (deferred_ || m_heldTop != top) {
            const int first = std::max(0, top - frameMargin);
            pixmap_ = loadCachedRows(*m_entry, first, top - first + frameHeight_ + frameMargin);
            m_heldTop = top;
            deferred_ = nullptr;
        }
        return pixmap_;
    }
    if (deferred_) {
        pixmap_ = loadCachedPixmap(*deferred_);
        deferred_ = nullptr;
    }
    return pixmap_;
}

void HxStripItem::dropHeldFrame()
{
    if (m_heldTop >= 0) {
        pixmap_ = QPixmap();
        m_heldTop = -1;
        deferred_ = m_entry;
    }
}

// A hidden item keeps no large pixels: a frame comes back from the bands, a
// backdrop from its file, when next drawn.
void HxStripItem::releaseHiddenPixels()
{
    if (!m_entry || deferred_) {
        return;
    }
    if (m_heldTop >= 0) {
        dropHeldFrame();
        return;
    }
    if (isLargeImage(stripSize_)) {
        releaseCachedPixmap(*m_entry, pixmap_);
        deferred_ = m_entry;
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
    stripSize_ = size;
    dropHeldFrame();
    resetState();
    setPos(pos() / globalUiScale);
    if (!size.isEmpty()) {
        frameHeight_ = size.width();
        frameRect_.setHeight(frameHeight_);
        setFrameCount(countFrames(size.height(), frameHeight_));
        resetState();
    }
    if (frameHeight_ != 0) {
        prepareGeometryChange();
        setFrameCount(countFrames(size.height(), frameHeight_));
        if (frames_ != 0) {
            frameHeight_ = size.height() / frames_;
        }
        frameRect_ = QRectF(0, 0, size.width(), frameHeight_);
    }
    const QRectF r = frameRect_;
    if (data(2).toString() == QLatin1String("DefaultsPushknobVALUE")) {
        shape_.addEllipse(r.adjusted(10, 10, -100, -100));
    } else if (!r.isEmpty() && fuzzyEqual(r.width(), r.height())) {
        shape_.addEllipse(r);
    }
}

void HxStripItem::setFrameHeight(int h)
{
    dropHeldFrame();
    prepareGeometryChange();
    frameHeight_ = int(h * globalUiScale);
    frameRect_.setHeight(frameHeight_);
    setFrameCount(countFrames(stripSize_.height(), frameHeight_));
    resetState();
}

int HxStripItem::bounded(int i, int count) const
{
    if (i < 0) {
        return wrap_ ? count - 1 : 0;
    }
    if (i >= count) {
        return wrap_ ? 0 : count - 1;
    }
    return i;
}

int HxStripItem::boundedIndex(int index) const
{
    return bounded(index, frames_);
}

int HxStripItem::boundedStep(int step) const
{
    return bounded(step, steps_);
}

double HxStripItem::valueOfIndex(int index) const
{
    return curveOfFrame(index);
}

// Where a frame stands between the first and the last, through the taper.
double HxStripItem::curveOfFrame(int index) const
{
    if (frames_ <= 1) {
        return 0.0;
    }
    const double t = double(index) / (frames_ - 1);
    return taper_ ? (3 - 2 * t) * t * t : t;
}

int HxStripItem::frameOfStep(int step) const
{
    if (frames_ <= 1 || steps_ <= 1) {
        return 0;
    }
    const double x = double(step) / (steps_ - 1);
    int lo = 0;
    int hi = frames_ - 1;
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
    if (steps_ <= 1) {
        return index;
    }
    return int(std::lround(curveOfFrame(index) * (steps_ - 1)));
}

void HxStripItem::emitValueChanged()
{
    const bool diff = !fuzzyEqual(value_, lastEmitted_);
    emit valueChanged(value_, data(2).toString(), this, diff);
    lastEmitted_ = value_;
}

void HxStripItem::setIndex(int index, bool notify)
{
    if (frames_ == 0) {
        return;
    }
    if (steps_ > 1) {
        applyStep(stepOfFrame(boundedIndex(index)), notify);
        return;
    }
    index_ = boundedIndex(index);
    value_ = valueOfIndex(index_);
    if (notify && (frames_ == 2 || value_ != lastEmitted_)) {
        emitValueChanged();
    }
    lastEmitted_ = value_;
    emit dirty();
}

void HxStripItem::applyStep(int step, bool notify)
{
    if (frames_ == 0) {
        return;
    }
    step_ = boundedStep(step);
    index_ = frameOfStep(step_);
    value_ = double(step_) / (steps_ - 1);
    if (notify && (steps_ == 2 || value_ != lastEmitted_)) {
        emitValueChanged();
    }
    lastEmitted_ = value_;
    emit dirty();
}

void HxStripItem::setStep(int step, bool notify)
{
    if (steps_ > 1) {
        applyStep(step, notify);
    } else {
        setIndex(step, notify);
    }
}

void HxStripItem::setStepSilently(int step)
{
    if (steps_ <= 1) {
        setIndexSilently(step);
        return;
    }
    if (frames_ == 0) {
        return;
    }
    step_ = boundedStep(step);
    index_ = frameOfStep(step_);
    value_ = double(step_) / (steps_ - 1);
    lastEmitted_ = value_;
    syncWheel();
    if (pressed_) {
        pressIndex_ = step_;
        pressPos_ = lastMovePos_;
        stepCount_ = 0;
    }
}

// The wheel counts strip pixels; a value stands for its share of them.
void HxStripItem::syncWheel()
{
    const qint64 span = qint64(frameHeight_) * frames_;
    const qint64 positions = stepCount();
    wheelAccumulator_ = positions > 0 ? int((step() * span + positions - 1) / positions) : 0;
}

void HxStripItem::setIndexSilently(int index)
{
    if (frames_ == 0) {
        return;
    }
    if (steps_ > 1) {
        setStepSilently(stepOfFrame(boundedIndex(index)));
        return;
    }
    index_ = boundedIndex(index);
    value_ = valueOfIndex(index_);
    lastEmitted_ = value_;
    syncWheel();
    if (pressed_) {
        pressIndex_ = index_;
        pressPos_ = lastMovePos_;
        stepCount_ = 0;
    }
}

void HxStripItem::setValue(int i, bool notify)
{
    setIndex(i, notify);
    syncWheel();
}

void HxStripItem::setValue(uint32_t i, bool notify)
{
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
    return frameRect_;
}

QPainterPath HxStripItem::shape() const
{
    if (shape_.isEmpty()) {
        QPainterPath whole;
        whole.addRect(frameRect_);
        return whole;
    }
    return shape_;
}

void HxStripItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    painter->setClipRect(option->exposedRect);
    if (frameRect_.isEmpty() || frames_ == 0) {
        return;
    }
    const QPixmap& strip = pixmap();
    const int frameTop = (index_ + frameOffset()) * frameHeight_;
    const int top = m_heldTop >= 0 ? frameTop - std::max(0, frameTop - frameMargin) : frameTop;
    const QRectF source(0, top, strip.width(), frameHeight_);
    painter->drawPixmap(frameRect_, strip, source);
    levelOfDetail_ =
        QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
}

void HxStripItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        HxObjectItem::mousePressEvent(event);
        return;
    }
    if (frames_ < 2) {
        event->ignore();
        return;
    }
    pressed_ = true;
    pressPos_ = event->pos();
    lastMovePos_ = pressPos_;
    pressIndex_ = step();
    modifierMode_ = 0;
    stepCount_ = 0;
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
    if (interaction_ & ignoreDrag) {
        event->ignore();
        return;
    }
    if (!pressed_ || frames_ < 2) {
        return;
    }
    lastMovePos_ = event->pos();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int mode = (mods & Qt::ShiftModifier) ? 2 : (mods & Qt::ControlModifier) ? 3 : 1;
    if (mode != modifierMode_) {
        pressIndex_ = step();
        pressPos_ = event->pos();
        stepCount_ = 0;
        modifierMode_ = mode;
    }
    double dy = event->pos().y() - pressPos_.y();
    if (frames_ == 2) {
        dy *= 25;
    } else if (frames_ == 3) {
        dy *= 2;
    }
    if (mode == 2) {
        dy *= 0.35;
    } else if (mode == 3) {
        dy *= 1.35;
    }
    const double levelFactor = levelOfDetail_ > 3.5 ? 1.0 / (levelOfDetail_ * 0.5) : 1.0;
    const int steps = int(dragSensitivity_ * levelFactor * dy);
    int newIndex = pressIndex_ - steps;
    if (wrap_) {
        newIndex = step();
        if (steps > stepCount_) {
            --newIndex;
        } else if (steps < stepCount_) {
            ++newIndex;
        }
        stepCount_ = steps;
    }
    setStep(newIndex, interaction_ & dragNotifies);
    syncWheel();
    update();
}

void HxStripItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (frames_ < 2) {
        event->ignore();
        return;
    }
    update();
}

void HxStripItem::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (frames_ < 2 || (interaction_ & ignoreWheel)) {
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
    double factor = (mods & Qt::ControlModifier) ? 30 : (mods & Qt::ShiftModifier) ? 1 : 20;
    if (frames_ == 12) {
        factor = 2.5;
    } else if (frames_ < 12) {
        factor = 1.5;
    }
    wheelAccumulator_ += int(delta * factor);
    const int span = frameHeight_ * frames_;
    if (wheelAccumulator_ > span) {
        wheelAccumulator_ = wrap_ ? wheelAccumulator_ - span : span;
    } else if (wheelAccumulator_ < 0) {
        wheelAccumulator_ = wrap_ ? wheelAccumulator_ + span : 0;
    }
    if (span > 0) {
        setStep(int(qint64(wheelAccumulator_) * stepCount() / span), true);
    }
    event->accept();
}
