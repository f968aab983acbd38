#pragma once

#include "panel/HxImageEntry.h"

#include <QImage>
#include <QPixmap>
#include <QtGlobal>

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
// names no file gives a null pixmap (counted as a load of 0 bytes).
// Qt 5 keeps pixmaps to the GUI thread, so on any other thread this logs an
// error and returns a null pixmap; decode there with QImage instead and hand
// the image over with storeDecodedImage.
QPixmap loadCachedPixmap(HxImageEntry& entry);

// GUI thread: puts an image decoded elsewhere into the cache for the entry,
// counted as a load, unless the cache already holds the entry's pixmap.
void storeDecodedImage(HxImageEntry& entry, const QImage& image);

HxImageCacheStats imageCacheStats();
