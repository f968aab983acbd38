// Resident memory of Kavri as a user starts it: idle with no pedal, and with
// one and with three stand-in pedals (a Drevon, a Kelvane and an Ostrel,
// each on its own ports) shown in their editors. Each figure is a fresh
// Kavri process (the same executable as a child) on the benchmark's private
// JACK server, with the server and the stand-in pedals in the parent, so the
// child holds only what Kavri itself holds. It is measured once its window
// has been drawn and has stood idle for a while; the median of the rounds is
// printed, with the goals on the last line.
//
// Usage: kavri_bench_memory [rounds]   (default 3)

#include "app/HxApplicationSetup.h"
#include "app/HxMdiEditor.h"
#include "app/HxSplashScreen.h"
#include "app/MdiMainWindow.h"
#include "bench/BenchSupport.h"
#include "cmn/qt/qcmn/HxTableView.h"
#include "midilib/HxMidi.h"
#include "panel/HxPixmapLoader.h"
#include "tests/support/PrivateSettings.h"
#include "tests/support/PumpUntil.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int startLimitMs = 120000;
// Long enough for the start's passing work (scan, fades) to have settled.
constexpr int idleMs = 3000;
constexpr double idleGoalMb = 160;
constexpr double threePedalsGoalMb = 300;

bool editorsReady(MdiMainWindow& window, int count)
{
    const QList<HxMdiEditor*> editors = window.editors().values();
    if (editors.size() != count) {
        return false;
    }
    for (HxMdiEditor* editor : editors) {
        if (!editor->tableView()->isEnabled() || !editor->readAction()->isEnabled()) {
            return false;
        }
    }
    return true;
}

// The child: Kavri, on the JACK server the parent named in the environment,
// expecting that many pedals; prints "resident <now> <peak> <artwork
// decoded>", in MB.
int measure(int argc, char** argv, int pedalCount)
{
    setApplicationAttributes();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto settingsDir = usePrivateSettings(QStringLiteral("KavriBench"));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    configureApplication();
    QTemporaryDir working;
    QFile::link(QStringLiteral(KAVRI_RES_RCC_PATH), working.filePath(QStringLiteral("res.rcc")));
    QDir::setCurrent(working.path());
    QTemporaryDir folders;
    QSettings settings;
    settings.setValue(QLatin1String(HxMidi::apiSettingsKey), QStringLiteral("jack"));
    settings.setValue(QStringLiteral("appData/location"), folders.filePath("appdata"));
    settings.setValue(QStringLiteral("userDataBase/location"), folders.filePath("user"));

    MdiMainWindow window;
    if (window.quitRequested()) {
        return 1;
    }
    window.show();
    const bool started = pumpUntil(
        [&] {
            if (pedalCount > 0) {
                return editorsReady(window, pedalCount);
            }
            return window.splash() &&
                   window.splash()->message().contains(QStringLiteral("nothing detected"));
        },
        startLimitMs);
    if (!started) {
        std::fprintf(stderr, "the start with %d pedals never settled\n", pedalCount);
        return 1;
    }
    // What a user sees is drawn, as on a screen.
    window.grab();
    pumpUntil([] { return false; }, idleMs);
    window.grab();
    const BenchResident memory = residentMemory();
    std::printf("resident %.1f %.1f %.1f\n", memory.nowMb, memory.peakMb,
                imageCacheStats().firstLoadBytes / 1048576.0);
    std::fflush(stdout);
    window.closeAllDevices();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        return measure(argc, argv, std::atoi(argv[2]));
    }
    BenchEnvironment environment(argc, argv);
    const int rounds = countArgument(argc, argv, 3);
    // The child inherits the server's name (and its private /dev/shm).
    if (!environment.startJack()) {
        return 1;
    }
    const int counts[] = {0, 1, 3};
    const char* const names[] = {"idle, no pedal:", "one pedal shown:", "three pedals shown:"};
    double now[3] = {};
    std::vector<std::unique_ptr<BenchStandIn>> pedals;
    std::printf("resident memory of Kavri, offscreen, median of %d runs each\n", rounds);
    for (int i = 0; i < 3; ++i) {
        while (int(pedals.size()) < counts[i]) {
            const int product = int(pedals.size()) + 1;
            pedals.push_back(std::make_unique<BenchStandIn>(product));
            QString error;
            if (!pedals.back()->open(QStringLiteral("kavri-bench-memory%1").arg(product), &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        }
        std::vector<double> nows;
        std::vector<double> peaks;
        double artworkMb = 0;
        for (int r = 0; r < rounds; ++r) {
            // Run while this process's stand-in pedals answer.
            const QList<double> figures =
                childFigures(counts[i], "resident", 3, startLimitMs + 60000);
            if (figures.isEmpty()) {
                std::fprintf(stderr, "run %d with %d pedals failed\n", r + 1, counts[i]);
                return 1;
            }
            nows.push_back(figures[0]);
            peaks.push_back(figures[1]);
            artworkMb = figures[2];
        }
        now[i] = median(nows);
        std::printf("%-20s %6.1f MB resident (peak %.1f MB), artwork decoded %.1f MB\n", names[i],
                    now[i], median(peaks), artworkMb);
    }
    std::printf("memory: idle %.0f MB (goal %.0f MB), one pedal %.0f MB, three pedals %.0f MB "
                "(goal %.0f MB)\n",
                now[0], idleGoalMb, now[1], now[2], threePedalsGoalMb);
    return 0;
}
