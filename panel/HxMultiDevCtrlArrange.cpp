// The window arrangements of HxMultiDevCtrl: fitting the scene to the view,
// the row, focus and maximised layouts, the carousel and their animations.

#include "midilib/HxLogCategories.h"
#include "panel/HxBlurEffect.h"
#include "panel/HxDevItem.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"
#include "panel/HxWindowArrangement.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QtMath>

namespace {

constexpr int moveMs = 200;
constexpr int maximiseDelayMs = 100;
constexpr double carouselScale = 0.7;

// Windows are arranged by what they show, not by the other layout's
// artwork that they keep hidden.
QSizeF shownSize(const HxDevItem* window)
{
    return window->shownSceneRect().size();
}

// The position that puts the window's shown top left at the given point.
QPointF placedAt(const HxDevItem* window, const QPointF& shownTopLeft)
{
    // Shifts the position by the distance the shown corner has to travel. With pos (100, 50), the
    // shown corner at (110, 70) and the goal (0, 0), the result is (-10, -20). The shown rectangle
    // changes with the window's scale, so call this after fitInto.
    return window->pos() + shownTopLeft - window->shownSceneRect().topLeft();
}

} // namespace

// Creation order, with half-dead entries left out. The layouts address windows by their index in
// this list, so sizes and placements must come from the same copy of it.
QList<HxDevItem*> HxMultiDevCtrl::windows() const
{
    QList<HxDevItem*> list;
    for (const Entry& e : m_entries) {
        if (e.device && e.window) {
            list.append(e.window);
        }
    }
    return list;
}

// Doubles as a check on a remembered or received pointer: an item that is no longer managed gives
// null.
HxDevItem* HxMultiDevCtrl::windowForItem(const QGraphicsItem* item) const
{
    HxMultiDev* dev = deviceForItem(item);
    return dev ? dev->window() : nullptr;
}

QRectF HxMultiDevCtrl::visibleSceneRect() const
{
    // Without a view the whole scene counts as visible.
    if (!m_view) {
        return m_scene ? m_scene->sceneRect() : QRectF();
    }
    return m_view->mapToScene(m_view->viewport()->rect()).boundingRect();
}

// The view shows the visible area at scale 1 with 5 units around it, every
// window scaled 1 about its centre; returns that visible area.
QRectF HxMultiDevCtrl::prepareView()
{
    // Reset before the measuring, so that a viewport of 800 by 600 pixels gives an area of 800 by
    // 600 scene units, whatever the zoom was.
    if (m_view) {
        m_view->resetTransform();
    }
    // Takes back the carousel's scale of 0.7. The separate transform that fitInto builds up is
    // kept.
    for (HxDevItem* w : windows()) {
        w->setTransformOriginPoint(w->boundingRect().center());
        w->setScale(1.0);
    }
    const QRectF visible = visibleSceneRect();
    if (m_scene && m_view) {
        m_scene->setSceneRect(visible.adjusted(-5, -5, 5, 5));
        m_view->fitInView(m_scene->sceneRect(), Qt::KeepAspectRatio);
    }
    return visible;
}

void HxMultiDevCtrl::fitInto(HxDevItem* window, double factor)
{
    // The factor is multiplied onto the transform already there, so it must be computed from the
    // size shown now. A window fitted by 2 and then by 0.5 is back at its first size.
    window->setTransform(QTransform::fromScale(factor, factor), true);
}

void HxMultiDevCtrl::arrange(int mode)
{
    const QList<HxDevItem*> all = windows();
    if (all.isEmpty()) {
        return;
    }
    // Resolved before it is stored, so m_mode never holds alignLast itself.
    if (mode == alignLast) {
        mode = m_mode;
    }
    // Each arrangement forgets the window that was to be maximised; code that still needs the
    // target, as removeDevice does, sets it after this call.
    m_maximizeTarget = nullptr;
    m_mode = mode;
    QRectF visible;
    // The first arrangement in the focus or maximised mode takes the view with the transform it
    // has; later ones reset and refit it.
    if (m_firstArrangement) {
        visible = visibleSceneRect();
        m_firstArrangement = false;
    } else {
        visible = prepareView();
    }
    // The row needs the area at scale 1 even on the first arrangement, so it prepares the view
    // itself.
    if (mode == alignRow) {
        arrangeRow(prepareView());
    } else if (mode == alignFocus) {
        arrangeFocus(visible);
    } else if (mode == alignMaximise) {
        arrangeMaximised(visible);
    }
}

