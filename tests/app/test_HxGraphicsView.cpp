/*
 * Checks that the view emits viewResize on a resize only when its scene holds at least one item.
 */
#include "app/HxGraphicsView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

TEST(GraphicsView, ResizeTellsOnlyWhenTheSceneHoldsItems)
{
    QGraphicsScene scene;
    HxGraphicsView view(nullptr);
    view.setScene(&scene);
    view.resize(300, 200);
    view.show();
    int resized = 0;
    // Connected after the first resize and show, so those are not counted.
    QObject::connect(&view, &HxGraphicsView::viewResize, [&resized] { ++resized; });

    view.resize(400, 250);
    QCoreApplication::processEvents();
    EXPECT_EQ(resized, 0);

    scene.addRect(0, 0, 10, 10);
    view.resize(500, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(resized, 1);
}
