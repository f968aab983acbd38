/*
 * Decodes pictures ahead of their use and hands each out once. prefetch() records a run-once
 * decode per path and width in a map and queues the new ones as a single worker job; take()
 * removes the entry and asks for its result, or decodes on the spot when there is none. icon()
 * puts the same path behind a QIcon, whose engine calls take() at the first drawing or measuring.
 * The mutex guards the map alone, never a decode.
 */
#include "app/HxStartupImages.h"

#include "app/HxStartupWorkers.h"
#include "cmn/qt/qcmn/HxOnceJob.h"
#include "devices/HxPedalRecord.h"
#include "devices/HxPresetDescription.h"
#include "panel/HxPixmapLoader.h"

#include <QIconEngine>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>

#include <map>
#include <memory>
#include <vector>

namespace {

// A width of 0 keeps the picture's own size; a picture that could not be read stays null.
QImage decode(const QString& path, int width)
{
    QImage image = decodeForPixmap(path);
    if (width > 0 && !image.isNull()) {
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    }
    return image;
}

using Key = std::pair<QString, int>;
using Decode = HxOnceJob<QImage>;

QMutex decodesMutex;
// Guarded by decodesMutex.
std::map<Key, std::shared_ptr<Decode>>& decodes()
{
    static std::map<Key, std::shared_ptr<Decode>> map;
    return map;
}

// Takes its picture at the first use that needs its pixels or sizes; its
// copies share what it took.
class PrefetchedIconEngine : public QIconEngine
{
public:
    explicit PrefetchedIconEngine(const QString& path)
        : m_path(path), m_icon(std::make_shared<QIcon>())
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    // The copy shares m_icon through its pointer. With an icon of its own it would call take()
    // again, find the prefetch gone and decode a second time.
    QIconEngine* clone() const override { return new PrefetchedIconEngine(*this); }
    QString key() const override { return QStringLiteral("PrefetchedIconEngine"); }

    // Qt sends these queries through one function, with the type of data set by id; each answer is
    // written into that argument.
    void virtual_hook(int id, void* data) override
    {
        switch (id) {
        case AvailableSizesHook: {
            auto* arg = static_cast<AvailableSizesArgument*>(data);
            arg->sizes = icon().availableSizes(arg->mode, arg->state);
            return;
        }
        case IsNullHook:
            // Decided without decoding: the path names a picture.
            *static_cast<bool*>(data) = m_path.isEmpty();
            return;
        case ScaledPixmapHook: {
            auto* arg = static_cast<ScaledPixmapArgument*>(data);
            arg->pixmap = icon().pixmap(arg->size, arg->mode, arg->state);
            return;
        }
        default:
            QIconEngine::virtual_hook(id, data);
        }
    }

private:
    // Fills the shared icon on first need. It makes a QPixmap, so the engine has to be used on the
    // GUI thread.
    QIcon& icon()
    {
        if (m_icon->isNull()) {
            *m_icon = QIcon(QPixmap::fromImage(HxStartupImages::take(m_path)));
        }
        return *m_icon;
    }

    QString m_path;
    std::shared_ptr<QIcon> m_icon;
};

} // namespace

namespace HxStartupImages {

void prefetchFirstWindow()
{
    // The pictures, which the dock shows first, a worker each.
    QStringList icons{QString::fromLatin1(windowIconPath)};
    for (const HxPedalRecord* pedal : pedalRecords()) {
        icons.append(QLatin1String(pedal->shell.offlineIcon));
        prefetch({HxPresetDescription(pedal->product.productId, 0x12).largeImage},
                 offlinePictureWidth);
    }
    prefetch(icons);
}

void prefetch(const QStringList& paths, int width)
{
    // Held over the whole loop, so that looking up a key and adding it are one step. A path listed
    // twice is found in the map the second time.
    QMutexLocker lock(&decodesMutex);
    std::vector<std::shared_ptr<Decode>> started;
    for (const QString& path : paths) {
        const Key key(path, width);
        if (path.isEmpty() || decodes().count(key)) {
            continue;
        }
        started.push_back(std::make_shared<Decode>([path, width] { return decode(path, width); }));
        // Map and worker job both own the decode, so take() may erase the entry while a worker is
        // still busy with it.
        decodes().emplace(key, started.back());
    }
    if (started.empty()) {
        return;
    }
    // One worker for the lot: the workers are few, and each picture would
    // keep one from the next.
    HxStartupWorkers::post([started] {
        for (const auto& decode : started) {
            decode->run();
        }
    });
}

QImage take(const QString& path, int width)
{
    std::shared_ptr<Decode> prefetched;
    {
        QMutexLocker lock(&decodesMutex);
        // The width is part of the key: a picture prefetched at 120 is not found by a take at 0,
        // which then decodes it anew.
        const auto found = decodes().find(Key(path, width));
        if (found == decodes().end()) {
            lock.unlock();
            return decode(path, width);
        }
        prefetched = found->second;
        decodes().erase(found);
    }
    // Asked for after the lock is released, since it may wait or decode, and other callers need
    // the map meanwhile.
    return prefetched->result();
}

bool pending(const QString& path, int width)
{
    QMutexLocker lock(&decodesMutex);
    return decodes().count(Key(path, width)) != 0;
}

QIcon icon(const QString& path)
{
    return QIcon(new PrefetchedIconEngine(path));
}

} // namespace HxStartupImages
