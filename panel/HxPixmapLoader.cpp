#include "panel/HxPixmapLoader.h"

#include "cmn/qt/qcmn/HxOnceJob.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxStripBands.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// One image on its way from a preload: decoded by a pool thread, or by the
// GUI thread when it needs the image before any thread has begun.
using PendingDecode = HxOnceJob<QImage>;

// A large film strip, kept as its bands of rows. Whoever claims it first
// decodes it; the whole image serves the first frames asked for while its
// bands are made, and is let go once they are.
struct StripDecode
{
    QString path;
    QMutex mutex;
    QWaitCondition ready;
    bool claimed = false;
    bool failed = false;
    QImage whole;
    std::shared_ptr<const HxStripBands> bands;
    // Guarded by loaderMutex: rows have been handed out.
    bool taken = false;
};

// Decoded bytes from which an image counts as large.
constexpr qint64 largeBytes = 8 * 1024 * 1024;
// The smallest frame a large strip is kept in bands for: knobs' frames are
// smaller, and a dragged knob changes frames at every step, where inflating
// would cost; the backdrops and the encoder change at a user's pace.
constexpr qint64 bandedFrameBytes = 256 * 1024;

QMutex loaderMutex;
HxImageCacheStats stats;
// Keyed by path; guarded by loaderMutex.
std::map<QString, std::shared_ptr<PendingDecode>> pending;
// Keyed by path; guarded by loaderMutex. Kept to the end of the program:
// bands are small.
std::map<QString, std::shared_ptr<StripDecode>> strips;
// Guarded by loaderMutex.
QThreadPool* bandingPool = nullptr;

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

quint32 bytesOf(const QPixmap& pixmap)
{
    return quint32(qint64(pixmap.depth()) * pixmap.width() * pixmap.height() / 8);
}

void makeBands(StripDecode& job, const QImage& image)
{
    auto bands = std::make_shared<const HxStripBands>(image);
    QMutexLocker lock(&job.mutex);
    job.bands = std::move(bands);
    job.whole = QImage();
    job.ready.wakeAll();
}

// Caller has claimed the job and holds none of its locks.
QImage decodeWhole(StripDecode& job)
{
    QImage image = decodeForPixmap(job.path);
    QMutexLocker lock(&job.mutex);
    job.failed = image.isNull();
    job.whole = image;
    job.ready.wakeAll();
    return image;
}

void runStripPreload(const std::shared_ptr<StripDecode>& job)
{
    {
        QMutexLocker lock(&job->mutex);
        if (job->claimed) {
            return;
        }
        job->claimed = true;
    }
    const QImage image = decodeWhole(*job);
    if (!image.isNull()) {
        makeBands(*job, image);
    }
}

// Caller holds loaderMutex. Rows of the strip, waiting for the thread that
// decodes it; decoded here when no thread has begun, its bands then made on
// the banding pool (here too without one).
QImage stripRows(const std::shared_ptr<StripDecode>& job, int y, int h)
{
    QMutexLocker lock(&job->mutex);
    if (!job->claimed) {
        job->claimed = true;
        lock.unlock();
        const QImage image = decodeWhole(*job);
        if (!image.isNull()) {
            if (bandingPool) {
                bandingPool->start([job, image] { makeBands(*job, image); });
            } else {
                makeBands(*job, image);
            }
        }
        lock.relock();
    }
    while (!job->bands && job->whole.isNull() && !job->failed) {
        job->ready.wait(&job->mutex);
    }
    if (job->bands) {
        const std::shared_ptr<const HxStripBands> bands = job->bands;
        lock.unlock();
        return bands->rows(y, h);
    }
    const QImage whole = job->whole;
    lock.unlock();
    const QRect asked = QRect(0, y, whole.width(), h).intersected(whole.rect());
    return asked.isEmpty() ? QImage() : whole.copy(asked);
}

// Caller holds the mutex and has found no cached pixmap for the entry.
void insertLoaded(HxImageEntry& entry, const QPixmap& pixmap)
{
    // A key the cache has let go of is invalid but no longer null.
    const bool first = entry.key == QPixmapCache::Key();
    const quint32 bytes = bytesOf(pixmap);
    stats.totalBytes += bytes;
    entry.key = QPixmapCache::insert(pixmap);
    if (first) {
        ++stats.firstLoads;
        stats.firstLoadBytes += bytes;
    } else {
        ++stats.reloads;
    }
}

} // namespace

QImage decodeForPixmap(const QString& path)
{
    QImage image(path);
    if (image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    } else if (!image.isNull()) {
        image.convertTo(QImage::Format_RGB32);
    }
    return image;
}

QPixmap loadCachedPixmap(HxImageEntry& entry)
{
    if (!onGuiThread()) {
        qCWarning(hxlib_errors) << "loadCachedPixmap off the GUI thread:" << entry.path;
        return QPixmap();
    }
    QMutexLocker lock(&loaderMutex);
    QPixmap pixmap;
    if (QPixmapCache::find(entry.key, &pixmap)) {
        ++stats.hits;
        return pixmap;
    }
    const auto job = pending.find(entry.path);
    if (job != pending.end()) {
        const std::shared_ptr<PendingDecode> taken = job->second;
        pending.erase(job);
        pixmap = QPixmap::fromImage(std::move(taken->result()));
    } else {
        pixmap = QPixmap::fromImage(decodeForPixmap(entry.path));
    }
    insertLoaded(entry, pixmap);
    return pixmap;
}

