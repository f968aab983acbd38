#include "app/HxStartupImages.h"

#include "devices/HxPedalRecord.h"
#include "devices/HxPresetDescription.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>

#include <future>
#include <map>
#include <memory>
#include <vector>

namespace {

QImage decode(const QString& path, int width)
{
    QImage image(path);
    if (image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    } else if (!image.isNull()) {
        image.convertTo(QImage::Format_RGB32);
    }
    if (width > 0 && !image.isNull()) {
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    }
    return image;
}

using Key = std::pair<QString, int>;

QMutex decodesMutex;
// Guarded by decodesMutex.
std::map<Key, std::shared_future<QImage>>& decodes()
{
    static std::map<Key, std::shared_future<QImage>> map;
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
    QIconEngine* clone() const override { return new PrefetchedIconEngine(*this); }
    QString key() const override { return QStringLiteral("PrefetchedIconEngine"); }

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

// Guarded by decodesMutex.
std::shared_future<void>& fontsLoaded()
{
    static std::shared_future<void> loaded;
    return loaded;
}

// What the threads read goes with the application object.
void finishBeforeTheApplicationEnds()
{
    std::vector<std::shared_future<QImage>> images;
    std::shared_future<void> fonts;
    {
        QMutexLocker lock(&decodesMutex);
        for (const auto& decode : decodes()) {
            images.push_back(decode.second);
        }
        decodes().clear();
        fonts = fontsLoaded();
    }
    for (const auto& image : images) {
        image.wait();
    }
    if (fonts.valid()) {
        fonts.wait();
    }
}

} // namespace

namespace HxStartupImages {

void prefetchFirstWindow()
{
    QStringList icons{QString::fromLatin1(windowIconPath)};
    QStringList pictures;
    for (const HxPedalRecord* pedal : pedalRecords()) {
        icons.append(QLatin1String(pedal->shell.offlineIcon));
        pictures.append(HxPresetDescription(pedal->product.productId, 0x12).largeImage);
    }
    prefetch(icons);
    prefetch(pictures, offlinePictureWidth);
    // The font database too, which the dock's first text layout reads: its
    // configuration is parsed there, not on the GUI thread.
    QMutexLocker lock(&decodesMutex);
    if (!fontsLoaded().valid()) {
        fontsLoaded() = std::async(std::launch::async, [] { (void)QFontDatabase().families(); });
        qAddPostRoutine(finishBeforeTheApplicationEnds);
    }
}

void prefetch(const QStringList& paths, int width)
{
    QMutexLocker lock(&decodesMutex);
    for (const QString& path : paths) {
        const Key key(path, width);
        if (path.isEmpty() || decodes().count(key)) {
            continue;
        }
        decodes().emplace(key, std::async(std::launch::async, decode, path, width).share());
    }
}

QImage take(const QString& path, int width)
{
    std::shared_future<QImage> decoded;
    {
        QMutexLocker lock(&decodesMutex);
        const auto found = decodes().find(Key(path, width));
        if (found == decodes().end()) {
            lock.unlock();
            return decode(path, width);
        }
        decoded = found->second;
        decodes().erase(found);
    }
    return decoded.get();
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
