#include "app/HxGraphicsView.h"
#include "app/MdiMainWindow.h"
#include "panel/HxDevItem.h"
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
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    HxMultiDevCtrl* ctrl = window.deviceCtrl();
    ASSERT_NE(ctrl, nullptr);
    HxMultiDev* first = ctrl->createDevice(modelConnection(1, allFeatures), QStringLiteral("SN1"));
    HxMultiDev* second = ctrl->createDevice(modelConnection(3, allFeatures), QStringLiteral("SN3"));
    ASSERT_TRUE(first && second);
    ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(processEventsUntil([ctrl] { return !ctrl->isAnimating(); }));
    const QPointF before = second->window()->pos();

    window.resize(1700, 800);
    ASSERT_TRUE(processEventsUntil(
        [&] { return second->window()->pos() != before && !ctrl->isAnimating(); }));
    EXPECT_EQ(ctrl->arrangementMode(), HxMultiDevCtrl::alignRow);
    EXPECT_EQ(second->window()->pos().y(), first->window()->pos().y());
    EXPECT_NEAR(second->window()->pos().x(),
                first->window()->pos().x() + first->window()->sceneBoundingRect().width(), 1e-6);
}

} // namespace
