#pragma once

#include <QImage>
#include <QThread>

// Decodes every image of the image table once at start-up, off the GUI
// thread, so the first panels find them in the pixmap cache. Pixmaps belong
// to the GUI thread in Qt 5, so the thread only reads QImages; each is handed
// to the GUI thread, which puts it into the cache (storeDecodedImage).
class HxBackgroundAssertLoader : public QThread
{
    Q_OBJECT

public:
    explicit HxBackgroundAssertLoader(QObject* parent = nullptr);
    ~HxBackgroundAssertLoader() override;

signals:
    void imageDecoded(int tableIndex, QImage image);

protected:
    void run() override;

private:
    void store(int tableIndex, const QImage& image);
};
