/*
 * Sends mouse events straight to strip buttons and checks the frame they land on and the values
 * they report. ButtonFixture builds a button or a switch with chosen flags, and its press()
 * returns the index after the press and after the release, while the reports collect in order.
 * What a click does depends on the frame count and the flags, so the tests change one of these at
 * a time.
 */
#include "panel/HxStripBtnItem.h"
#include "panel/HxStripSwitchItem.h"
#include "tests/panel/FixtureStrips.h"

#include <gtest/gtest.h>

#include <QGraphicsSceneMouseEvent>

#include <memory>
#include <vector>

namespace {

void click(HxStripItem& item, QEvent::Type type, QPointF pos)
{
    QGraphicsSceneMouseEvent event(type);
    event.setPos(pos);
    event.setButton(Qt::LeftButton);
    // Qt's buttons() tells what is still down, so a release carries none while button() names the
    // one let go.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    // Sent through the scene to this item, so no view or hit test is involved and a position
    // outside the item still reaches it.
    item.scene()->sendEvent(&item, &event);
}

struct ButtonFixture
{
    QGraphicsScene scene;
    HxStripBtnItem* button;
    std::vector<double> reports;

    ButtonFixture(int frames, bool isSwitch, int flagsOn = 0, int flagsOff = 0)
    {
        button =
            isSwitch ? new HxStripSwitchItem(&scene, nullptr) : new HxStripBtnItem(&scene, nullptr);
        // From here the scene owns the button and deletes it with itself.
        scene.addItem(button);
        button->setPixmap(indexStrip(100, 40, frames));
        button->setFrameHeight(40);
        // The default of 0 names no flag and leaves the button's own settings as they are.
        button->setButtonFlag(flagsOn, true);
        button->setButtonFlag(flagsOff, false);
        // Connected last, so nothing reported during the setup gets into reports.
        QObject::connect(button, &HxStripItem::valueChanged, button,
                         [this](double v) { reports.push_back(v); });
    }
    // Presses and releases at x, returns the index after the press and after the release.
    std::pair<int, int> press(double x = 20)
    {
        click(*button, QEvent::GraphicsSceneMousePress, {x, 20});
        const int pressed = button->index();
        click(*button, QEvent::GraphicsSceneMouseRelease, {x, 20});
        return {pressed, button->index()};
    }
};

TEST(HxStripBtnItem, ATwoFrameButtonGoesDownOnThePressReportedAndUpOnTheReleaseSilently)
{
    ButtonFixture f(2, false);
    EXPECT_EQ(f.button->buttonFlags(), 0x101);
    EXPECT_EQ(f.press(), std::make_pair(1, 0));
    EXPECT_EQ(f.reports, std::vector<double>{1.0});
    // Checks what is drawn as well, since the index alone would not show a missed repaint.
    EXPECT_EQ(shownFrame(f.scene, {50, 20}), 0);
}

TEST(HxStripBtnItem, ReleaseReportsWhenAskedAndOnlyOverTheButton)
{
    ButtonFixture f(2, false, HxStripBtnItem::releaseNotifies);
    f.press();
    EXPECT_EQ(f.reports, (std::vector<double>{1.0, 0.0}));
    f.reports.clear();
    click(*f.button, QEvent::GraphicsSceneMousePress, {20, 20});
    // x = 500 lies far off the 100 wide button: it still comes up, but the release goes
    // unreported.
    click(*f.button, QEvent::GraphicsSceneMouseRelease, {500, 20});
    EXPECT_EQ(f.reports, std::vector<double>{1.0});
    EXPECT_EQ(f.button->index(), 0);
}

TEST(HxStripBtnItem, ASwitchTogglesOnEachPressAndReportsIt)
{
    ButtonFixture f(2, true);
    // The switch has the plain button's 0x101 with 0x008 added.
    EXPECT_EQ(f.button->buttonFlags(), 0x109);
    EXPECT_EQ(f.press(), std::make_pair(1, 1));
    EXPECT_EQ(f.press(), std::make_pair(0, 0));
    EXPECT_EQ(f.reports, (std::vector<double>{1.0, 0.0}));
}

TEST(HxStripBtnItem, AFourFrameButtonCyclesOffPressedOnPressed)
{
    ButtonFixture f(4, false, HxStripBtnItem::releaseNotifies);
    // The first click goes 0, 1, 2 and the second 2, 3, 0; with releases reported too, two clicks
    // make four reports.
    EXPECT_EQ(f.press(), std::make_pair(1, 2));
    EXPECT_EQ(f.press(), std::make_pair(3, 0));
    EXPECT_EQ(f.reports.size(), 4u);
}

TEST(HxStripBtnItem, ASplitButtonTakesTheClickedHalf)
{
    ButtonFixture f(2, false, HxStripBtnItem::split | HxStripBtnItem::latching);
    // The right half gives 1 and the left half 0, so a second click at 80 stays at 1 where a
    // toggle would go back.
    EXPECT_EQ(f.press(80), std::make_pair(1, 1));
    EXPECT_EQ(f.press(80), std::make_pair(1, 1));
    EXPECT_EQ(f.press(10), std::make_pair(0, 0));
}

TEST(HxStripBtnItem, WithTrackingTheFrameFollowsThePointerSilently)
{
    // noTracking is on by default and has to be cleared for the frame to follow the pointer.
    ButtonFixture f(2, false, 0, HxStripBtnItem::noTracking);
    click(*f.button, QEvent::GraphicsSceneMousePress, {20, 20});
    click(*f.button, QEvent::GraphicsSceneMouseMove, {500, 20});
    EXPECT_EQ(f.button->index(), 0);
    click(*f.button, QEvent::GraphicsSceneMouseMove, {30, 20});
    EXPECT_EQ(f.button->index(), 1);
    EXPECT_EQ(f.reports, std::vector<double>{1.0});
}

TEST(HxStripBtnItem, ADoubleClickDoesNotPressAgain)
{
    ButtonFixture f(2, true);
    click(*f.button, QEvent::GraphicsSceneMousePress, {20, 20});
    click(*f.button, QEvent::GraphicsSceneMouseRelease, {20, 20});
    // Qt sends this in place of a second press; taken as one, it would toggle the switch back to
    // 0.
    click(*f.button, QEvent::GraphicsSceneMouseDoubleClick, {20, 20});
    EXPECT_EQ(f.button->index(), 1);
}

} // namespace
