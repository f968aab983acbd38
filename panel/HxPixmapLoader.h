#pragma once

#include "panel/HxImageEntry.h"

#include <QImage>
#include <QPixmap>
#include <QVector>
#include <QtGlobal>

class QThreadPool;

// The five process-wide counters of the front-panel image loader. Bytes of
// one load are depth x width x height / 8.
struct HxImageCacheStats
{
    quint32 hits = 0;           // found in the cache
    quint32 firstLoads = 0;     // entry loaded for the first time
    quint32 reloads = 0;        // entry loaded again after the cache dropped it
    quint32 firstLoadBytes = 0; // bytes of first loads
    quint32 totalBytes = 0;     // bytes of all loads
};

// The one loader of front-panel images: the entry's pixmap from the process
// pixmap cache, or read from its path and put into the cache. A path that
// names no file gives a null pixmap (counted as a load of 0 bytes). An image
// being preloaded is waited for, not read twice.
// Qt 5 keeps pixmaps to the GUI thread, so on any other thread this logs an
// error and returns a null pixmap.
QPixmap loadCachedPixmap(HxImageEntry& entry);

// GUI thread: the entry's pixmap when the cache holds it (counted as a hit);
// false, reading nothing, when it does not.
bool findCachedPixmap(HxImageEntry& entry, QPixmap* pixmap);

// GUI thread: starts decoding the entries' images on the pool's threads, so
// that loadCachedPixmap later finds them decoded or on their way. Entries
// already cached or on their way are left alone.
void preloadPixmaps(QThreadPool* pool, const QVector<HxImageEntry*>& entries);

// Gives up the preloads no thread has begun and forgets the decoded ones not
// yet taken; the caller then waits for its pool, whose threads may still be
// reading the artwork.
void dropPreloads();

// Preloads begun and not yet taken by loadCachedPixmap (or dropped).
int pendingPreloads();

HxImageCacheStats imageCacheStats();
