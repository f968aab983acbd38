/*
 * Draws strip items off screen to check that saving memory does not change the picture. An item
 * given an image entry decodes nothing until it is drawn, may then hold just the frame it shows,
 * and lets go of it when hidden. A cached pixmap goes once nothing shows it any more, so the tests
 * drop their own handles before checking that.
 */
#include "panel/HxImageEntry.h"
#include "panel/HxImageRegistry.h"
#include "panel/HxImageTable.h"
#include "panel/HxPixmapLoader.h"
#include "panel/HxStripItem.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QPainter>
#include <QPixmapCache>

namespace {

constexpr HxFidPid_t ostrel = 0x120003;

// The item as a view at that zoom draws it, smoothed when scaled.
QImage drawn(HxStripItem* item, double scale)
{
    const QRectF at = item->sceneBoundingRect();
    QImage image((at.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage is uninitialised, so transparent parts would otherwise differ from one drawing
    // to the next.
    image.fill(Qt::black);
    QPainter painter(&image);
    // At 1.0 the pixels are copied as they are; smoothing would matter only when scaled, where it
    // can blend in rows next to the frame.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1.0);
    // Drawing is also what makes a deferred item load its pixels.
    item->scene()->render(&painter, image.rect(), at);
    return image;
}

HxStripItem* addStrip(QGraphicsScene& scene)
{
    auto* item = new HxStripItem(&scene, nullptr, QStringLiteral("strip"));
    scene.addItem(item);
    return item;
}

TEST(HxStripItem, ALargeStripHeldAFrameAtATimeDrawsEveryFrameAsTheWholeStrip)
{
    HxImageEntry& entry = *productImageEntry(imgDeepEditPanels, ostrel);
    QGraphicsScene framewise;
    QGraphicsScene whole;
    HxStripItem* held = addStrip(framewise);
    held->setImage(entry);
    held->setFrameHeight(492);
    HxStripItem* full = addStrip(whole);
    full->setPixmap(QPixmap(entry.path));
    full->setFrameHeight(492);
    // The strip is 6396 rows high, and 6396 / 492 = 13.
    ASSERT_EQ(held->frameCount(), 13);
    ASSERT_EQ(full->frameCount(), 13);
    EXPECT_TRUE(held->pixmapDeferred()) << "nothing decoded before it is drawn";

    // The first and last frames have no neighbour on one side, frame 5 has one on both.
    for (int frame : {0, 5, 12}) {
        held->setIndexSilently(frame);
        full->setIndexSilently(frame);
        for (double scale : {1.0, 0.37}) {
            EXPECT_EQ(drawn(held, scale), drawn(full, scale)) << frame << " at " << scale;
        }
        EXPECT_TRUE(held->holdsShownFrameOnly());
        // Some rows beyond the frame are allowed, but fewer than 984 in total, so two whole frames
        // would fail.
        EXPECT_LT(held->pixmap().height(), 2 * held->frameHeight()) << "one frame";
    }

    held->hide();
    EXPECT_TRUE(held->pixmapDeferred()) << "hidden, it lets go of its frame";
    held->show();
    EXPECT_EQ(drawn(held, 1.0), drawn(full, 1.0));
}

TEST(HxStripItem, AHiddenBackdropLetsGoOfItsPixelsUnlessAnotherStillShowsThem)
{
    // An entry of the test's own, so its key is not shared with items outside this test.
    HxImageEntry entry{{}, HxImageRegistry::normalPanelPath(ostrel)};
    QGraphicsScene scene;
    HxStripItem* first = addStrip(scene);
    first->setImage(entry);
    const QImage shown = drawn(first, 1.0);
    ASSERT_FALSE(first->pixmapDeferred());

    // A second window's backdrop finds it in the cache.
    HxStripItem* second = addStrip(scene);
    second->setImage(entry);
    first->hide();
    EXPECT_TRUE(first->pixmapDeferred());
    QPixmap cached;
    EXPECT_TRUE(QPixmapCache::find(entry.key, &cached)) << "the second still shows it";
    // This handle would keep the pixmap in use and the cache from letting go of it when the second
    // item hides.
    cached = QPixmap();

    second->hide();
    EXPECT_FALSE(QPixmapCache::find(entry.key, &cached)) << "nothing shows it";
    const HxImageCacheStats before = imageCacheStats();
    first->show();
    // Showing the item again is not enough; this drawing does the reload counted below.
    EXPECT_EQ(drawn(first, 1.0), shown);
    EXPECT_EQ(imageCacheStats().reloads - before.reloads, 1u);
}

} // namespace
