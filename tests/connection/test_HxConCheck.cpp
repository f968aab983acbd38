/*
 * Checks that an HxConCheck emits no notice by itself while events run, and that one fade step
 * called by hand ends at opacity zero.
 */
#include "connection/HxConCheck.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

TEST(HxConCheck, StaysInertAndKeepsItsOwner)
{
    QObject owner;
    HxConCheck check(&owner);
    int steps = 0;
    QObject::connect(&check, &HxConCheck::noticeChanged, [&steps] { ++steps; });
    // Events are pumped for 200 ms so that a timer started by the constructor would have time to
    // show itself.
    QDeadlineTimer deadline(200);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(steps, 0) << "nothing starts the fade";
    EXPECT_EQ(check.owner(), &owner);
}

TEST(HxConCheck, AFadeStepOfTheFramelessTimeLineFadesOutWithoutDividingByZero)
{
    HxConCheck check(nullptr);
    QString html;
    // Starting at -1 shows that the signal really came, since the expected opacity is 0.
    double opacity = -1;
    QObject::connect(&check, &HxConCheck::noticeChanged, [&](const QString& text, double shown) {
        html = text;
        opacity = shown;
    });
    // Called by name through the meta-object; within one thread the call is direct, so the results
    // are there when it returns.
    ASSERT_TRUE(QMetaObject::invokeMethod(&check, "fadeStep"));
    EXPECT_EQ(html, QStringLiteral("<br><br><br><center><H1>1</H1></center>"));
    EXPECT_DOUBLE_EQ(opacity, 0.0);
}
