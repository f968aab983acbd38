/*
 * Drives a control made of a strip of frames and checks the frame it ends on and the reports it
 * sends. The tests put an item on a scene through StripFixture, collect its valueChanged signals
 * with record, and feed it events built by mouse, startDrag and wheel, so no window has to be
 * shown. Indexes and values are set directly, while drags and wheel notches are turned into frames
 * by pixel distance, modifiers, zoom and wrap mode. A drag test needs its startDrag before the
 * moves it measures. Pixmaps and a view are created, so a GUI application object must exist before
 * the tests run.
 */
#include "panel/HxGraphicsView.h"
#include "panel/HxKnobTaper.h"
#include "panel/HxStripItem.h"
#include "tests/panel/FixtureStrips.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>

#include <vector>

namespace {

struct Report
{
    double value;
    QString name;
    // False on a press whose value was already reported or set silently, true on a first change.
    bool diff;
};

// Records valueChanged through a lambda: the value, the name and the difference flag.
std::vector<Report>& record(HxStripItem& item, std::vector<Report>& reports)
{
    // The item is the context object, so the connection ends with it. The lambda keeps a reference
    // to the vector, which therefore has to stay alive while the item can still emit. Calling this
    // twice for one item would enter its reports twice.
    QObject::connect(&item, &HxStripItem::valueChanged, &item,
                     [&reports](double v, const QString& n, QGraphicsItem*, bool d) {
                         reports.push_back({v, n, d});
                     });
    return reports;
}

// Sends a mouse event straight to the item, in item coordinates.
void mouse(HxStripItem& item, QEvent::Type type, QPointF pos,
           Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
{
    QGraphicsSceneMouseEvent event(type);
    event.setPos(pos);
    event.setButton(button);
    // Qt gives the buttons still held after the event: the pressed one during a press or a move,
    // none after the release of a single button.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : button);
    event.setModifiers(mods);
    event.setAccepted(true);
    // Going through the item's scene means the item must have been added to one. No hit testing
    // takes place, so a drag may start at y = 100 on a frame 20 pixels high.
    item.scene()->sendEvent(&item, &event);
}

// A press and a first move at the same place: the first move of a drag
// anchors it (its modifier mode is new), later moves turn the control.
void startDrag(HxStripItem& item, QPointF pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    mouse(item, QEvent::GraphicsSceneMousePress, pos, mods);
    mouse(item, QEvent::GraphicsSceneMouseMove, pos, mods);
}

// A delta of 120 is one notch. No direction flag is set on the event, so the item has to learn
// about inverted scrolling elsewhere.
void wheel(HxStripItem& item, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
    event.setDelta(delta);
    event.setOrientation(Qt::Vertical);
    event.setModifiers(mods);
    item.scene()->sendEvent(&item, &event);
}

// A strip on a scene, square frames of 20 pixels unless a frame height is given.
struct StripFixture
{
    QGraphicsScene scene;
    HxStripItem* item;

    explicit StripFixture(int frames, int frameHeight = 0, int width = 20)
    {
        // addItem gives the item to the scene, which deletes it with the fixture; tests must not
        // delete it themselves.
        item = new HxStripItem(&scene, nullptr, QStringLiteral("pot_1"));
        scene.addItem(item);
        item->setPixmap(indexStrip(width, frameHeight > 0 ? frameHeight : width, frames));
        if (frameHeight > 0) {
            item->setFrameHeight(frameHeight);
        }
    }
};

TEST(KnobTaper, TableAndStepsFollowTheSmoothstepCutAfterTenDecimals)
{
    const auto& table = taperTable();
    EXPECT_EQ(table[0], 0.0);
    // Smoothstep 3x² - 2x³ at x = 1/127 is 0.000186000 - 0.000000976 = 0.000185024, here with its
    // ten decimals.
    EXPECT_DOUBLE_EQ(table[1], 0.0001850239);
    EXPECT_DOUBLE_EQ(table[127], 1.0);
    for (size_t i = 1; i < table.size(); ++i) {
        EXPECT_GT(table[i], table[i - 1]) << i;
    }
    // A value equal to a table entry gives the step below it: entry 1 gives 0, entry 64 gives 63
    // and 1.0, entry 127, gives 126. Zero stays at 0, and 1.5, above the last entry, gives 255.
    const struct
    {
        double x;
        int step;
    } cases[] = {{0, 0}, {1.0, 126}, {table[64], 63}, {table[1], 0}, {1.5, 255}, {0.5, 63}};
    for (const auto& c : cases) {
        EXPECT_EQ(valueToStep(c.x), c.step) << c.x;
    }
}

TEST(HxStripItem, ATaperedStripMapsIndexToValueAndValueLinearlyToIndex)
{
    StripFixture f(128);
    f.item->setTaper(true);
    f.item->setIndex(64, false);
    // Reading goes through the taper: smoothstep at 64/127 is 0.5059.
    EXPECT_NEAR(f.item->value(), 0.5059, 1e-4);
    // Setting does not pass through the table: 0.5 x 127 = 63.5 lands on frame 63. The value then
    // read back is the taper at 63/127, 0.4941, so a set value need not come back unchanged.
    f.item->setValue(0.5);
    EXPECT_EQ(f.item->index(), 63);
    EXPECT_NEAR(f.item->value(), 0.4941, 1e-4);
}

// The device model hands a control value v of a parameter with N values as
// v / (N - 1); k / 22 × 22 and the like land a hair below k in floating point.
TEST(HxStripItem, AFractionOfTheLastFrameLandsOnItsOwnFrame)
{
    for (int frames = 2; frames <= 128; ++frames) {
        StripFixture f(frames);
        for (int k = 0; k < frames; ++k) {
            // Cutting the product down to a whole number without a small allowance would show
            // frame k - 1 for some of these fractions.
            f.item->setValue(double(k) / (frames - 1), false);
            ASSERT_EQ(f.item->index(), k) << k << " of " << frames << " frames";
        }
    }
}

TEST(HxStripItem, IndexesOutsideTheStripWrapOrStop)
{
    const struct
    {
        int index;
        bool wrap;
        int expected;
    } cases[] = {{-1, true, 9}, {-1, false, 0}, {10, true, 0}, {10, false, 9}, {4, false, 4}};
    for (const auto& c : cases) {
        StripFixture f(10);
        f.item->setWrap(c.wrap);
        f.item->setIndex(c.index, false);
        EXPECT_EQ(f.item->index(), c.expected) << c.index << " wrap " << c.wrap;
        // The drawn frame is checked as well as the index, since the index could be right while
        // the old frame is still painted.
        EXPECT_EQ(shownFrame(f.scene, {10, 10}), c.expected);
    }
}

TEST(HxStripItem, ATwoFrameStripReportsEveryChangeOthersOnlyNewValues)
{
    for (int frames : {2, 10}) {
        StripFixture f(frames);
        std::vector<Report> reports;
        record(*f.item, reports);
        f.item->setIndex(5, true);
        f.item->setIndex(5, true);
        // Setting the same index again is a second report on a two-frame strip, and no report on
        // one with ten frames. Index 5 lies outside the two-frame strip, yet both calls still
        // count there.
        EXPECT_EQ(reports.size(), frames == 2 ? 2u : 1u) << frames;
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports[0].name, QStringLiteral("pot_1"));
        EXPECT_TRUE(reports[0].diff);
    }
}

TEST(HxStripItem, APressReportsTheValueWithNoDifferenceWhenUnchanged)
{
    StripFixture f(100);
    std::vector<Report> reports;
    record(*f.item, reports);
    f.item->setIndex(40, true);
    mouse(*f.item, QEvent::GraphicsSceneMousePress, {10, 10});
    // One report comes from setIndex and one from the press, although the press turns nothing.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[1].diff);
}

// Values the pedal sets are shown silently and count as reported: pressing
// the knob afterwards sends nothing back, and a drag goes on from the shown frame.
TEST(HxStripItem, ASilentSetIsNotSentBackAndDoesNotMakeTheDragJump)
{
    StripFixture f(122, 0, 200);
    f.item->setTaper(true);
    std::vector<Report> reports;
    record(*f.item, reports);
    f.item->setIndexSilently(70);
    startDrag(*f.item, {100, 100});
    // The single report is the press. Neither the silent set nor the anchoring move adds one.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].diff);

    mouse(*f.item, QEvent::GraphicsSceneMouseMove, {100, 90}); // up 10 px
    const int afterFirstMove = f.item->index();
    EXPECT_GT(afterFirstMove, 70);
    f.item->setIndexSilently(30); // the pedal answers mid-drag
    mouse(*f.item, QEvent::GraphicsSceneMouseMove, {100, 89});
    // A drag that kept its own running position would carry on from above 70. One pixel on from
    // frame 30 may change the index by one at most.
    EXPECT_LE(std::abs(f.item->index() - 30), 1) << "the drag continues from the shown frame";
}

TEST(HxStripItem, ChangingModifiersMidDragReanchorsIt)
{
    StripFixture f(300);
    startDrag(*f.item, {10, 100});
    mouse(*f.item, QEvent::GraphicsSceneMouseMove, {10, 60});
    EXPECT_EQ(f.item->index(), 40);
    // This move changes the mode, so its 10 pixels are given up and y = 50 becomes the new anchor.
    // Counting them with Shift would give 30 x 0.35 = 10.5 and end on 50 instead of 47.
    mouse(*f.item, QEvent::GraphicsSceneMouseMove, {10, 50}, Qt::ShiftModifier);
    EXPECT_EQ(f.item->index(), 40) << "the new mode starts where the drag is";
    mouse(*f.item, QEvent::GraphicsSceneMouseMove, {10, 30}, Qt::ShiftModifier);
    EXPECT_EQ(f.item->index(), 47); // 20 px x 0.35
}

TEST(HxStripItem, DragsMoveFramesByPixelsTimesSensitivity)
{
    // Pairs of distances sit on both sides of a frame border, and the fraction is dropped: 5/6 =
    // 0.83 stays on 0 and 6.1/6 = 1.02 reaches 1. With Shift, 17 x 0.35 / 6 = 0.99 and 17.2 x 0.35
    // / 6 = 1.003. With Ctrl, 41 x 1.35 = 55.35 gives 55.
    const struct
    {
        int frames;
        Qt::KeyboardModifiers mods;
        double dy; // upwards, in pixels
        int expectedIndex;
    } cases[] = {
        // A two-step knob: 2/300 x 25 = 1/6 frame per pixel.
        {2, Qt::NoModifier, 5, 0},
        {2, Qt::NoModifier, 6.1, 1},
        {2, Qt::ShiftModifier, 17, 0},
        {2, Qt::ShiftModifier, 17.2, 1},
        // 300 frames: one frame per pixel, Ctrl 1.35 frames.
        {300, Qt::NoModifier, 40, 40},
        {300, Qt::ControlModifier, 41, 55},
    };
    for (const auto& c : cases) {
        StripFixture f(c.frames);
        startDrag(*f.item, {10, 100}, c.mods);
        mouse(*f.item, QEvent::GraphicsSceneMouseMove, {10, 100 - c.dy}, c.mods);
        EXPECT_EQ(f.item->index(), c.expectedIndex) << c.frames << " dy " << c.dy;
    }
}

TEST(HxStripItem, ZoomedInDragsMoveFewerFrames)
{
    // The drag is 70 pixels long, one frame per pixel when not slowed. At 3.5 it still moves 70
    // frames, at 4.0 it moves 70 x 2/4 = 35 and at 7.0 it moves 70 x 2/7 = 20.
    const struct
    {
        double levelOfDetail;
        int expectedIndex;
    } cases[] = {{3.5, 70}, {4.0, 35}, {7.0, 20}};
    for (const auto& c : cases) {
        StripFixture f(300);
        QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&target);
        p.scale(c.levelOfDetail, c.levelOfDetail);
        QStyleOptionGraphicsItem option;
        option.exposedRect = f.item->boundingRect();
        // The item learns the zoom from the painter's scale while it paints, so this has to come
        // before the drag.
        f.item->paint(&p, &option, nullptr);
        p.end();
        startDrag(*f.item, {10, 100});
        mouse(*f.item, QEvent::GraphicsSceneMouseMove, {10, 30});
        EXPECT_EQ(f.item->index(), c.expectedIndex) << c.levelOfDetail;
    }
}

