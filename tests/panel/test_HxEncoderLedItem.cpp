/*
 * Drives an encoder and a lamp, each alone in its own scene, with made-up mouse events, and checks
 * the frames they show and the signals they send. The strips are numbered frame by frame, so
 * shownFrame can tell from the rendered scene which frame is up. The encoder's release and the
 * lamp's pulse run on timers, so these tests turn the event loop until the result arrives or a
 * time limit passes.
 */
#include "panel/HxEncoderItem.h"
#include "panel/HxLedItem.h"
#include "tests/panel/FixtureStrips.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>

#include <vector>

namespace {

// Hands the event straight to the item, so no hit test against its shape takes place; the item
// must already be in a scene. The fixed position is the middle of the 400 pixel encoder frame.
void send(QGraphicsItem& item, QEvent::Type type)
{
    QGraphicsSceneMouseEvent event(type);
    event.setPos({200, 200});
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    item.scene()->sendEvent(&item, &event);
}

struct EncoderFixture
{
    QGraphicsScene scene;
    // The scene takes ownership in addItem, so this pointer is not deleted here.
    HxEncoderItem* encoder = new HxEncoderItem(&scene);
    std::vector<std::pair<double, QString>> reports;

    explicit EncoderFixture(bool pushButton)
    {
        scene.addItem(encoder);
        encoder->setControlName(QStringLiteral("enc_0"));
        encoder->setPixmap(indexStrip(400, 400, 24));
        encoder->setHasPushButton(pushButton);
        encoder->setFrameHeight(400);
        // The lambda keeps a pointer to the fixture, so a fixture must not be copied or moved once
        // built.
        QObject::connect(encoder, &HxEncoderItem::buttonStateChanged, encoder,
                         [this](double v, const QString& n, QGraphicsItem*, bool diff) {
                             EXPECT_TRUE(diff);
                             reports.emplace_back(v, n);
                         });
    }
    // Returns as soon as n reports are in, or false when ms milliseconds have passed. Asking for
    // one report more than expected, with a short limit, checks that no further one follows.
    bool waitForReports(size_t n, int ms = 2000)
    {
        QElapsedTimer t;
        t.start();
        while (reports.size() < n && t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return reports.size() >= n;
    }
};

TEST(HxEncoderItem, WithThePushButtonHalfTheFramesArePushedPositions)
{
    EncoderFixture f(true);
    EXPECT_EQ(f.encoder->frameCount(), 12);
    f.encoder->setIndex(5, false);
    EXPECT_EQ(shownFrame(f.scene, {200, 200}), 5);
    send(*f.encoder, QEvent::GraphicsSceneMouseDoubleClick);
    // The 24 frames split into 12 positions and their 12 pushed forms, so position 5 pushed is
    // frame 5 + 12 = 17.
    EXPECT_EQ(shownFrame(f.scene, {200, 200}), 17);
    EXPECT_TRUE(f.reports.empty()) << "pushing reports nothing";
    ASSERT_TRUE(f.waitForReports(1));
    EXPECT_EQ(f.reports[0], std::make_pair(1.0, QStringLiteral("enc_0.btn")));
    EXPECT_EQ(shownFrame(f.scene, {200, 200}), 5);
    // Wraps past its last position.
    f.encoder->setIndex(12, false);
    // Positions run from 0 to 11, so 12 comes round to 0.
    EXPECT_EQ(f.encoder->index(), 0);
}

TEST(HxEncoderItem, TwoDoubleClicksReleaseAndReportOnce)
{
    EncoderFixture f(true);
    send(*f.encoder, QEvent::GraphicsSceneMouseDoubleClick);
    // No event is processed between the two, so the second arrives while the encoder is still
    // pushed and must not start a second release.
    send(*f.encoder, QEvent::GraphicsSceneMouseDoubleClick);
    ASSERT_TRUE(f.waitForReports(1));
    EXPECT_FALSE(f.waitForReports(2, 300));
}

TEST(HxEncoderItem, WithoutThePushButtonItStillReportsTheRelease)
{
    EncoderFixture f(false);
    EXPECT_EQ(f.encoder->frameCount(), 24);
    f.encoder->setIndex(5, false);
    send(*f.encoder, QEvent::GraphicsSceneMouseDoubleClick);
    // All 24 frames are positions here, so there is no pushed form to show and frame 5 stays.
    EXPECT_EQ(shownFrame(f.scene, {200, 200}), 5);
    EXPECT_TRUE(f.waitForReports(1));
}

TEST(HxEncoderItem, OnlyTheFaceTakesTheMouseAndMissingArtworkGivesNoFrames)
{
    EncoderFixture f(true);
    EXPECT_TRUE(f.encoder->shape().contains(QPointF(183, 183)));
    EXPECT_FALSE(f.encoder->shape().contains(QPointF(20, 20)));
    EXPECT_FALSE(f.encoder->shape().contains(QPointF(380, 380)));

    QGraphicsScene scene;
    HxEncoderItem bare(&scene);
    bare.setHasPushButton(true);
    bare.setPixmap(QPixmap());
    bare.setFrameHeight(400);
    // The empty pixmap has to give 0 frames even with a frame height set and the push button
    // halving the count.
    EXPECT_EQ(bare.frameCount(), 0);
}

struct LedFixture
{
    QGraphicsScene scene;
    HxLedItem* led = new HxLedItem(&scene, nullptr);

