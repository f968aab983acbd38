#pragma once

#include "panel/HxImageEntry.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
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

// Any thread: the path's image in the format the raster pixmap keeps
// (premultiplied where it has alpha), so that taking it into a pixmap on the
// GUI thread copies nothing; null when it cannot be read. Not through
// QPixmap's own loading, which files a second reference in the pixmap cache
// under the file's name, one the loader could not let go of.
QImage decodeForPixmap(const QString& path);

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

// Whether an image of that size is large (8 MB or more decoded): the
// backdrops and the long strips, which are let go when no longer shown.
bool isLargeImage(QSize size);

// GUI thread: lets go of held, a pixmap loadCachedPixmap gave for the entry,
// and of the cache's copy too when nothing else holds it, so that a large
// image no longer shown leaves memory; a later load reads it again.
void releaseCachedPixmap(HxImageEntry& entry, QPixmap& held);

// Whether a strip of that size, shown a frame of frameHeight rows at a time,
// is kept as compressed bands of rows (HxStripBands) rather than whole: a
// large image of several frames, each of 256 KB or more.
bool keptAsBands(QSize size, int frameHeight);

// GUI thread: rows y .. y + h - 1 of the entry's image, for a control that
// shows one frame of a large strip. The image is decoded once and then kept
// as bands, of which only those holding the rows are inflated; it is not in
// the pixmap cache. Its first rows count as the entry's first load, with
// their bytes; later ones as hits. A file that cannot be read gives null.
QPixmap loadCachedRows(HxImageEntry& entry, int y, int h);

// Whether the entry's image is decoded for loadCachedRows.
bool heldAsBands(const HxImageEntry& entry);

// GUI thread: forgets every strip's bands, as QPixmapCache::clear forgets the
// cache's pixmaps; strips are decoded again when next asked for.
void clearStripBands();

// GUI thread: the pool that makes a strip's bands when the GUI thread had to
// decode it itself; without one (null) they are made at once.
void setBandingPool(QThreadPool* pool);
QThreadPool* currentBandingPool();

// GUI thread: starts decoding the entries' images on the pool's threads, so
// that loadCachedPixmap (loadCachedRows for a large strip of frames as high
// as it is wide) later finds them decoded or on their way. Entries already
// cached or on their way are left alone.
void preloadPixmaps(QThreadPool* pool, const QVector<HxImageEntry*>& entries);

// Gives up the preloads no thread has begun and forgets the decoded ones not
// yet taken; the caller then waits for its pool, whose threads may still be
// reading the artwork.
void dropPreloads();

// Preloads begun and not yet taken by loadCachedPixmap (or dropped).
int pendingPreloads();

HxImageCacheStats imageCacheStats();
