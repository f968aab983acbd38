#include "panel/HxPixmapLoader.h"

#include "midilib/HxLogCategories.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

namespace {

QMutex loaderMutex;
HxImageCacheStats stats;

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

quint32 bytesOf(const QPixmap& pixmap)
{
    return quint32(qint64(pixmap.depth()) * pixmap.width() * pixmap.height() / 8);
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
    pixmap = QPixmap(entry.path);
    insertLoaded(entry, pixmap);
    return pixmap;
}

void storeDecodedImage(HxImageEntry& entry, const QImage& image)
{
    if (!onGuiThread()) {
        qCWarning(hxlib_errors) << "storeDecodedImage off the GUI thread:" << entry.path;
        return;
    }
    QMutexLocker lock(&loaderMutex);
    QPixmap cached;
    if (QPixmapCache::find(entry.key, &cached)) {
        return;
    }
    insertLoaded(entry, QPixmap::fromImage(image));
}

HxImageCacheStats imageCacheStats()
{
    QMutexLocker lock(&loaderMutex);
    return stats;
}
