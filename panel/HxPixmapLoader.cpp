#include "panel/HxPixmapLoader.h"

#include "midilib/HxLogCategories.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <map>
#include <memory>

namespace {

// One image on its way from a preload. Whoever claims it first decodes it:
// a pool thread, or the GUI thread when it needs the image before any
// thread has begun.
struct PendingDecode
{
    QString path;
    QMutex mutex;
    QWaitCondition done;
    bool claimed = false;
    bool finished = false;
    QImage image;
};

QMutex loaderMutex;
HxImageCacheStats stats;
// Keyed by path; guarded by loaderMutex.
std::map<QString, std::shared_ptr<PendingDecode>> pending;

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

quint32 bytesOf(const QPixmap& pixmap)
{
    return quint32(qint64(pixmap.depth()) * pixmap.width() * pixmap.height() / 8);
}

// In the format the raster pixmap keeps, so taking it on the GUI thread
// copies nothing.
QImage decode(const QString& path)
{
    QImage image(path);
    if (image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    } else if (!image.isNull()) {
        image.convertTo(QImage::Format_RGB32);
    }
    return image;
}

void runPreload(const std::shared_ptr<PendingDecode>& job)
{
    {
        QMutexLocker lock(&job->mutex);
        if (job->claimed) {
            return;
        }
        job->claimed = true;
    }
    QImage image = decode(job->path);
    QMutexLocker lock(&job->mutex);
    job->image = std::move(image);
    job->finished = true;
    job->done.wakeAll();
}

// Caller holds loaderMutex. The preloaded image of the path, waiting for a
// thread that is decoding it; decodes it here when no thread has begun.
QPixmap takePreloaded(const std::shared_ptr<PendingDecode>& job)
{
    QMutexLocker lock(&job->mutex);
    if (!job->claimed) {
        job->claimed = true;
        lock.unlock();
        return QPixmap(job->path);
    }
    while (!job->finished) {
        job->done.wait(&job->mutex);
    }
    return QPixmap::fromImage(std::move(job->image));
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
        pixmap = takePreloaded(taken);
    } else {
        pixmap = QPixmap(entry.path);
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

void preloadPixmaps(QThreadPool* pool, const QVector<HxImageEntry*>& entries)
{
    if (!pool || !onGuiThread()) {
        return;
    }
    QMutexLocker lock(&loaderMutex);
    QPixmap cached;
    for (HxImageEntry* entry : entries) {
        if (!entry || entry->path.isEmpty() || pending.count(entry->path) ||
            QPixmapCache::find(entry->key, &cached)) {
            continue;
        }
        auto job = std::make_shared<PendingDecode>();
        job->path = entry->path;
        pending.emplace(entry->path, job);
        pool->start([job] { runPreload(job); });
    }
}

void dropPreloads()
{
    QMutexLocker lock(&loaderMutex);
    for (const auto& job : pending) {
        QMutexLocker claim(&job.second->mutex);
        job.second->claimed = true;
    }
    pending.clear();
}

int pendingPreloads()
{
    QMutexLocker lock(&loaderMutex);
    return int(pending.size());
}

HxImageCacheStats imageCacheStats()
{
    QMutexLocker lock(&loaderMutex);
    return stats;
}
