// Arranging several pedal windows on one scene: the time one row
// arrangement takes with 1, 3 and 8 windows, and what each window added to
// the scene costs in memory. The artwork is decoded once into the pixmap
// cache and shared, so a window whose pedal is already on the scene costs a
// small part of the first one; the ratio of the eighth to the first is on
// the last line.
//
//   kavri_bench_scene_arrange [rounds]

#include "bench/BenchSupport.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"
#include "resources/KavriResources.h"
#include "tests/devices/ModelConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPixmapCache>
#include <QResource>

#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace {

// Bytes in use: the heap's own blocks and the large ones it maps (decoded
// images among them), and the resident set.
struct Memory
{
    double heap = 0;
    double resident = 0;
};

Memory memoryNow()
{
    const struct mallinfo2 info = mallinfo2();
    Memory m;
    m.heap = double(info.uordblks + info.hblkhd);
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long pages = 0;
    statm >> size >> pages;
    m.resident = double(pages) * double(sysconf(_SC_PAGESIZE));
    return m;
}

struct Scene
{
    explicit Scene()
    {
        view.resize(1600, 900);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.show();
        QCoreApplication::processEvents();
    }
    HxMultiDev* open(int i)
    {
        return ctrl.createDevice(modelConnection(1 + i % 3, allFeatures),
                                 QStringLiteral("SN%1").arg(i + 1));
    }
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    HxMultiDevCtrl ctrl{&view, &scene};
};

// Milliseconds for one row arrangement, the glides then run to their end
// untimed.
double arrangeMs(Scene& s)
{
    QElapsedTimer timer;
    timer.start();
    s.ctrl.arrange(HxMultiDevCtrl::alignRow);
    const double ms = timer.nsecsElapsed() / 1e6;
    while (s.ctrl.isAnimating()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = countArgument(argc, argv, 20);
    initKavriResources();
    if (!QResource::registerResource(QStringLiteral(KAVRI_RES_RCC_PATH))) {
        std::fprintf(stderr, "no artwork at %s\n", KAVRI_RES_RCC_PATH);
        return 1;
    }
    QPixmapCache::setCacheLimit(1048576);

    // Memory first, while the cache is still empty.
    std::vector<Memory> added;
    {
        Scene s;
        for (int i = 0; i < 8; ++i) {
            const Memory before = memoryNow();
            if (!s.open(i)) {
                std::fprintf(stderr, "no front panel for window %d\n", i + 1);
                return 1;
            }
            const Memory after = memoryNow();
            added.push_back({after.heap - before.heap, after.resident - before.resident});
        }
    }
    for (int count : {1, 3, 8}) {
        Scene s;
        for (int i = 0; i < count; ++i) {
            s.open(i);
        }
        std::vector<double> ms;
        for (int r = 0; r < rounds; ++r) {
            ms.push_back(arrangeMs(s));
        }
        std::printf("arrange %d window%s: %.3f ms per arrangement (median of %d)\n", count,
                    count == 1 ? " " : "s", median(ms), rounds);
    }
    const char* pedals[] = {"Drevon", "Kelvane", "Ostrel"};
    for (std::size_t i = 0; i < added.size(); ++i) {
        std::printf("window %zu (%-7s): %9.1f KB heap, %9.1f KB resident\n", i + 1, pedals[i % 3],
                    added[i].heap / 1024, added[i].resident / 1024);
    }
    std::printf("memory: 8th window / 1st window: %.3fx\n", added[7].heap / added[0].heap);
    return 0;
}
