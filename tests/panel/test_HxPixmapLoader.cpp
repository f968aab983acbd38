/*
 * Loads artwork by three routes and checks what arrives: a whole pixmap through QPixmapCache, rows
 * cut from a strip held as bands, and images decoded ahead on a thread pool. The load counters,
 * the cache and the pending preloads are shared across the process, so the tests compare counters
 * before and after a step, and the preload tests begin with dropPreloads(). HeldPool fixes the
 * order between the GUI thread and a worker, and LargeStrip writes an image big enough to be
 * banded.
 */
#include "panel/HxBackgroundAssertLoader.h"
#include "panel/HxImageRegistry.h"
#include "panel/HxImageTable.h"
#include "panel/HxPixmapLoader.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPixmapCache>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <thread>

namespace {

quint32 bytesOf(const QPixmap& p)
{
    // The depth is widened first, so the whole product is taken in 64 bits: 44 x 272 pixels at
    // depth 32 are 382976 bits, or 47872 bytes.
    return quint32(qint64(p.depth()) * p.width() * p.height() / 8);
}

TEST(LoadCachedPixmap, CountsAFirstLoadThenAHitThenAReloadAfterEviction)
{
    // The key starts out invalid, and the first load fills it in.
    HxImageEntry entry{{}, HxImageRegistry::defaultsPath("Switch2STEPS")};

    const HxImageCacheStats before = imageCacheStats();
    const QPixmap first = loadCachedPixmap(entry);
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(entry.key.isValid());
    const quint32 bytes = bytesOf(first);
    // The size of the whole strip in the file, so a load that gave back a single frame would fail
    // here.
    EXPECT_EQ(bytes, quint32(first.depth() * 44 * 272 / 8));
    HxImageCacheStats after = imageCacheStats();
    EXPECT_EQ(after.firstLoads - before.firstLoads, 1u);
    EXPECT_EQ(after.firstLoadBytes - before.firstLoadBytes, bytes);
    EXPECT_EQ(after.totalBytes - before.totalBytes, bytes);
    EXPECT_EQ(after.hits, before.hits);

    const QPixmap second = loadCachedPixmap(entry);
    // Equal cache keys mean both pixmaps share the same pixel data; a second decode would give an
    // equal picture under another key.
    EXPECT_EQ(second.cacheKey(), first.cacheKey());
    const HxImageCacheStats hit = imageCacheStats();
    EXPECT_EQ(hit.hits - after.hits, 1u);
    EXPECT_EQ(hit.totalBytes, after.totalBytes);

    // The entry leaves the cache although first and second still hold the pixels, so the next load
    // has to count as a reload.
    QPixmapCache::remove(entry.key);
    const QPixmap third = loadCachedPixmap(entry);
    EXPECT_FALSE(third.isNull());
    const HxImageCacheStats reloaded = imageCacheStats();
    EXPECT_EQ(reloaded.reloads - hit.reloads, 1u);
    EXPECT_EQ(reloaded.firstLoads, hit.firstLoads);
    EXPECT_EQ(reloaded.firstLoadBytes, hit.firstLoadBytes);
    // A reload adds to totalBytes and leaves firstLoadBytes alone, so the gap between the two is
    // what was decoded again after eviction.
    EXPECT_EQ(reloaded.totalBytes - hit.totalBytes, bytes);
}

// A failed load still counts as a first load, but it adds no bytes.
TEST(LoadCachedPixmap, AMissingFileGivesANullPixmapCountedAsALoadOfNoBytes)
{
    HxImageEntry entry{{}, QStringLiteral(":/ui/res/shared/DefaultsNoSuchImage.png")};
    const HxImageCacheStats before = imageCacheStats();
    EXPECT_TRUE(loadCachedPixmap(entry).isNull());
    const HxImageCacheStats after = imageCacheStats();
    EXPECT_EQ(after.firstLoads - before.firstLoads, 1u);
    EXPECT_EQ(after.totalBytes, before.totalBytes);
}

// QPixmap belongs to the GUI thread, so a call from elsewhere gets a null pixmap and a logged
// warning, and neither the key nor the first-load counter changes.
TEST(LoadCachedPixmap, RefusesOtherThreadsWithoutTouchingTheCache)
{
    LogCapture log;
    HxImageEntry entry{{}, HxImageRegistry::defaultsPath("Tabs")};
    const HxImageCacheStats before = imageCacheStats();
    QPixmap result;
    std::thread worker([&] { result = loadCachedPixmap(entry); });
    // Joining before the checks makes the worker's writes to result and entry visible here without
    // a lock.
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
        // One thread and a semaphore with no permits: the first task blocks in acquire(), and
        // whatever is queued later has to wait.
        pool.setMaxThreadCount(1);
        pool.start([this] { gate.acquire(); });
    }
    ~HeldPool()
    {
        // The gate must open before the wait, or waitForDone() would block for good. This also
        // covers a test that leaves early through a failed ASSERT. The wait keeps gate alive for
        // the task, since gate is destroyed before pool.
        release();
        pool.waitForDone();
    }
    void release()
    {
        // Tests release by hand and the destructor releases again; the flag keeps that to one
        // permit.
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
    // Preloads left by an earlier test would be counted in pendingPreloads() below.
    dropPreloads();
    HxImageEntry entry{{}, HxImageRegistry::defaultsPath("Knobswitchsmall5STEPS")};
    HxImageEntry alreadyCached{{}, HxImageRegistry::defaultsPath("Knobswitchsmall6STEPS")};
    ASSERT_FALSE(loadCachedPixmap(alreadyCached).isNull());
    QThreadPool pool;
    // Three pointers, one decode: the second entry is already in the cache and the third repeats
    // the first.
    preloadPixmaps(&pool, {&entry, &alreadyCached, &entry});
    EXPECT_EQ(pendingPreloads(), 1) << "one decode per image, none for what the cache holds";
    // With the worker finished, the load below takes the route where the decoded image is ready
    // and waiting.
    ASSERT_TRUE(pool.waitForDone(20000));

    // Taken after the decode, so the difference shows that a preload is counted when the loader
    // hands the image out, not when a thread decodes it.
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
    // The pool's thread is blocked, so this decode stays queued and the loader has to take the
    // image over itself.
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
    // A hit with the same cache key shows that the late task did not put another pixmap in place
    // of the one in use.
    EXPECT_EQ(imageCacheStats().hits - before.hits, 1u);
}

TEST(PreloadPixmaps, DroppedPreloadsAreNotDecodedAndTheLoaderReadsTheFileItself)
{
    dropPreloads();
    HxImageEntry entry{{}, HxImageRegistry::defaultsPath("Knobswitchsmall8STEPS")};
    HeldPool held;
    preloadPixmaps(&held.pool, {&entry});
    // Dropping comes before the gate opens, so the queued task still runs but finds its image
    // given up.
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
    // The failure is counted when the loader asks for the image, as it is without a preload.
    EXPECT_EQ(imageCacheStats().firstLoads - before.firstLoads, 1u);
}

TEST(HxBackgroundAssertLoader, EndingItGivesUpTheDecodesNotBegunAndWaitsForTheRest)
{
    dropPreloads();
    // What the cache holds is not preloaded, so it is emptied first to leave the table's images to
    // decode.
    QPixmapCache::clear();
    {
        HxBackgroundAssertLoader loader;
        QVector<HxImageEntry*> all;
        for (HxImageEntry& entry : imageTable()) {
            // The loader gets pointers into the table itself, so the entries have to outlive it;
            // the inner block ends the loader first.
            all.append(&entry);
        }
        loader.preload(all);
        EXPECT_GT(pendingPreloads(), 0);
    }
    // Nothing is left that a thread could still read the artwork for.
    EXPECT_EQ(pendingPreloads(), 0);
    QPixmapCache::clear();
}

// A strip of its own, large enough to be kept as bands (16 MB decoded, in
// frames of 1024 rows), each row its own shade; in a folder of the test's.
struct LargeStrip
{
    LargeStrip()
    {
        QImage image(1024, 4096, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Red and green together hold the row number, so rows 0 and 256 differ (green 0
                // and 1) although red repeats. Blue changes after 16 columns. Full alpha keeps the
                // values the same when the premultiplied format is converted.
                row[x] = qRgba(y & 0xFF, (y >> 8) & 0xFF, x >> 4, 255);
            }
        }
        entry.path = folder.filePath(QStringLiteral("strip.png"));
        // EXPECT, because a fatal assertion cannot be used in a constructor.
        EXPECT_TRUE(image.save(entry.path));
    }
    QImage rows(int y, int h) const
    {
        // Reads the file afresh, so the expected rows owe nothing to the loader. QImage::copy
        // fills rows beyond the image with zeros, so callers pass a height already cut to the
        // strip.
        return QImage(entry.path).convertToFormat(QImage::Format_ARGB32).copy(0, y, 1024, h);
    }
    static QImage plain(const QPixmap& pixmap)
    {
        // Both sides are brought to ARGB32, so a comparison is about pixels and not about how a
        // pixmap stores them.
        return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // Removes the file when the strip goes, so entry.path is good for as long as this object
    // lives.
    QTemporaryDir folder;
    HxImageEntry entry;
};

TEST(LoadCachedRows, CountsItsFirstRowsAsTheFirstLoadAndKeepsTheImageOutOfThePixmapCache)
{
    LargeStrip strip;
    const HxImageCacheStats before = imageCacheStats();
    const QPixmap rows = loadCachedRows(strip.entry, 1024, 1024);
    EXPECT_EQ(LargeStrip::plain(rows), strip.rows(1024, 1024));
    const HxImageCacheStats after = imageCacheStats();
    EXPECT_EQ(after.firstLoads - before.firstLoads, 1u);
    // The bytes counted are those of the 1024 rows handed out, a quarter of the strip, not of the
    // whole image.
    EXPECT_EQ(after.firstLoadBytes - before.firstLoadBytes, bytesOf(rows));
    EXPECT_TRUE(heldAsBands(strip.entry));
    QPixmap cached;
    EXPECT_FALSE(QPixmapCache::find(strip.entry.key, &cached));

    // Rows 4000 to 4199 are asked for and the strip ends at 4095, which leaves 96. These rows were
    // not asked for before, yet they count as a hit because the strip is already held.
    EXPECT_EQ(LargeStrip::plain(loadCachedRows(strip.entry, 4000, 200)), strip.rows(4000, 96))
        << "cut to the strip";
    EXPECT_EQ(imageCacheStats().hits - after.hits, 1u);
    EXPECT_EQ(imageCacheStats().firstLoads, after.firstLoads);

    clearStripBands();
    EXPECT_FALSE(heldAsBands(strip.entry)) << "forgotten, as a cleared cache forgets";
    const HxImageCacheStats cleared = imageCacheStats();
    EXPECT_EQ(LargeStrip::plain(loadCachedRows(strip.entry, 0, 8)), strip.rows(0, 8));
    EXPECT_EQ(imageCacheStats().firstLoads - cleared.firstLoads, 1u);

    HxImageEntry missing{{}, QStringLiteral(":/ui/res/shared/DefaultsNoSuchImage.png")};
    EXPECT_TRUE(loadCachedRows(missing, 0, 10).isNull());
    EXPECT_FALSE(heldAsBands(missing));
}

TEST(LoadCachedRows, AStripTheGuiThreadDecodesGetsItsBandsOnTheBandingPool)
{
    LargeStrip strip;
    QThreadPool pool;
    // The banding pool is a process-wide setting, so the old one is put back before the local pool
    // is destroyed.
    QThreadPool* const previous = currentBandingPool();
    setBandingPool(&pool);
    EXPECT_EQ(LargeStrip::plain(loadCachedRows(strip.entry, 0, 1024)), strip.rows(0, 1024));
    // The rows come back without waiting for the bands, so the pool has to finish before
    // heldAsBands() can be checked.
    ASSERT_TRUE(pool.waitForDone(20000));
    setBandingPool(previous);
    EXPECT_TRUE(heldAsBands(strip.entry));
    EXPECT_EQ(LargeStrip::plain(loadCachedRows(strip.entry, 3072, 1024)), strip.rows(3072, 1024));
}

TEST(PreloadPixmaps, ALargeStripIsPreloadedAsBandsAndADroppedOneIsNotDecoded)
{
    dropPreloads();
    LargeStrip dropped;
    {
        HeldPool held;
        preloadPixmaps(&held.pool, {&dropped.entry});
        EXPECT_EQ(pendingPreloads(), 1);
        dropPreloads();
        EXPECT_EQ(pendingPreloads(), 0);
        held.release();
        ASSERT_TRUE(held.pool.waitForDone(20000));
    }
    // The released task ran after the drop and left no bands behind.
    EXPECT_FALSE(heldAsBands(dropped.entry));

    LargeStrip strip;
    QThreadPool pool;
    // The same strip twice still makes one pending preload.
    preloadPixmaps(&pool, {&strip.entry, &strip.entry});
    EXPECT_EQ(pendingPreloads(), 1);
    ASSERT_TRUE(pool.waitForDone(20000));
    EXPECT_TRUE(heldAsBands(strip.entry));
    QPixmap cached;
    EXPECT_FALSE(QPixmapCache::find(strip.entry.key, &cached)) << "not decoded whole";
    const HxImageCacheStats before = imageCacheStats();
    EXPECT_EQ(LargeStrip::plain(loadCachedRows(strip.entry, 2048, 1024)), strip.rows(2048, 1024));
    EXPECT_EQ(imageCacheStats().firstLoads - before.firstLoads, 1u);
    EXPECT_EQ(pendingPreloads(), 0);
}

TEST(ReleaseCachedPixmap, LetsGoOfAnImageNothingElseHoldsAndKeepsOneStillShown)
{
    HxImageEntry entry{{}, HxImageRegistry::defaultsPath("Knobswitchlarge12STEPS")};
    QPixmap held = loadCachedPixmap(entry);
    // A second handle on the same pixel data stands for another item showing the image.
    QPixmap other = held;
    ASSERT_FALSE(held.isNull());

    releaseCachedPixmap(entry, held);
    EXPECT_TRUE(held.isNull());
    QPixmap found;
    ASSERT_TRUE(QPixmapCache::find(entry.key, &found)) << "still shown by another";
    EXPECT_EQ(found.cacheKey(), other.cacheKey());
    // This handle also shares the pixels and would count as a holder in the release below.
    found = QPixmap();

    releaseCachedPixmap(entry, other);
    EXPECT_FALSE(QPixmapCache::find(entry.key, &found));
    const HxImageCacheStats before = imageCacheStats();
    EXPECT_FALSE(loadCachedPixmap(entry).isNull());
    EXPECT_EQ(imageCacheStats().reloads - before.reloads, 1u);
}

TEST(KeptAsBands, LargeStripsOfLargeFramesOnly)
{
    struct Case
    {
        const char* what;
        QSize size;
        int frameHeight;
        bool banded;
    };
    // Size alone does not decide. At four bytes a pixel the knob strip has 19520000 bytes, more
    // than the encoder's 15360000, and is refused for its frames of 200 rows. The one-frame
    // backdrop would gain nothing from being split, and a frame height of 0 rules out even the
    // largest strip.
    const Case cases[] = {
        {"deep-edit backdrop", {1880, 6396}, 492, true},
        {"effect-type encoder", {400, 9600}, 400, true},
        {"knob: frames too small", {200, 24400}, 200, false},
        {"backdrop of one frame", {2080, 1800}, 2080, false},
        {"small strip", {136, 2176}, 136, false},
        {"no frame height", {1880, 6396}, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keptAsBands(c.size, c.frameHeight), c.banded) << c.what;
    }
}

} // namespace
