/*
 * Checks the arithmetic that places windows in a view, with plain rectangles and sizes instead of
 * real windows. Each layout returns a scale factor and a top-left position per window, and
 * expectPlacements compares these in the order of the input sizes. The row, focus and maximise
 * layouts all scale a window evenly to fit a slot, the rule tested first through fitFactor. The
 * focus layout also takes a cycle index and hands back the next one, which a caller has to keep
 * between calls.
 */
#include "panel/HxWindowArrangement.h"

#include <gtest/gtest.h>

namespace {

struct Expected
{
    double factor;
    QPointF pos;
};

void expectPlacements(const QList<HxWindowPlacement>& got, const QList<Expected>& want,
                      const std::string& name)
{
    // A wrong count leaves this helper at once, before at() can run past the shorter list; the
    // calling test goes on with its next case.
    ASSERT_EQ(got.size(), want.size()) << name;
    for (int i = 0; i < want.size(); ++i) {
        // Placements come in window order, not in slot order, so the main window can stand
        // anywhere in the list.
        EXPECT_EQ(got.at(i).window, i) << name;
        EXPECT_DOUBLE_EQ(got.at(i).factor, want.at(i).factor) << name << " window " << i;
        EXPECT_DOUBLE_EQ(got.at(i).pos.x(), want.at(i).pos.x()) << name << " window " << i;
        EXPECT_DOUBLE_EQ(got.at(i).pos.y(), want.at(i).pos.y()) << name << " window " << i;
    }
}

TEST(HxWindowArrangement, FitKeepsTheAspectAndTakesTheSmallerFactor)
{
    EXPECT_DOUBLE_EQ(HxWindowArrangement::fitFactor({800, 400}, {400, 400}), 0.5);
    EXPECT_DOUBLE_EQ(HxWindowArrangement::fitFactor({200, 400}, {800, 200}), 0.5);
    // Small windows are enlarged too: the width allows 400/100 = 4 and the height 400/50 = 8, and
    // the smaller factor wins.
    EXPECT_DOUBLE_EQ(HxWindowArrangement::fitFactor({100, 50}, {400, 400}), 4.0);
    // An empty side gives factor 1, which avoids a division by zero.
    EXPECT_DOUBLE_EQ(HxWindowArrangement::fitFactor({0, 50}, {400, 400}), 1.0);
}

TEST(HxWindowArrangement, RowPutsEqualCellsSideBySideFromTheLeft)
{
    struct Case
    {
        const char* name;
        QRectF visible;
        QList<QSizeF> sizes;
        QList<Expected> want;
    };
    // Each cell is the view's width divided by the number of windows, and its height is the
    // view's. In the short-window case the cells are 450 x 300: 600 x 200 fits at min(0.75, 1.5) =
    // 0.75 and fills 450, so the next window starts at 10 + 450 = 460. Windows stay at the top of
    // the view, even when it is much taller than they are.
    const Case cases[] = {
        {"three equal windows in 1200 x 400",
         {0, 0, 1200, 400},
         {{800, 400}, {800, 400}, {800, 400}},
         {{0.5, {0, 0}}, {0.5, {400, 0}}, {0.5, {800, 0}}}},
        {"one window fills the width", {-5, -5, 1000, 800}, {{2000, 500}}, {{0.5, {-5, -5}}}},
        {"a short window takes only its fitted width",
         {10, 20, 900, 300},
         {{600, 200}, {300, 300}},
         {{0.75, {10, 20}}, {1.0, {460, 20}}}},
        {"eight windows in a tall view",
         {0, 0, 800, 1000},
         {{200, 100},
          {200, 100},
          {200, 100},
          {200, 100},
          {200, 100},
          {200, 100},
          {200, 100},
          {200, 100}},
         {{0.5, {0, 0}},
          {0.5, {100, 0}},
          {0.5, {200, 0}},
          {0.5, {300, 0}},
          {0.5, {400, 0}},
          {0.5, {500, 0}},
          {0.5, {600, 0}},
          {0.5, {700, 0}}}},
        {"no windows", {0, 0, 100, 100}, {}, {}},
    };
    for (const Case& c : cases) {
        expectPlacements(HxWindowArrangement::row(c.visible, c.sizes), c.want, c.name);
    }
}

TEST(HxWindowArrangement, FocusLayoutGivesOneWindowTheLowerTwoThirds)
{
    using W = HxWindowArrangement::FocusWindow;
    struct Case
    {
        const char* name;
        // The two flags of W are the focus and the wish to take the main slot on activity. When
        // different windows have them, activity wins over the focus.
        QList<W> windows;
        int cycleIndex;
        QList<Expected> want;
        QList<int> main;
        int cycleAfter;
    };
    // 1200 x 900: upper third 300 high; the main slot of two windows is
    // (-40, 275, 1280, 650), of three (-20, 275, 1240, 640); the small slots
    // of three are the right half, then the left half of the upper third.
    const QSizeF w(800, 400);
    // For two windows the main factor is min(1280/800, 650/400) = 1.6, and the other window fits
    // the upper third at 300/400 = 0.75, centred at x = (1200 - 600) / 2 = 300. For three the main
    // factor is min(1240/800, 640/400) = 1.55. With one or four windows there are no placements
    // and the cycle index comes back as it was given.
    const Case cases[] = {
        {"two, the second focused",
         {W{w, false, false}, W{w, true, false}},
         0,
         {{0.75, {300, 0}}, {1.6, {-40, 275}}},
         {1},
         1},
        {"two, the first focused",
         {W{w, true, false}, W{w, false, false}},
         1,
         {{1.6, {-40, 275}}, {0.75, {300, 0}}},
         {0},
         0},
        {"two, none focused: the second toggles the cycle",
         {W{w, false, false}, W{w, false, false}},
         1,
         {{0.75, {300, 0}}, {1.6, {-40, 275}}},
         {1},
         0},
        {"three, none focused",
         {W{w, false, false}, W{w, false, false}, W{w, false, false}},
         1,
         {{0.75, {600, 0}}, {0.75, {0, 0}}, {1.55, {-20, 275}}},
         {2},
         0},
        {"three, the first asked on activity",
         {W{w, false, true}, W{w, false, false}, W{w, false, false}},
         0,
         {{1.55, {-20, 275}}, {0.75, {600, 0}}, {0.75, {0, 0}}},
         {0},
         2},
        {"three, activity first takes the focus from the third",
         {W{w, false, true}, W{w, false, false}, W{w, true, false}},
         0,
         {{1.55, {-20, 275}}, {0.75, {600, 0}}, {0.75, {0, 0}}},
         {0},
         2},
        {"three, the second focused",
         {W{w, false, false}, W{w, true, false}, W{w, false, false}},
         0,
         {{0.75, {600, 0}}, {1.55, {-20, 275}}, {0.75, {0, 0}}},
         {1},
         0},
        {"four windows: nothing moves",
         {W{w, false, false}, W{w, true, false}, W{w, false, false}, W{w, false, false}},
         1,
         {},
         {},
         1},
        {"one window: left to maximising", {W{w, true, false}}, 1, {}, {}, 1},
    };
    for (const Case& c : cases) {
        const HxWindowArrangement::FocusLayout layout =
            HxWindowArrangement::focus({0, 0, 1200, 900}, c.windows, c.cycleIndex);
        expectPlacements(layout.placements, c.want, c.name);
        EXPECT_EQ(layout.mainWindows, c.main) << c.name;
        EXPECT_EQ(layout.cycleIndex, c.cycleAfter) << c.name;
    }
}

TEST(HxWindowArrangement, MaximiseCentresTheCurrentOverTheViewAndTheOthersAt80Percent)
{
    const QList<QSizeF> sizes{{500, 500}, {1000, 250}};
    // The second window fits at 1000/1000 = 1 and is centred on (500, 250), so its top is 250 -
    // 125 = 125. The first would fit at 1 as well, but gets 0.8 of that: 400 x 400 at (300, 50).
    expectPlacements(HxWindowArrangement::maximise({0, 0, 1000, 500}, {500, 250}, sizes, 1),
                     {{0.8, {300, 50}}, {1.0, {0, 125}}}, "second current");
    // Index -1 means no current window, so the second shrinks too: 800 x 200 at (100, 150).
    expectPlacements(HxWindowArrangement::maximise({0, 0, 1000, 500}, {500, 250}, sizes, -1),
                     {{0.8, {300, 50}}, {0.8, {100, 150}}}, "no current");
}

} // namespace