TEST(HxStripItem, AWrappingDragMovesOneFrameAtATime)
{
    StripFixture f(300);
    f.item->setWrap(true);
    startDrag(*f.item, {10, 100});
    // Distance does not count here, just direction: 40 pixels up give one frame, 90 down take one
    // back, and 10 more down wrap from 0 to 299.
    mouse(*f.item, QEvent::GraphicsSceneMouseMove, {10, 60});
    EXPECT_EQ(f.item->index(), 1);
    mouse(*f.item, QEvent::GraphicsSceneMouseMove, {10, 150});
    EXPECT_EQ(f.item->index(), 0);
    mouse(*f.item, QEvent::GraphicsSceneMouseMove, {10, 160});
    EXPECT_EQ(f.item->index(), 299);
}

TEST(HxStripItem, WheelNotchesStepByTheStripsFactor)
{
    // A notch moves an offset in strip pixels, which is then divided by the frame height of 100.
    // Twelve frames move 2.5 x 120 = 300 pixels, or 3 frames; ten frames move 180 pixels, and 1.8
    // is cut to 1. With 100 frames a notch is 24 frames, 36 with Ctrl and a single one with Shift.
    const struct
    {
        int frames;
        bool wrap;
        int start;
        int delta;
        Qt::KeyboardModifiers mods;
        int expected;
    } cases[] = {
        {12, true, 11, 120, Qt::NoModifier, 2},   // 1100 + 300 above 1200 wraps to 200
        {12, false, 11, 120, Qt::NoModifier, 11}, // stops at the span, index kept at 11
        {12, false, 0, 120, Qt::NoModifier, 3},
        {10, false, 0, 120, Qt::NoModifier, 1}, // 1.5 x 120 = 180 px
        {100, false, 0, 120, Qt::NoModifier, 24},
        {100, false, 0, 120, Qt::ShiftModifier, 1},
        {100, false, 0, 120, Qt::ControlModifier, 36},
        {100, false, 5, -120, Qt::NoModifier, 0},
    };
    for (const auto& c : cases) {
        StripFixture f(c.frames, 100, 20);
        f.item->setWrap(c.wrap);
        // Starts such as 5 and 11 lie above 1 and are taken as frame indexes, not as fractions of
        // the last frame.
        f.item->setValue(c.start);
        wheel(*f.item, c.delta, c.mods);
        EXPECT_EQ(f.item->index(), c.expected)
            << c.frames << " frames from " << c.start << " delta " << c.delta;
    }
}

