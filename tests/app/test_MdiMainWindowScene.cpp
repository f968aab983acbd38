/*
 * Puts two pedals side by side in the main window, widens it from 1300 to 1700 and checks that
 * they form a gapless row again without a second call to arrange.
 */
#include "app/MdiMainWindow.h"
#include "panel/HxDevItem.h"
#include "panel/HxGraphicsView.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"

#include "tests/app/AppTestSupport.h"
#include "tests/devices/ModelConnection.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QtTest/QTest>

namespace {

struct MainWindowScene : ::testing::Test
{
    AppTestFolders folders;
    WorkingFolder working{true};
};

TEST_F(MainWindowScene, ResizingTheViewRepeatsTheLastArrangement)
{
    MdiMainWindow window;
    window.resize(1300, 800);
    showStarted(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    HxMultiDevCtrl* ctrl = window.deviceCtrl();
    ASSERT_NE(ctrl, nullptr);
    HxMultiDev* first = ctrl->createDevice(modelConnection(1, allFeatures), QStringLiteral("SN1"));
    HxMultiDev* second = ctrl->createDevice(modelConnection(3, allFeatures), QStringLiteral("SN3"));
    ASSERT_TRUE(first && second);
    ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(processEventsUntil([ctrl] { return !ctrl->isAnimating(); }));
    // Read only once the animation has ended, or the rest of the first move would pass for an
    // effect of the resize.
    const QPointF before = second->window()->pos();

    window.resize(1700, 800);
    // Both conditions are needed: right after the resize nothing may be animating yet, and a
    // changed position alone may be one from the middle of the move.
    ASSERT_TRUE(processEventsUntil(
        [&] { return second->window()->pos() != before && !ctrl->isAnimating(); }));
    EXPECT_EQ(ctrl->arrangementMode(), HxMultiDevCtrl::alignRow);
    // Side by side as the windows show themselves.
    const QRectF left = first->window()->shownSceneRect();
    const QRectF right = second->window()->shownSceneRect();
    EXPECT_NEAR(right.top(), left.top(), 1e-6);
    EXPECT_NEAR(right.left(), left.right(), 1e-6);
}

} // namespace