bool findCachedPixmap(HxImageEntry& entry, QPixmap* pixmap)
{
    if (!onGuiThread()) {
        return false;
    }
    QMutexLocker lock(&loaderMutex);
    if (!QPixmapCache::find(entry.key, pixmap)) {
        return false;
    }
    ++stats.hits;
    return true;
}

bool isLargeImage(QSize size)
{
    return qint64(std::max(0, size.width())) * std::max(0, size.height()) * 4 >= largeBytes;
}

void releaseCachedPixmap(HxImageEntry& entry, QPixmap& held)
{
    if (!onGuiThread()) {
        return;
    }
    QMutexLocker lock(&loaderMutex);
    QPixmap cached;
    if (!held.isNull() && QPixmapCache::find(entry.key, &cached) &&
        cached.cacheKey() == held.cacheKey()) {
        cached = QPixmap();
        QPixmapCache::remove(entry.key);
        // Still shown elsewhere: it stays to be found.
        if (!held.isDetached()) {
            entry.key = QPixmapCache::insert(held);
        }
    }
    held = QPixmap();
}

bool keptAsBands(QSize size, int frameHeight)
{
    return frameHeight > 0 && size.height() > frameHeight && isLargeImage(size) &&
           qint64(size.width()) * frameHeight * 4 >= bandedFrameBytes;
}

QPixmap loadCachedRows(HxImageEntry& entry, int y, int h)
{
    if (!onGuiThread()) {
        qCWarning(hxlib_errors) << "loadCachedRows off the GUI thread:" << entry.path;
        return QPixmap();
    }
    QMutexLocker lock(&loaderMutex);
    std::shared_ptr<StripDecode>& job = strips[entry.path];
    if (!job) {
        job = std::make_shared<StripDecode>();
        job->path = entry.path;
    }
    const QPixmap pixmap = QPixmap::fromImage(stripRows(job, y, h));
    if (job->taken) {
        ++stats.hits;
    } else {
        job->taken = true;
        const quint32 bytes = bytesOf(pixmap);
        ++stats.firstLoads;
        stats.firstLoadBytes += bytes;
        stats.totalBytes += bytes;
    }
    return pixmap;
}

bool heldAsBands(const HxImageEntry& entry)
{
    QMutexLocker lock(&loaderMutex);
    const auto job = strips.find(entry.path);
    if (job == strips.end()) {
        return false;
    }
    QMutexLocker claim(&job->second->mutex);
    return job->second->bands || !job->second->whole.isNull();
}

void clearStripBands()
{
    QMutexLocker lock(&loaderMutex);
    for (const auto& job : strips) {
        QMutexLocker claim(&job.second->mutex);
        job.second->claimed = true;
    }
    strips.clear();
}

void setBandingPool(QThreadPool* pool)
{
    QMutexLocker lock(&loaderMutex);
    bandingPool = pool;
}

QThreadPool* currentBandingPool()
{
    QMutexLocker lock(&loaderMutex);
    return bandingPool;
}

void preloadPixmaps(QThreadPool* pool, const QVector<HxImageEntry*>& entries)
{
    if (!pool || !onGuiThread()) {
        return;
    }
    QMutexLocker lock(&loaderMutex);
    QPixmap cached;
    for (HxImageEntry* entry : entries) {
        if (!entry || entry->path.isEmpty() || pending.count(entry->path) ||
            strips.count(entry->path) || QPixmapCache::find(entry->key, &cached)) {
            continue;
        }
        // A large strip's controls show it a frame at a time (frames as
        // high as the strip is wide, as without a frame height of their own).
        const QSize size = QImageReader(entry->path).size();
        if (keptAsBands(size, size.width())) {
            auto job = std::make_shared<StripDecode>();
            job->path = entry->path;
            strips.emplace(entry->path, job);
            pool->start([job] { runStripPreload(job); });
            continue;
        }
        const QString path = entry->path;
        auto job = std::make_shared<PendingDecode>([path] { return decodeForPixmap(path); });
        pending.emplace(path, job);
        pool->start([job] { job->run(); });
    }
}

void dropPreloads()
{
    QMutexLocker lock(&loaderMutex);
    for (const auto& job : pending) {
        job.second->drop();
    }
    pending.clear();
    for (auto job = strips.begin(); job != strips.end();) {
        if (job->second->taken) {
            ++job;
            continue;
        }
        {
            QMutexLocker claim(&job->second->mutex);
            job->second->claimed = true;
        }
        job = strips.erase(job);
    }
}

int pendingPreloads()
{
    QMutexLocker lock(&loaderMutex);
    int count = int(pending.size());
    for (const auto& job : strips) {
        count += job.second->taken ? 0 : 1;
    }
    return count;
}

HxImageCacheStats imageCacheStats()
{
    QMutexLocker lock(&loaderMutex);
    return stats;
}
