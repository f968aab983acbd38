#pragma once

#include <QPixmapCache>
#include <QString>

// One front-panel image: its resource path and, once loaded, the key of its
// pixmap in the process pixmap cache (null until the first load). Entries
// are plain values; loadCachedPixmap updates the key.
struct HxImageEntry
{
    QPixmapCache::Key key;
    QString path;
};