void HxMultiDevCtrl::arrangeRow(const QRectF& visible)
{
    const QList<HxDevItem*> all = windows();
    QList<QSizeF> sizes;
    for (HxDevItem* w : all) {
        sizes.append(shownSize(w));
    }
    QList<QPair<HxDevItem*, QPointF>> targets;
    for (const HxWindowPlacement& p : HxWindowArrangement::row(visible, sizes)) {
        HxDevItem* w = all.at(p.window);
        // Scaled before placedAt, which reads the window's shown rectangle at its new size.
        fitInto(w, p.factor);
        targets.append({w, placedAt(w, p.pos)});
    }
    animateTo(targets);
}

void HxMultiDevCtrl::arrangeFocus(const QRectF& visible)
{
    const QList<HxDevItem*> all = windows();
    HxDevItem* activity = m_activityItem ? windowForItem(m_activityItem) : nullptr;
    if (all.size() == 1) {
        m_cycleIndex = 0;
        maximiseItem(activity);
        return;
    }
    QList<HxWindowArrangement::FocusWindow> input;
    // Given in the order of windows(), since the layout answers with indexes into this list.
    for (HxDevItem* w : all) {
        input.append({shownSize(w), w->hasFocus(), w == activity});
    }
    const HxWindowArrangement::FocusLayout layout =
        HxWindowArrangement::focus(visible, input, m_cycleIndex);
    // Carried over to the next call and also read by on_devWantsToMaximize, which checks it
    // against the number of windows first.
    m_cycleIndex = layout.cycleIndex;
    // If the layout names several main windows, the last one keeps the focus and becomes current.
    for (int i : layout.mainWindows) {
        all.at(i)->setFocus(Qt::OtherFocusReason);
        m_currentItem = all.at(i);
    }
    QList<QPair<HxDevItem*, QPointF>> targets;
    for (const HxWindowPlacement& p : layout.placements) {
        HxDevItem* w = all.at(p.window);
        fitInto(w, p.factor);
        targets.append({w, placedAt(w, p.pos)});
    }
    // An empty list would make animateTo stop the running arrangement without starting another.
    if (!targets.isEmpty()) {
        animateTo(targets);
    }
}

void HxMultiDevCtrl::arrangeMaximised(const QRectF& visible)
{
    const QList<HxDevItem*> all = windows();
    HxDevItem* current = m_scene ? windowForItem(m_scene->activePanel()) : nullptr;
    // With no managed window active, currentDevice activates the head of the rotation, so the
    // layout still has a window to enlarge.
    if (!current) {
        HxMultiDev* dev = currentDevice();
        current = dev ? dev->window() : nullptr;
    }
    m_currentItem = current;
    const QPointF centre =
        m_view ? m_view->mapToScene(m_view->viewport()->rect().center()) : visible.center();
    QList<QSizeF> sizes;
    for (HxDevItem* w : all) {
        sizes.append(shownSize(w));
    }
    // Without a current window indexOf passes -1.
    const QList<HxWindowPlacement> placements =
        HxWindowArrangement::maximise(visible, centre, sizes, all.indexOf(current));
    for (const HxWindowPlacement& p : placements) {
        HxDevItem* w = all.at(p.window);
        // The position is set directly, so a glide still running would overwrite it on its next
        // tick.
        stopGlidesOf(w);
        fitInto(w, p.factor);
        w->setPos(placedAt(w, p.pos));
    }
}

