/*
 * Checks that the connection check window's view stays hidden, both while events run beside a
 * shown main window and after a single fade step.
 */
#include "app/HxConCheckWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>

TEST(HxConCheckWindow, StaysHiddenBesideAShownWindow)
{
    QWidget mainWindow;
    HxConCheckWindow window(&mainWindow);
    mainWindow.show();
    // Events run for 200 ms so that timers started by the window get the chance to show the view.
    QDeadlineTimer deadline(200);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const HxHtmlView& view = window.view();
    EXPECT_FALSE(view.isVisible());
    EXPECT_TRUE(view.toPlainText().isEmpty());
    EXPECT_DOUBLE_EQ(view.windowOpacity(), 1.0);
    EXPECT_EQ(view.styleSheet(), QStringLiteral("background-color:#E1F5FE;color:#FFF176"));
    EXPECT_TRUE(view.windowFlags() & Qt::SplashScreen);
    EXPECT_TRUE(view.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(view.sizeHint(), QSize(1024, 1024));
    EXPECT_EQ(window.owner(), &mainWindow);
}

TEST(HxConCheckWindow, AFadeStepReachesTheViewAndLeavesItHidden)
{
    HxConCheckWindow window(nullptr);
    // check() gives const access only, and fadeStep is called by name through the meta-object
    // system, so renaming it fails here at run time, not when compiling.
    auto* check = const_cast<HxConCheck*>(&window.check());
    ASSERT_TRUE(QMetaObject::invokeMethod(check, "fadeStep"));
    EXPECT_TRUE(window.view().toHtml().contains(QStringLiteral(">1<")));
    EXPECT_DOUBLE_EQ(window.view().windowOpacity(), 0.0);
    EXPECT_FALSE(window.view().isVisible());
}
