#include "connection/HxConCheck.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>

TEST(HxConCheck, StaysHiddenAndInertBesideAShownWindow)
{
    QWidget mainWindow;
    HxConCheck check(&mainWindow);
    mainWindow.show();
    QDeadlineTimer deadline(200);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(check.view().isVisible());
    EXPECT_TRUE(check.view().toPlainText().isEmpty());
    EXPECT_DOUBLE_EQ(check.view().windowOpacity(), 1.0);
    EXPECT_EQ(check.view().styleSheet(), QStringLiteral("background-color:#E1F5FE;color:#FFF176"));
    EXPECT_TRUE(check.view().windowFlags() & Qt::SplashScreen);
    EXPECT_TRUE(check.view().testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(check.view().sizeHint(), QSize(1024, 1024));
    EXPECT_EQ(check.owner(), &mainWindow);
}

TEST(HxConCheck, AFadeStepOfTheFramelessTimeLineFadesOutWithoutDividingByZero)
{
    HxConCheck check(nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(&check, "fadeStep"));
    EXPECT_TRUE(check.view().toHtml().contains(QStringLiteral(">1<")));
    EXPECT_DOUBLE_EQ(check.view().windowOpacity(), 0.0);
    EXPECT_FALSE(check.view().isVisible());
}