// Each window glides to its target; a later arrangement stops the glide where
// it stands, and a finished one leaves every window exactly on its target.
void HxMultiDevCtrl::animateTo(const QList<QPair<HxDevItem*, QPointF>>& targets)
{
    if (!m_arrangement) {
        m_arrangement = new QParallelAnimationGroup(this);
        // Runs when the group reaches its end, not when it is stopped midway. The targets are
        // guarded because a window can be deleted during the glide.
        connect(m_arrangement, &QAbstractAnimation::finished, this, [this] {
            for (const auto& t : qAsConst(m_arrangementTargets)) {
                if (t.first) {
                    t.first->setPos(t.second);
                }
            }
            m_arrangementTargets.clear();
        });
    }
    m_arrangement->stop();
    // The group owns its moves, so this deletes those of the previous arrangement while the group
    // itself is kept for reuse.
    m_arrangement->clear();
    m_arrangementTargets.clear();
    for (const auto& t : targets) {
        if (t.first->type() != HxDevItem::Type) {
            continue;
        }
        // Must precede the new move and its target entry, because it removes whatever is recorded
        // for this window.
        stopGlidesOf(t.first);
        auto* move = new QPropertyAnimation(t.first, "pos");
        move->setDuration(moveMs);
        move->setEasingCurve(QEasingCurve::OutCurve);
        // Starts from where the window stands now, which after an interrupted glide may be
        // halfway.
        move->setStartValue(t.first->pos());
        move->setEndValue(t.second);
        m_arrangement->addAnimation(move);
        m_arrangementTargets.append({t.first, t.second});
    }
    m_arrangement->start();
}

// A window goes one way at a time: a new move stops the glide of an earlier
// arrangement or snapshot, whose end would otherwise put it back.
void HxMultiDevCtrl::stopGlidesOf(HxDevItem* window)
{
    // Without this the finished handler would still put the window on its old target. Entries of
    // deleted windows go at the same time.
    m_arrangementTargets.erase(
        std::remove_if(m_arrangementTargets.begin(), m_arrangementTargets.end(),
                       [window](const QPair<QPointer<HxDevItem>, QPointF>& t) {
                           return !t.first || t.first == window;
                       }),
        m_arrangementTargets.end());
    // Collected first and held through guarded pointers, because stopping one animation can lead
    // to the deletion of another in the list.
    QList<QPointer<QPropertyAnimation>> moves;
    for (QPropertyAnimation* a : findChildren<QPropertyAnimation*>()) {
        // The search also returns the carousel's animation, whose target is this manager, so it is
        // left running.
        if (a->targetObject() == window) {
            moves.append(a);
        }
    }
    for (const QPointer<QPropertyAnimation>& a : qAsConst(moves)) {
        if (!a) {
            continue;
        }
        // A move inside the group is taken out so that the other windows glide on. removeAnimation
        // hands its ownership to the caller, hence the delete.
        if (m_arrangement && a->group() == m_arrangement) {
            m_arrangement->removeAnimation(a);
            delete a.data();
        } else {
            a->stop();
        }
    }
}

void HxMultiDevCtrl::stopAnimationsOf(HxDevItem* window)
{
    if (!window) {
        return;
    }
    stopGlidesOf(window);
    // Besides the glides held by this manager, the window may own animations as its children; both
    // kinds have to stop before it is removed.
    QList<QPointer<QAbstractAnimation>> own;
    for (QAbstractAnimation* a : window->findChildren<QAbstractAnimation*>()) {
        own.append(a);
    }
    for (const QPointer<QAbstractAnimation>& a : qAsConst(own)) {
        if (a) {
            a->stop();
        }
    }
}

bool HxMultiDevCtrl::isAnimating() const
{
    // The search is recursive and so covers the carousel, the arrangement group and the moves
    // inside it.
    for (const QAbstractAnimation* a : findChildren<QAbstractAnimation*>()) {
        if (a->state() == QAbstractAnimation::Running) {
            return true;
        }
    }
    return false;
}

