#include "panel/HxBackgroundAssertLoader.h"

#include "midilib/HxLogCategories.h"
#include "panel/HxImageTable.h"
#include "panel/HxPixmapLoader.h"

#include <QElapsedTimer>

HxBackgroundAssertLoader::HxBackgroundAssertLoader(QObject* parent) : QThread(parent)
{
    // Forms the table here, on the GUI thread, before the thread reads it.
    imageTable();
    connect(this, &HxBackgroundAssertLoader::imageDecoded, this, &HxBackgroundAssertLoader::store,
            Qt::QueuedConnection);
}

HxBackgroundAssertLoader::~HxBackgroundAssertLoader()
{
    requestInterruption();
    wait();
}

void HxBackgroundAssertLoader::run()
{
    QElapsedTimer timer;
    timer.start();
    const HxImageTable& table = imageTable();
    for (int i = 0; i < imageTableSize && !isInterruptionRequested(); ++i) {
        emit imageDecoded(i, QImage(table[size_t(i)].path));
    }
    qCDebug(hxlib_dbg).nospace() << "res load took " << timer.elapsed() << "ms";
}

void HxBackgroundAssertLoader::store(int tableIndex, const QImage& image)
{
    storeDecodedImage(imageTable()[size_t(tableIndex)], image);
}
