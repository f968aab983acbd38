#include "panel/HxBackgroundAssertLoader.h"
#include "panel/HxImageRegistry.h"
#include "panel/HxImageTable.h"
#include "panel/HxPixmapLoader.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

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

TEST(HxBackgroundAssertLoader, FillsTheCacheWithEveryTableImageThroughTheGuiThread)
{
    HxBackgroundAssertLoader loader;
    loader.start();
    ASSERT_TRUE(loader.wait(20000));
    // The decoded images wait in the event queue for the GUI thread.
    QCoreApplication::processEvents();

    const HxImageCacheStats before = imageCacheStats();
    for (size_t i = 0; i < imageTable().size(); ++i) {
        HxImageEntry& entry = imageTable()[i];
        ASSERT_TRUE(entry.key.isValid()) << entry.path.toStdString();
        EXPECT_FALSE(loadCachedPixmap(entry).isNull()) << entry.path.toStdString();
    }
    const HxImageCacheStats after = imageCacheStats();
    EXPECT_EQ(after.hits - before.hits, quint32(imageTable().size()));
    EXPECT_EQ(after.firstLoads, before.firstLoads);
    EXPECT_EQ(after.reloads, before.reloads);
}

} // namespace
