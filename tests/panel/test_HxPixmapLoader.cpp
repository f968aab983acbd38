#include "panel/HxBackgroundAssertLoader.h"
#include "panel/HxImageRegistry.h"
#include "panel/HxImageTable.h"
#include "panel/HxPixmapLoader.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPixmapCache>
#include <QSemaphore>
#include <QThreadPool>

#include <thread>

namespace {

quint32 bytesOf(const QPixmap& p)
{
    return quint32(qint64(p.depth()) * p.width() * p.height() / 8);
}

TEST(LoadCachedPixmap, CountsAFirstLoadThenAHitThenAReloadAfterEviction)
{
    HxImageEntry entry{{}, HxImageRegistry::defaultsPath("Switch2STEPS")};

    const HxImageCacheStats before = imageCacheStats();
    const QPixmap first = loadCachedPixmap(entry);
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(entry.key.isValid());
    const quint32 bytes = bytesOf(first);
    EXPECT_EQ(bytes, quint32(first.depth() * 44 * 272 / 8));
    HxImageCacheStats after = imageCacheStats();
    EXPECT_EQ(after.firstLoads - before.firstLoads, 1u);
    EXPECT_EQ(after.firstLoadBytes - before.firstLoadBytes, bytes);
    EXPECT_EQ(after.totalBytes - before.totalBytes, bytes);
    EXPECT_EQ(after.hits, before.hits);

    const QPixmap second = loadCachedPixmap(entry);
    EXPECT_EQ(second.cacheKey(), first.cacheKey());
    const HxImageCacheStats hit = imageCacheStats();
    EXPECT_EQ(hit.hits - after.hits, 1u);
    EXPECT_EQ(hit.totalBytes, after.totalBytes);

    QPixmapCache::remove(entry.key);
    const QPixmap third = loadCachedPixmap(entry);
    EXPECT_FALSE(third.isNull());
    const HxImageCacheStats reloaded = imageCacheStats();
    EXPECT_EQ(reloaded.reloads - hit.reloads, 1u);
    EXPECT_EQ(reloaded.firstLoads, hit.firstLoads);
    EXPECT_EQ(reloaded.firstLoadBytes, hit.firstLoadBytes);
    EXPECT_EQ(reloaded.totalBytes - hit.totalBytes, bytes);
}

TEST(LoadCachedPixmap, AMissingFileGivesANullPixmapCountedAsALoadOfNoBytes)
{
    HxImageEntry entry{{}, QStringLiteral(":/ui/res/shared/DefaultsNoSuchImage.png")};
    const HxImageCacheStats before = imageCacheStats();
    EXPECT_TRUE(loadCachedPixmap(entry).isNull());
    const HxImageCacheStats after = imageCacheStats();
    EXPECT_EQ(after.firstLoads - before.firstLoads, 1u);
    EXPECT_EQ(after.totalBytes, before.totalBytes);
}

TEST(LoadCachedPixmap, RefusesOtherThreadsWithoutTouchingTheCache)
{
    LogCapture log;
    HxImageEntry entry{{}, HxImageRegistry::defaultsPath("Tabs")};
    const HxImageCacheStats before = imageCacheStats();
    QPixmap result;
    std::thread worker([&] { result = loadCachedPixmap(entry); });
    worker.join();
    EXPECT_TRUE(result.isNull());
    EXPECT_FALSE(entry.key.isValid());
    const HxImageCacheStats after = imageCacheStats();
    EXPECT_EQ(after.firstLoads, before.firstLoads);
    EXPECT_TRUE(log.lines(QtWarningMsg).join('\n').contains(QStringLiteral("off the GUI thread")))
        << log.lines().join('\n').toStdString();
}

// A pool whose one thread is held until release(), so that what is queued
// behind it has not begun.
struct HeldPool
{
    HeldPool()
    {
        pool.setMaxThreadCount(1);
        pool.start([this] { gate.acquire(); });
    }
    ~HeldPool()
    {
        release();
        pool.waitForDone();
    }
    void release()
    {
        if (!released) {
            gate.release();
            released = true;
        }
    }
    QThreadPool pool;
    QSemaphore gate;
    bool released = false;
};

TEST(PreloadPixmaps, ThePreloadedImageIsTheOneTheLoaderWouldReadAndCountsAsItsFirstLoad)
{
    dropPreloads();
    HxImageEntry entry{{}, HxImageRegistry::defaultsPath("Knobswitchsmall5STEPS")};
    HxImageEntry alreadyCached{{}, HxImageRegistry::defaultsPath("Knobswitchsmall6STEPS")};
    ASSERT_FALSE(loadCachedPixmap(alreadyCached).isNull());
    QThreadPool pool;
    preloadPixmaps(&pool, {&entry, &alreadyCached, &entry});
    EXPECT_EQ(pendingPreloads(), 1) << "one decode per image, none for what the cache holds";
    ASSERT_TRUE(pool.waitForDone(20000));

    const HxImageCacheStats before = imageCacheStats();
    const QPixmap preloaded = loadCachedPixmap(entry);
    const HxImageCacheStats after = imageCacheStats();
    EXPECT_EQ(pendingPreloads(), 0);
    EXPECT_EQ(after.firstLoads - before.firstLoads, 1u);
    EXPECT_EQ(after.firstLoadBytes - before.firstLoadBytes, bytesOf(preloaded));
    const QImage read = QPixmap(entry.path).toImage();
    EXPECT_EQ(preloaded.toImage(), read);
    EXPECT_EQ(preloaded.toImage().format(), read.format());
    EXPECT_EQ(loadCachedPixmap(entry).cacheKey(), preloaded.cacheKey()) << "then a hit";
}

TEST(PreloadPixmaps, AnImageNoThreadHasBegunIsDecodedByTheGuiThreadOnce)
{
    dropPreloads();
    HxImageEntry entry{{}, HxImageRegistry::defaultsPath("Knobswitchsmall7STEPS")};
    HeldPool held;
    preloadPixmaps(&held.pool, {&entry});
    ASSERT_EQ(pendingPreloads(), 1);
    const QPixmap pixmap = loadCachedPixmap(entry);
    EXPECT_FALSE(pixmap.isNull());
    EXPECT_EQ(pendingPreloads(), 0);
    // The queued decode finds the image taken and does nothing.
    held.release();
    ASSERT_TRUE(held.pool.waitForDone(20000));
    const HxImageCacheStats before = imageCacheStats();
    EXPECT_EQ(loadCachedPixmap(entry).cacheKey(), pixmap.cacheKey());
    EXPECT_EQ(imageCacheStats().hits - before.hits, 1u);
}

TEST(PreloadPixmaps, DroppedPreloadsAreNotDecodedAndTheLoaderReadsTheFileItself)
{
    dropPreloads();
    HxImageEntry entry{{}, HxImageRegistry::defaultsPath("Knobswitchsmall8STEPS")};
    HeldPool held;
    preloadPixmaps(&held.pool, {&entry});
    dropPreloads();
    EXPECT_EQ(pendingPreloads(), 0);
    held.release();
    ASSERT_TRUE(held.pool.waitForDone(20000));
    EXPECT_FALSE(loadCachedPixmap(entry).isNull());
}

TEST(PreloadPixmaps, AMissingFileGivesANullPixmapAsWithoutAPreload)
{
    dropPreloads();
    HxImageEntry entry{{}, QStringLiteral(":/ui/res/shared/DefaultsNoSuchImage.png")};
    QThreadPool pool;
    preloadPixmaps(&pool, {&entry});
    ASSERT_TRUE(pool.waitForDone(20000));
    const HxImageCacheStats before = imageCacheStats();
    EXPECT_TRUE(loadCachedPixmap(entry).isNull());
    EXPECT_EQ(imageCacheStats().firstLoads - before.firstLoads, 1u);
}

TEST(HxBackgroundAssertLoader, EndingItGivesUpTheDecodesNotBegunAndWaitsForTheRest)
{
    dropPreloads();
    QPixmapCache::clear();
    {
        HxBackgroundAssertLoader loader;
        QVector<HxImageEntry*> all;
        for (HxImageEntry& entry : imageTable()) {
            all.append(&entry);
        }
        loader.preload(all);
        EXPECT_GT(pendingPreloads(), 0);
    }
    // Nothing is left that a thread could still read the artwork for.
    EXPECT_EQ(pendingPreloads(), 0);
    QPixmapCache::clear();
}

} // namespace