TEST(HxStripItem, TheWheelFollowsTheViewsInvertedScrolling)
{
    StripFixture f(100, 100, 20);
    // The central view learns the direction from the user's wheel; this one
    // before it shows the strip, so that the wheel reaches no item.
    HxGraphicsView view(nullptr);
    QWheelEvent inverted(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, true);
    QCoreApplication::sendEvent(view.viewport(), &inverted);
    ASSERT_TRUE(view.invertedScrolling());
    view.setScene(&f.scene);
    f.item->setValue(50);
    wheel(*f.item, 120);
    // The same notch that adds 24 frames on a strip of 100 now takes them away: 50 - 24 = 26.
    EXPECT_EQ(f.item->index(), 26);
}

TEST(HxStripItem, AStripWithoutArtworkHasNoFramesAndShowsNothing)
{
    QGraphicsScene scene;
    auto* item = new HxStripItem(&scene, nullptr, QStringLiteral("pot_0"));
    scene.addItem(item);
    item->setPixmap(QPixmap());
    // With a null pixmap a frame height alone must not produce frames, and the sets below must
    // neither move the index nor report.
    item->setFrameHeight(100);
    std::vector<Report> reports;
    record(*item, reports);
    item->setIndex(3, true);
    item->setValue(0.5);
    EXPECT_EQ(item->frameCount(), 0);
    EXPECT_EQ(item->index(), 0);
    EXPECT_TRUE(reports.empty());
    const QImage image = renderScene(scene, QRectF(0, 0, 50, 50));
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
}

