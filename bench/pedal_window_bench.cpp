// The first front-panel window of a pedal against a second window of the
// same pedal: from asking for the window until it has been drawn once, as the
// main window makes it (with the image preloader). The first decodes the
// artwork it shows; the second finds it in the pixmap cache. Each round is a
// fresh process (the same executable as a child) per pedal, so every first
// window starts from an empty cache. Prints each pedal's medians and, last,
// the slowest pedal's first window with its goal and ratio to a second.
//
// Usage: kavri_bench_pedal_window [rounds]   (default 5)

#include "bench/BenchSupport.h"
#include "panel/HxBackgroundAssertLoader.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"
#include "resources/KavriResources.h"
#include "tests/devices/ModelConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr double firstWindowGoalMs = 400;

// Milliseconds until the window of product is made and drawn, or -1.
double openWindowMs(HxMultiDevCtrl& ctrl, QGraphicsScene& scene, int product, int n)
{
    QElapsedTimer clock;
    clock.start();
    HxMultiDev* dev =
        ctrl.createDevice(modelConnection(product, allFeatures), QStringLiteral("SN%1").arg(n));
    if (!dev) {
        return -1;
    }
    const QRectF shown = dev->window()->sceneBoundingRect();
    QImage screen(shown.size().toSize() / 2, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&screen);
    scene.render(&painter, screen.rect(), shown);
    painter.end();
    return clock.nsecsElapsed() / 1e6;
}

// The child: prints "window <first ms> <second ms>".
int measure(int argc, char** argv, int product)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    initKavriResources();
    if (!QResource::registerResource(QStringLiteral(KAVRI_RES_RCC_PATH))) {
        std::fprintf(stderr, "no artwork at %s\n", KAVRI_RES_RCC_PATH);
        return 1;
    }
    QPixmapCache::setCacheLimit(1048576);
    HxBackgroundAssertLoader preloader;
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    view.resize(1600, 900);
    view.show();
    QCoreApplication::processEvents();
    HxMultiDevCtrl ctrl(&view, &scene);
    ctrl.setPreloader(&preloader);
    const double first = openWindowMs(ctrl, scene, product, 1);
    const double second = openWindowMs(ctrl, scene, product, 2);
    if (first < 0 || second < 0) {
        std::fprintf(stderr, "no front panel for product %d\n", product);
        return 1;
    }
    std::printf("window %.3f %.3f\n", first, second);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        return measure(argc, argv, std::atoi(argv[2]));
    }
    QCoreApplication app(argc, argv);
    const int rounds = countArgument(argc, argv, 5);
    const char* const pedals[] = {"Drevon", "Kelvane", "Ostrel"};
    double slowestFirst = 0;
    double itsSecond = 1;
    std::printf("a pedal's front-panel window until drawn once, offscreen, median of %d rounds\n",
                rounds);
    for (int product = 1; product <= 3; ++product) {
        std::vector<double> firsts;
        std::vector<double> seconds;
        for (int r = 0; r < rounds; ++r) {
            const QList<double> figures = childFigures(product, "window", 2, 60000);
            if (figures.isEmpty()) {
                std::fprintf(stderr, "round %d of the %s failed\n", r + 1, pedals[product - 1]);
                return 1;
            }
            firsts.push_back(figures[0]);
            seconds.push_back(figures[1]);
        }
        const double first = median(firsts);
        const double second = median(seconds);
        std::printf("%-8s first window %7.1f ms, second window %6.1f ms\n", pedals[product - 1],
                    first, second);
        if (first > slowestFirst) {
            slowestFirst = first;
            itsSecond = second;
        }
    }
    std::printf("first window: %.0f ms (goal %.0f ms), %.1fx a second window of the same pedal\n",
                slowestFirst, firstWindowGoalMs, slowestFirst / itsSecond);
    return 0;
}
