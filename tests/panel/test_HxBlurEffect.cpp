/*
 * Checks that the blur radius follows an item's y position and that the scene manager adds or
 * removes the effect by level of detail. The radius is read after a render, since drawing is what
 * updates it.
 */
#include "panel/HxBlurEffect.h"
#include "panel/HxMultiDevCtrl.h"

#include <gtest/gtest.h>

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPointer>

TEST(HxBlurEffect, BlursTheMoreTheHigherTheItemStands)
{
    QGraphicsScene scene(0, 0, 400, 400);
    auto* item = new QGraphicsRectItem(0, 0, 50, 50);
    item->setBrush(Qt::red);
    scene.addItem(item);
    auto* blur = new HxBlurEffect(item);
    item->setGraphicsEffect(blur);
    // The expected radii fit one unit for every 32 that y lies below 200, held between 0 and 3:
    // 136 gives 64 / 32 = 2, and 0 stays at 3.
    const struct
    {
        double y;
        double radius;
    } cases[] = {{136, 2}, {200, 0}, {300, 0}, {104, 3}, {0, 3}, {168, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        item->setY(c.y);
        // The radius follows the item when it is drawn.
        QImage image(400, 400, QImage::Format_ARGB32);
        QPainter painter(&image);
        scene.render(&painter);
        EXPECT_DOUBLE_EQ(blur->blurRadius(), c.radius);
        EXPECT_DOUBLE_EQ(HxBlurEffect::radiusAt(c.y), c.radius);
    }
}

TEST(HxBlurEffect, TheSceneManagerBlursOnlyWindowsSeenFromFarAway)
{
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    HxMultiDevCtrl ctrl(&view, &scene);
    auto* item = new QGraphicsRectItem(0, 0, 50, 50);
    scene.addItem(item);

    ctrl.on_levelOfDetailChange(item, 0.05);
    // The QPointer turns null when the effect is destroyed, so the later check proves that it was
    // deleted and not just detached from the item.
    QPointer<QGraphicsEffect> effect = item->graphicsEffect();
    ASSERT_TRUE(qobject_cast<HxBlurEffect*>(effect));
    ctrl.on_levelOfDetailChange(item, 0.01);
    EXPECT_EQ(item->graphicsEffect(), effect.data()) << "an item keeps its one effect";
    ctrl.on_levelOfDetailChange(item, 0.5);
    EXPECT_EQ(item->graphicsEffect(), nullptr);
    EXPECT_TRUE(effect.isNull());
    ctrl.on_levelOfDetailChange(nullptr, 0.05);
}