TEST(HxStripItem, ANonSquareStripTakesItsFrameHeight)
{
    StripFixture f(6, 40, 100);
    EXPECT_EQ(f.item->frameCount(), 6);
    EXPECT_EQ(f.item->boundingRect(), QRectF(0, 0, 100, 40));
    f.item->setIndex(4, false);
    EXPECT_EQ(shownFrame(f.scene, {90, 35}), 4);
    // Not square: hit testing uses the whole frame.
    EXPECT_TRUE(f.item->shape().contains(QPointF(1, 1)));
}

TEST(HxStripItem, ASquareStripHitsOnItsEllipseAndANewPixmapAddsOne)
{
    StripFixture f(4, 0, 100);
    // The corner point is about 66 pixels from the centre (50, 50), outside the radius of 50.
    EXPECT_FALSE(f.item->shape().contains(QPointF(3, 3)));
    EXPECT_TRUE(f.item->shape().contains(QPointF(50, 50)));
    f.item->setPixmap(indexStrip(200, 200, 4));
    // This point lies outside the old ellipse, so it hits once the hit area has followed the
    // larger pixmap.
    EXPECT_TRUE(f.item->shape().contains(QPointF(150, 150)));
    EXPECT_TRUE(f.item->shape().contains(QPointF(50, 50)));
}

TEST(HxStripItem, TheValuePushKnobHitsOnItsUpperLeftFace)
{
    QGraphicsScene scene;
    auto* item = new HxStripItem(&scene, nullptr, QStringLiteral("DefaultsPushknobVALUE"));
    item->setPixmap(indexStrip(280, 280, 2));
    EXPECT_TRUE(item->shape().contains(QPointF(95, 95)));
    EXPECT_FALSE(item->shape().contains(QPointF(250, 250)));
    // The item was not handed to the scene with addItem, so the test deletes it.
    delete item;
}

} // namespace
