// Time from process start to the first shown main window, Kavri's beside a
// bare Qt program that shows an empty QMainWindow, both offscreen and each a
// fresh process, alternately. The same executable plays both children.
//
// Usage: kavri_bench_startup [rounds]   (default 31; each round starts both
// once, after a first round that is not counted: Kavri's first start in a new
// home folder makes its settings and collection file)

#include "app/HxApplicationSetup.h"
#include "app/HxResourceLocation.h"
#include "app/MdiMainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* const shownLine = "shown";

// At once: the pipe to the parent would hold the line until the exit.
void reportShown()
{
    std::puts(shownLine);
    std::fflush(stdout);
}

// Kavri's start, as main does it, up to the first show.
int kavriChild(int argc, char** argv)
{
    setApplicationAttributes();
    QApplication app(argc, argv);
    configureApplication();
    MdiMainWindow window;
    if (window.quitRequested()) {
        return 1;
    }
    window.show();
    reportShown();
    return 0;
}

int bareChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    reportShown();
    return 0;
}

// Milliseconds from start to the child's "shown", or -1.
double timeChild(const QString& mode, const QString& workingFolder, const QString& home)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(workingFolder);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
    while (child.waitForReadyRead(10000)) {
        if (child.readAll().contains(shownLine)) {
            const double ms = clock.nsecsElapsed() / 1e6;
            child.waitForFinished(10000);
            return ms;
        }
    }
    std::fprintf(stderr, "%s child: %s\n", qPrintable(mode),
                 child.readAllStandardError().constData());
    return -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        return std::strcmp(argv[2], "kavri") == 0 ? kavriChild(argc, argv) : bareChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    const QString kavriFolder = QStringLiteral(KAVRI_APP_DIR);
    if (locateResourceFile(QStringLiteral("res.rcc"), {kavriFolder}).isEmpty()) {
        std::fprintf(stderr, "no res.rcc in %s: build the kavri target first\n",
                     qPrintable(kavriFolder));
        return 1;
    }
    QTemporaryDir home;
    std::vector<double> kavri;
    std::vector<double> bare;
    for (int round = 0; round <= rounds; ++round) {
        const double bareMs = timeChild(QStringLiteral("bare"), home.path(), home.path());
        const double kavriMs = timeChild(QStringLiteral("kavri"), kavriFolder, home.path());
        if (bareMs < 0 || kavriMs < 0) {
            std::fprintf(stderr, "round %d: a child did not show its window\n", round);
            return 1;
        }
        if (round > 0) {
            bare.push_back(bareMs);
            kavri.push_back(kavriMs);
        }
    }
    const double kavriMs = median(kavri);
    const double bareMs = median(bare);
    std::printf("start to first shown window, offscreen, median of %d rounds\n", rounds);
    std::printf("bare QMainWindow: %.1f ms\n", bareMs);
    std::printf("Kavri:            %.1f ms\n", kavriMs);
    std::printf("ratio: %.2fx bare QMainWindow (goal 1.5x)\n", kavriMs / bareMs);
    return 0;
}
