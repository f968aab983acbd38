/*
 * Checks two things the view tells its owner: a resize, reported only while the scene holds items,
 * and the scroll direction, taken from the inverted flag of a wheel event. The direction is held
 * after that first event, so the order of the wheel calls matters.
 */
#include "panel/HxGraphicsView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QWheelEvent>

TEST(GraphicsView, ResizeTellsOnlyWhenTheSceneHoldsItems)
{
    QGraphicsScene scene;
    HxGraphicsView view(nullptr);
    view.setScene(&scene);
    view.resize(300, 200);
    view.show();
    int resized = 0;
    QObject::connect(&view, &HxGraphicsView::viewResize, [&resized] { ++resized; });

    view.resize(400, 250);
    QCoreApplication::processEvents();
    EXPECT_EQ(resized, 0);

    scene.addRect(0, 0, 10, 10);
    view.resize(500, 300);
    // Lets pending resize events reach the view before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(resized, 1);
}

TEST(GraphicsView, TheFirstWheelAfterAPauseTellsTheScrollDirection)
{
    QGraphicsScene scene;
    HxGraphicsView view(nullptr);
    view.setScene(&scene);
    // Position, delta and phase are the same in each call, so just the inverted flag can change
    // the result.
    const auto wheel = [&view](bool inverted) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, inverted);
        QCoreApplication::sendEvent(view.viewport(), &event);
    };
    EXPECT_FALSE(view.invertedScrolling());
    wheel(true);
    EXPECT_TRUE(view.invertedScrolling()) << "the first wheel counts as after a pause";
    wheel(false);
    EXPECT_TRUE(view.invertedScrolling()) << "within 3 s the direction stays";
}
