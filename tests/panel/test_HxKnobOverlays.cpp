/*
 * Checks the ring drawn around a knob for its heel and toe values, and the markers placed beside
 * parameters. The overlay takes its place and size from the knob it is attached to, and turns each
 * value into an angle at which its dots begin or end. Tests read the shapes directly, and where
 * painting matters they render the scene and look at pixels. The markers get their artwork from
 * the image table, so the test that removes the resources must restore them for the others.
 */
#include "panel/HxExpCtrolOverlay.h"
#include "panel/HxImageTable.h"
#include "panel/HxParamMarker.h"
#include "panel/HxStripItem.h"
#include "tests/panel/FixtureStrips.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QResource>

namespace {

struct OverlayFixture
{
    QGraphicsScene scene;
    HxStripItem* knob = new HxStripItem(&scene, nullptr, QStringLiteral("pot_0"));
    HxExpCtrolOverlay* overlay = new HxExpCtrolOverlay(&scene);

    OverlayFixture()
    {
        scene.addItem(knob);
        // The knob gets its strip and place before the overlay is attached, because the overlay's
        // position and box are expected to match them.
        knob->setPixmap(indexStrip(200, 200, 122));
        knob->setPos(QPointF(1136, 198));
        scene.addItem(overlay);
        overlay->attachTo(knob);
    }
    double dotRadius() const
    {
        // The division is done in whole numbers: with a ring 40 wide and an inner radius of 85 it
        // is 38 / 3 = 12, then 12 + 85 - 4 = 93.
        return int(overlay->ringWidth() - 2) / 3 + overlay->innerRadius() - 4;
    }
    // Renders a single scene unit, so the result is what the overlay paints at that angle together
    // with anything beneath it.
    QRgb pixelAt(double angle)
    {
        const QPointF scenePos = overlay->mapToScene(overlay->pointAt(dotRadius(), angle));
        return renderScene(scene, QRectF(scenePos, QSizeF(1, 1))).pixel(0, 0);
    }
};

TEST(HxExpCtrolOverlay, FitsAroundItsKnob)
{
    OverlayFixture f;
    EXPECT_EQ(f.overlay->pos(), QPointF(1136, 198));
    // The box reaches 25 pixels past the 200 pixel knob on each side, which gives 250.
    EXPECT_EQ(f.overlay->boundingRect(), QRectF(-25, -25, 250, 250));
    EXPECT_DOUBLE_EQ(f.overlay->ringWidth(), 40);
    // Inner radius and ring width add up to 125, half the box, so the ring touches the box's edge.
    EXPECT_DOUBLE_EQ(f.overlay->innerRadius(), 85);
    EXPECT_DOUBLE_EQ(f.overlay->labelRadius(), 111);
    // The gap at the bottom; ring everywhere else.
    const QPointF c = f.overlay->boundingRect().center();
    // A distance of 105 lies between the radii 85 and 125, so just the direction decides. The gap
    // runs from 330 through 0 to 30, with 0 pointing down.
    EXPECT_FALSE(f.overlay->ring().contains(c + QPointF(0, 105)));
    EXPECT_TRUE(f.overlay->ring().contains(c + QPointF(0, -105)));
    EXPECT_TRUE(f.overlay->ring().contains(c + QPointF(-105, 0)));
    EXPECT_DOUBLE_EQ(f.overlay->heelAngle(), 330);
    EXPECT_DOUBLE_EQ(f.overlay->toeAngle(), 30);
}

TEST(HxExpCtrolOverlay, AnglesFollowTheKnobTaper)
{
    EXPECT_DOUBLE_EQ(HxExpCtrolOverlay::angleOf(0), 330);
    // Angles fall as values rise, and the highest value stops a little short of the ring's end at
    // 30.
    EXPECT_NEAR(HxExpCtrolOverlay::angleOf(127), 32.36, 0.01);
    EXPECT_GT(HxExpCtrolOverlay::angleOf(40), HxExpCtrolOverlay::angleOf(90));
}

TEST(HxExpCtrolOverlay, DotsRunFromHeelToToeInTheSweepsColour)
{
    // A heel below the toe fills the up-sweep path and a heel above it the down-sweep path; the
    // other path must be empty.
    const struct
    {
        uint8_t heel;
        uint8_t toe;
        bool up;
    } cases[] = {{0, 127, true}, {127, 0, false}};
    for (const auto& c : cases) {
        OverlayFixture f;
        f.overlay->setHeelToe(c.heel, c.toe);
        const QPainterPath& dots = c.up ? f.overlay->upSweepDots() : f.overlay->downSweepDots();
        const QPainterPath& other = c.up ? f.overlay->downSweepDots() : f.overlay->upSweepDots();
        EXPECT_TRUE(other.isEmpty());
        // One angle near each end of the sweep and one between them; 345, checked after the loop,
        // lies in the gap.
        for (double angle : {32.0, 96.0, 328.0}) {
            EXPECT_TRUE(dots.contains(f.overlay->pointAt(f.dotRadius(), angle))) << angle;
        }
        EXPECT_FALSE(dots.contains(f.overlay->pointAt(f.dotRadius(), 345)));
        // Compares red with green and not the exact colour.
        const QColor shown(f.pixelAt(96));
        if (c.up) {
            EXPECT_GT(shown.green(), shown.red()) << "#afdf87";
        } else {
            EXPECT_GT(shown.red(), shown.green()) << "#df8787";
        }
    }
}

TEST(HxExpCtrolOverlay, EqualHeelAndToeDrawOnlyTheRing)
{
    OverlayFixture f;
    f.overlay->setHeelToe(0, 127);
    const QRgb withDots = f.pixelAt(96);
    // The paths still hold dots for equal values, so the painting has to leave them out; the pixel
    // at 96 shows whether it did.
    f.overlay->setHeelToe(50, 50);
    EXPECT_FALSE(f.overlay->upSweepDots().isEmpty()) << "kept, but not painted";
    EXPECT_NE(f.pixelAt(96), withDots);
}

TEST(HxExpCtrolOverlay, SettingTheToeMovesOnlyTheToe)
{
    OverlayFixture f;
    f.overlay->setHeelToe(20, 60);
    // The flag true selects the toe. The heel of 20 stays below the new toe of 100, so the dots
    // remain in the up-sweep path and now reach further.
    f.overlay->setHeelOrToe(100, true);
    EXPECT_DOUBLE_EQ(f.overlay->toeAngle(), HxExpCtrolOverlay::angleOf(100));
    EXPECT_DOUBLE_EQ(f.overlay->heelAngle(), HxExpCtrolOverlay::angleOf(20));
    EXPECT_TRUE(f.overlay->upSweepDots().contains(
        f.overlay->pointAt(f.dotRadius(), int(HxExpCtrolOverlay::angleOf(100)))));
}

HxDevGUIInfo descriptorOf(HxFidPid_t fidPid)
{
    HxDevGUIInfo d;
    d.fidPid = fidPid;
    return d;
}

TEST(HxParamMarker, StandsUnderItsSlotWithItsProductsLabels)
{
    // An ordinary slot stands at 170 + 300 * slot, so slot 2 is at 770 and slot 5 at 1670. Product
    // 2 with type 3 has places of its own and narrower labels, 240 or 164 wide instead of 300.
    const struct
    {
        HxFidPid_t fidPid;
        int type;
        int slot;
        QPointF place;
        int width;
    } cases[] = {
        {0x120003, 0, 2, {770, 1152}, 300},   {0x120002, 3, 7, {1398, 1286}, 164},
        {0x120002, 3, 9, {1730, 1136}, 240},  {0x120002, 3, 0, {170, 1136}, 240},
        {0x120002, 5, 5, {1670, 1152}, 300},  {0x120003, 12, 6, {1670, 1152}, 300},
        {0x120002, 3, 12, {1730, 1136}, 164},
    };
    for (const auto& c : cases) {
        HxParamMarker marker(1, c.slot, c.type, descriptorOf(c.fidPid), nullptr);
        EXPECT_EQ(marker.position(), c.place) << c.type << "/" << c.slot;
        EXPECT_EQ(marker.strip().width(), c.width) << c.type << "/" << c.slot;
        EXPECT_EQ(marker.frameCount(), 4);
        EXPECT_EQ(marker.currentFrame(), 1);
        EXPECT_EQ(marker.zValue(), 300);
    }
    HxParamMarker second(2, 0, 0, descriptorOf(0x120003), nullptr);
    EXPECT_EQ(second.currentFrame(), 2);
}

TEST(HxParamMarker, SharedStateSwitchesFramesAndTellsWhenItEnds)
{
    HxParamMarker marker(1, 0, 0, descriptorOf(0x120003), nullptr);
    EXPECT_FALSE(marker.setShared(false, false)) << "unchanged";
    // The result is true just on the step from shared to not shared; the start of sharing gives
    // false.
    EXPECT_FALSE(marker.setShared(true, false));
    EXPECT_EQ(marker.currentFrame(), 3);
    EXPECT_TRUE(marker.setShared(false, false));
    EXPECT_EQ(marker.currentFrame(), 1);
    marker.setShared(true, true);
    // With both flags set the marker shows frame 0, with the first alone frame 3, and otherwise
    // the frame of its own number.
    EXPECT_EQ(marker.currentFrame(), 0);
}

TEST(HxParamMarker, FadesInAndOutAndSinksBelowItsSiblingsOncePainted)
{
    QGraphicsScene scene;
    auto* marker = new HxParamMarker(1, 0, 0, descriptorOf(0x120003), nullptr);
    scene.addItem(marker);
    marker->setVisible(false);
    marker->animateVisible(true);
    EXPECT_TRUE(marker->isVisible());
    // The marker changes its z value while it paints, so it has to be rendered before the check.
    renderScene(scene, QRectF(0, 1100, 600, 300));
    EXPECT_EQ(marker->zValue(), -1);
    QElapsedTimer t;
    t.start();
    while (marker->opacity() < 1.0 && t.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_DOUBLE_EQ(marker->opacity(), 1.0);
    marker->animateVisible(false);
    // The timer keeps running from the fade-in, so 6000 is counted from there.
    while (marker->isVisible() && t.elapsed() < 6000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_FALSE(marker->isVisible());
}

TEST(HxParamMarker, WithoutArtworkItShowsATranslucentYellowBox)
{
    const QString rcc = QStringLiteral(KAVRI_RES_RCC_PATH);
    // The artwork is away just while the marker is built, and is back before the first check that
    // could fail, so later tests still find it. The cache is cleared because pixmaps loaded
    // earlier could still come from there.
    ASSERT_TRUE(QResource::unregisterResource(rcc));
    QPixmapCache::clear();
    HxParamMarker marker(1, 0, 0, descriptorOf(0x120003), nullptr);
    ASSERT_TRUE(QResource::registerResource(rcc));
    // The image table found nothing meanwhile; let later users load again.
    QPixmapCache::clear();
    EXPECT_EQ(marker.boundingRect(), QRectF(170, 1152, 110, 100));
    const QColor shown = marker.image().toImage().pixelColor(5, 5);
    // Premultiplied pixels round the colour: at alpha 80, red 238 is stored as about 75 and comes
    // back as about 239.
    EXPECT_NEAR(shown.red(), 0xEE, 3);
    EXPECT_NEAR(shown.green(), 0xEE, 3);
    EXPECT_EQ(shown.blue(), 0);
    EXPECT_EQ(shown.alpha(), 0x50);
}

} // namespace