    LedFixture()
    {
        scene.addItem(led);
        led->setControlName(QStringLiteral("led_0"));
        // 72 frames of 60 by 60 pixels make three colour groups of 24 levels each.
        led->setPixmap(indexStrip(60, 60, 72));
        led->setFrameHeight(60);
    }
};

TEST(HxLedItem, ColourGroupsAreRampsOfTheStrip)
{
    const struct
    {
        int group;
        int level;
        int frame;
    } cases[] = {{0, 0, 0}, {0, 23, 23}, {1, 5, 29}, {2, 0, 48}, {2, 23, 71}};
    // The frame shown is group * 24 + level: group 1 at level 5 gives 29, and group 2 at level 23
    // gives 71, the last of the strip.
    for (const auto& c : cases) {
        LedFixture f;
        EXPECT_EQ(f.led->frameCount(), 24);
        f.led->setColourGroup(c.group);
        f.led->setIdx(c.level);
        EXPECT_EQ(shownFrame(f.scene, {30, 30}), c.frame) << c.group << "/" << c.level;
    }
    LedFixture f;
    f.led->setColourGroup(2);
    // Groups run from 0 to 2. Both 3 and -1 are ignored, not clamped, since a clamped -1 would
    // have left group 0.
    f.led->setColourGroup(3);
    f.led->setColourGroup(-1);
    EXPECT_EQ(f.led->colourGroup(), 2);
}

TEST(HxLedItem, AClickReportsTheLampsValueAndLeavesItAlone)
{
    LedFixture f;
    f.led->setIdx(12);
    std::vector<std::pair<double, QString>> clicks;
    QObject::connect(f.led, &HxLedItem::itemClicked, f.led,
                     [&](double v, const QString& n) { clicks.emplace_back(v, n); });
    QSignalSpy changes(f.led, &HxStripItem::valueChanged);
    send(*f.led, QEvent::GraphicsSceneMousePress);
    ASSERT_EQ(clicks.size(), 1u);
    // Levels run from 0 to 23, so the value is the level divided by the highest level, not by the
    // count of 24.
    EXPECT_DOUBLE_EQ(clicks[0].first, 12.0 / 23);
    EXPECT_EQ(clicks[0].second, QStringLiteral("led_0.btn"));
    EXPECT_EQ(f.led->index(), 12);
    EXPECT_EQ(changes.count(), 0);
}

TEST(HxLedItem, APulseRisesToTenBelowTheTopAndFallsAgain)
{
    LedFixture f;
    f.led->pulse(400);
    bool reachedTop = false;
    bool fellAfterTop = false;
    int highest = 0;
    QElapsedTimer t;
    t.start();
    while (!fellAfterTop && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int level = f.led->index();
        highest = std::max(highest, level);
        reachedTop = reachedTop || level == 14;
        // A level below 14 counts as the fall only once 14 has been seen; otherwise the rise would
        // end the loop at its first step.
        fellAfterTop = reachedTop && level < 14;
    }
    EXPECT_EQ(highest, 14);
    EXPECT_TRUE(fellAfterTop);
}

} // namespace
