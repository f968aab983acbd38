/*
 * Turns window sizes and a visible rect into placements, without touching a window itself. Each
 * arrangement picks a slot for a window, takes the uniform factor from fitFactor() and derives the
 * top-left position from the scaled size. The functions share no state: the focus arrangement's
 * cycle index goes in as an argument and comes back in the layout, so the caller has to carry it
 * over.
 */
#include "panel/HxWindowArrangement.h"

#include <algorithm>

double HxWindowArrangement::fitFactor(const QSizeF& current, const QSizeF& target)
{
    // An empty size would make the ratios below divide by zero.
    if (current.isEmpty()) {
        return 1.0;
    }
    const QSizeF fitted = current.scaled(target, Qt::KeepAspectRatio);
    // The two ratios agree except for rounding, and the smaller one keeps both sides inside the
    // target. A 200x100 window in a 100x100 target is fitted to 100x50, which gives 0.5.
    return std::min(fitted.height() / current.height(), fitted.width() / current.width());
}

QList<HxWindowPlacement> HxWindowArrangement::row(const QRectF& visible, const QList<QSizeF>& sizes)
{
    QList<HxWindowPlacement> placements;
    if (sizes.isEmpty()) {
        return placements;
    }
    const QSizeF cell(visible.width() / sizes.size(), visible.height());
    double x = visible.left();
    for (int i = 0; i < sizes.size(); ++i) {
        const double factor = fitFactor(sizes.at(i), cell);
        placements.append({i, factor, QPointF(x, visible.top())});
        // Advances by the fitted width, not the cell's, so the room narrow windows leave unused
        // gathers at the right end of the row.
        x += sizes.at(i).width() * factor;
    }
    return placements;
}

HxWindowPlacement HxWindowArrangement::centredInSlot(int window, const QSizeF& size,
                                                     const QRectF& slot)
{
    const double factor = fitFactor(size, slot.size());
    const double width = size.width() * factor;
    // Centred across the slot only; vertically the window sits at the slot's top.
    return {window, factor, QPointF(slot.left() + (slot.width() - width) / 2, slot.top())};
}

// The windows are walked in order with a slot state: a window that has the
// keyboard focus (until one took the main slot and with it the focus), the
// one that asked for focus on activity, and whatever comes once the small
// slots are taken go to the main slot; the others fill the small slots.
HxWindowArrangement::FocusLayout
HxWindowArrangement::focus(const QRectF& visible, const QList<FocusWindow>& windows, int cycleIndex)
{
    FocusLayout layout;
    layout.cycleIndex = cycleIndex;
    const int n = windows.size();
    if (n != 2 && n != 3) {
        return layout;
    }
    const double third = visible.height() / 3;
    const QRectF upper(visible.left(), visible.top(), visible.width(), third);
    QRectF main(visible.left(), visible.top() + third, visible.width(), visible.height() - third);
    QList<QRectF> small;
    if (n == 2) {
        small = {upper};
        // The main window may reach 25 units up into the small strip and past the visible rect on
        // the other three sides.
        main.adjust(-40, -25, 40, 50);
    } else {
        const double half = upper.width() / 2;
        small = {QRectF(upper.left() + half, upper.top(), half, third),
                 QRectF(upper.left(), upper.top(), half, third)};
        main.adjust(-20, -25, 20, 40);
    }
    const int lastState = n; // every small slot taken
    int state = 1;
    for (int i = 0; i < n; ++i) {
        const FocusWindow& w = windows.at(i);
        const bool focused = w.focused && layout.mainWindows.isEmpty();
        if (focused || w.activity || state == lastState) {
            layout.placements.append(centredInSlot(i, w.size, main));
            layout.mainWindows.append(i);
            if (n == 2) {
                // Once the small slot is taken the index flips between 0 and 1; before that, a
                // focused or active window sets it to 0.
                layout.cycleIndex = state == lastState ? (layout.cycleIndex == 0 ? 1 : 0) : 0;
            } else if (state == lastState) {
                layout.cycleIndex = layout.cycleIndex + 1 >= 2 ? 0 : layout.cycleIndex + 1;
            } else {
                // State 1 gives 2 and state 2 gives 0, whatever index came in.
                layout.cycleIndex = state + 1 > 2 ? 0 : state + 1;
            }
            continue;
        }
        // The state is below n here, so state - 1 is a valid index into the small slots.
        layout.placements.append(centredInSlot(i, w.size, small.at(state - 1)));
        ++state;
    }
    return layout;
}

QList<HxWindowPlacement> HxWindowArrangement::maximise(const QRectF& visible, const QPointF& centre,
                                                       const QList<QSizeF>& sizes, int current)
{
    const QSizeF most(visible.width() * 0.8, visible.height() * 0.8);
    QList<HxWindowPlacement> placements;
    for (int i = 0; i < sizes.size(); ++i) {
        const double factor = fitFactor(sizes.at(i), i == current ? visible.size() : most);
        const QSizeF fitted = sizes.at(i) * factor;
        placements.append({i, factor, centre - QPointF(fitted.width() / 2, fitted.height() / 2)});
    }
    return placements;
}