void HxMultiDevCtrl::later(int ms, void (HxMultiDevCtrl::*slot)())
{
    // Each call gets its own timer, so overlapping requests all run, which the count in
    // focusOnActivity relies on. As a child of this manager a pending timer goes with it.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer, slot] {
        // Deleted through the event loop, since the timer is still emitting its own signal here.
        timer->deleteLater();
        (this->*slot)();
    });
    timer->start(ms);
}

void HxMultiDevCtrl::maximiseItem(HxDevItem* item)
{
    if (!item) {
        return;
    }
    const QRectF visible = prepareView();
    // Stops the whole arrangement, so the other windows stay where their glide had brought them.
    // m_mode is not changed.
    if (m_arrangement) {
        m_arrangement->stop();
        m_arrangementTargets.clear();
    }
    stopGlidesOf(item);
    fitInto(item, HxWindowArrangement::fitFactor(shownSize(item), visible.size()));
    // Read again after the scaling. A shown size of 600 by 400 centred on (400, 300) puts its
    // corner at (100, 100), which placedAt turns into a position.
    QRectF placed = item->shownSceneRect();
    placed.moveCenter(visible.center());
    item->setPos(placedAt(item, placed.topLeft()));
    item->update();
    setActiveItem(item);
}

void HxMultiDevCtrl::arrangeAroundActive(int mode)
{
    if (HxDevItem* w = nextWindow()) {
        m_currentItem = w;
        setActiveItem(w);
        if (mode == alignMaximise) {
            m_maximizeTarget = w;
            later(maximiseDelayMs, &HxMultiDevCtrl::on_maximizeItem);
        }
    }
    arrange(mode);
}

void HxMultiDevCtrl::on_maximizeItem()
{
    // The target is read when the timer fires, so the latest request counts. If its window has
    // closed, the current window becomes null and maximiseItem does nothing.
    m_currentItem = m_maximizeTarget ? windowForItem(m_maximizeTarget) : nullptr;
    maximiseItem(m_currentItem);
}

void HxMultiDevCtrl::on_cleanupView()
{
    // arrange clears the target, so the next call takes the other branch with the mode set here.
    if (m_maximizeTarget) {
        m_maximizeTarget->setFocus(Qt::OtherFocusReason);
        arrange(alignMaximise);
    } else {
        arrange(m_mode);
    }
}

void HxMultiDevCtrl::on_levelOfDetailChange(QGraphicsItem* item, double lod)
{
    if (!item) {
        return;
    }
    // A level of 0.05 blurs and exactly 0.1 does not. An effect already present is kept instead of
    // being replaced on each call.
    if (lod < 0.1) {
        if (!item->graphicsEffect()) {
            item->setGraphicsEffect(new HxBlurEffect(item));
        }
    } else {
        // The item owns its effect and deletes it.
        item->setGraphicsEffect(nullptr);
    }
    qCDebug(hxlib_dbg).noquote() << "Item Effect: " << (item->graphicsEffect() ? "YES" : "NO")
                                 << " LOD: " << lod;
}

void HxMultiDevCtrl::on_devWantsToMaximize(HxDevItem* itm)
{
    HxDevItem* window = windowForItem(itm);
    if (!window) {
        return;
    }
    const bool isCurrent = window == m_currentItem;
    // maximiseItem leaves the target set, so a second request from the same window arrives here
    // and, for the current window in the focus layout, leads back to that layout. arrange clears
    // the target, so a third request maximises again.
    if (m_maximizeTarget && itm == m_maximizeTarget) {
        if (m_mode == alignFocus && isCurrent) {
            arrange(alignFocus);
        } else {
            m_currentItem = window;
            arrange(alignMaximise);
        }
        return;
    }
    const QList<HxDevItem*> all = windows();
    if (m_mode == alignFocus && !isCurrent) {
        // Windows may have closed since the index was stored, so it is checked before use.
        if (m_cycleIndex >= 0 && m_cycleIndex < all.size()) {
            all.at(m_cycleIndex)->setFocus(Qt::OtherFocusReason);
        }
        arrange(alignFocus);
        return;
    }
    m_maximizeTarget = window;
    later(maximiseDelayMs, &HxMultiDevCtrl::on_maximizeItem);
}

