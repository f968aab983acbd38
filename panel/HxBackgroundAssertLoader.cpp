#include "panel/HxBackgroundAssertLoader.h"

#include "panel/HxPixmapLoader.h"

#include <QThread>

#include <algorithm>

namespace {

// A pedal shows five large strips at first; more threads than that only
// contend with the GUI thread.
constexpr int maxDecodeThreads = 4;

} // namespace

HxBackgroundAssertLoader::HxBackgroundAssertLoader(QObject* parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, maxDecodeThreads));
    setBandingPool(&m_pool);
}

HxBackgroundAssertLoader::~HxBackgroundAssertLoader()
{
    if (currentBandingPool() == &m_pool) {
        setBandingPool(nullptr);
    }
    dropPreloads();
    m_pool.waitForDone();
}

void HxBackgroundAssertLoader::preload(const QVector<HxImageEntry*>& entries)
{
    preloadPixmaps(&m_pool, entries);
}

bool HxBackgroundAssertLoader::waitForDone(int ms)
{
    return m_pool.waitForDone(ms);
}