// An expanded panel that reaches out of the view gets the view arranged
// again, once the expansion has settled.
void HxMultiDevCtrl::on_devExpansionChanged(HxDevItem* dev, bool expanded)
{
    HxDevItem* window = windowForItem(dev);
    if (!expanded || !window || !m_view) {
        return;
    }
    const QRectF shape = window->mapRectToScene(window->shape().boundingRect());
    // Allows 10 units above and below: with a view area from 0 to 600, a panel reaching down to
    // 608 is accepted and one reaching 615 starts a new arrangement.
    if (!m_view->sceneRect().adjusted(0, -10, 0, 10).contains(shape)) {
        later(1, &HxMultiDevCtrl::on_cleanupView);
    }
}

void HxMultiDevCtrl::cycleAlignment(int step, int mode)
{
    if (mode != alignRow) {
        arrangeAroundActive(mode);
        return;
    }
    for (HxDevItem* w : windows()) {
        w->setScale(carouselScale);
    }
    // Steps that arrive during a turn are dropped, so the index ends on the full step it was
    // heading for. Step 0 only scales the windows.
    if (m_indexAnimation->state() == QAbstractAnimation::Stopped && step != 0) {
        m_indexAnimation->setStartValue(m_index);
        m_indexAnimation->setEndValue(m_index + step);
        m_indexAnimation->start();
    }
}

// The windows on an ellipse, turned by index (a whole turn per window).
void HxMultiDevCtrl::setIndex(double value)
{
    m_index = value;
    const QList<HxDevItem*> all = windows();
    if (all.isEmpty()) {
        return;
    }
    const QTransform tilt = QTransform().rotate(-20);
    for (int i = 0; i < all.size(); ++i) {
        HxDevItem* w = all.at(i);
        // An index step of 1 moves every window to its neighbour's place. With four windows and
        // index 1, window 0 stands at 90 degrees, where window 1 stood at index 0.
        const double angle = (i + m_index) / all.size() * 2 * M_PI;
        const QRectF bounds = w->sceneBoundingRect();
        // The radii follow each window's own size: one 600 wide swings 500 to either side before
        // the tilt and the fixed shift.
        const QPointF at(std::sin(angle) * bounds.width() / 1.2,
                         std::cos(angle) * bounds.height() / 1.2);
        w->setPos(tilt.map(at) - QPointF(200, 200));
    }
    if (m_scene) {
        m_scene->update();
    }
}

void HxMultiDevCtrl::focusOnActivity(HxDevItem* itm)
{
    if (m_mode != alignFocus && m_mode != alignMaximise) {
        return;
    }
    HxDevItem* window = windowForItem(itm);
    if (!window || window == m_currentItem || window->focusBlock()) {
        return;
    }
    // Counts the delayed runs still to come, while only the latest window is remembered. Requests
    // for A and then B before the first run activate B in both runs, and the second brings the
    // count to 0.
    ++m_activityCount;
    m_activityItem = window;
    qCDebug(hxlib_dbg) << "focusOnActivity";
    later(1, &HxMultiDevCtrl::on_focusOnActivity);
}

// Each delayed run answers one request; requests for a window closed since
// only count down.
void HxMultiDevCtrl::on_focusOnActivity()
{
    HxDevItem* window = m_activityItem ? windowForItem(m_activityItem) : nullptr;
    if (window) {
        setActiveItem(window);
        if (m_scene) {
            // Without an active panel the maximised layout falls back on the head of the rotation,
            // where setActiveItem has normally just put this window.
            m_scene->setActivePanel(nullptr);
        }
        m_currentItem = window;
        window->setSelected(true);
        window->setFocus(Qt::OtherFocusReason);
        arrange(m_mode);
    }
    // Lowered only after arrange, because arrangeFocus reads m_activityItem to mark the window
    // that had the activity.
    if (--m_activityCount <= 0) {
        m_activityItem = nullptr;
        m_activityCount = 0;
    }
}
