// Kavri's start with three stand-in pedals on the bus (a Drevon, a Kelvane
// and an Ostrel, each on its own ports): the time from showing the main
// window, when the scan begins, until every editor shows all of its pedal's
// presets; beside the bare round trips of those three reads over the same
// pedals' ports, one after another. The editors read their pedals at the same
// time, each over its own ports, so the start can come close to the bare reads
// or even beat them. Every round is a fresh main window with no backups, so
// each read goes to the pedal for all presets. Prints both times and their
// ratio.
//
// Usage: kavri_bench_startup_presets [rounds]   (default 3)

#include "app/HxApplicationSetup.h"
#include "app/HxMdiEditor.h"
#include "app/MdiMainWindow.h"
#include "bench/BenchSupport.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxTableView.h"
#include "tests/support/PumpUntil.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kStartLimitMs = 120000;

class Bench
{
public:
    bool open(QString* error)
    {
        for (int product : {1, 2, 3}) {
            m_standIns.push_back(std::make_unique<BenchStandIn>(product));
            if (!m_standIns.back()->open(QStringLiteral("kavri-bench-start%1").arg(product),
                                         error)) {
                return false;
            }
        }
        return true;
    }

    // Milliseconds from the window's show until its three editors hold their
    // pedals' presets and are ready, or -1.
    double startRound()
    {
        QTemporaryDir folders;
        QSettings settings;
        settings.setValue(QStringLiteral("appData/location"), folders.filePath("appdata"));
        settings.setValue(QStringLiteral("userDataBase/location"), folders.filePath("user"));
        auto window = std::make_unique<MdiMainWindow>();
        if (window->quitRequested()) {
            return -1;
        }
        QElapsedTimer clock;
        clock.start();
        window->show();
        const bool shown = pumpUntil([&] { return allShown(*window); }, kStartLimitMs);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        window->closeAllDevices();
        return shown ? ms : -1;
    }

    // The three bare reads one after another, in milliseconds, or -1. The
    // round trips' ports open at the first call, after every scan, so that
    // the scans meet only the pedals.
    double rawRound(QObject* context, QString* error)
    {
        double total = 0;
        for (const auto& standIn : m_standIns) {
            if (!m_rawOpen) {
                if (!standIn->openRaw(error)) {
                    return -1;
                }
                standIn->takeRawReplies(context);
            }
            const double perPreset = standIn->rawRound();
            if (perPreset < 0) {
                return -1;
            }
            total += perPreset * standIn->desc.presetCount;
        }
        m_rawOpen = true;
        return total;
    }

    int resends() const
    {
        int n = 0;
        for (const auto& standIn : m_standIns) {
            n += standIn->raw.resends();
        }
        return n;
    }

private:
    bool allShown(MdiMainWindow& window) const
    {
        const QList<HxMdiEditor*> editors = window.editors().values();
        if (editors.size() != int(m_standIns.size())) {
            return false;
        }
        for (const auto& standIn : m_standIns) {
            bool found = false;
            for (HxMdiEditor* editor : editors) {
                found = found ||
                        (editor->tableView()->isEnabled() && editor->readAction()->isEnabled() &&
                         editor->presetModel()->allPresets() == standIn->pedal->presets());
            }
            if (!found) {
                return false;
            }
        }
        return true;
    }

    std::vector<std::unique_ptr<BenchStandIn>> m_standIns;
    bool m_rawOpen = false;
};

} // namespace

int main(int argc, char** argv)
{
    setApplicationAttributes();
    BenchEnvironment environment(argc, argv, BenchEnvironment::Widgets);
    // Kavri's own names and types, before the settings the MIDI back end is read from.
    configureApplication();
    const int rounds = countArgument(argc, argv, 3);
    // The front-panel artwork, where the main window looks first.
    QTemporaryDir working;
    QFile::link(QStringLiteral(KAVRI_RES_RCC_PATH), working.filePath(QStringLiteral("res.rcc")));
    QDir::setCurrent(working.path());
    const std::unique_ptr<Bench> bench = openBench<Bench>(environment);
    if (!bench) {
        return 1;
    }
    std::vector<double> started;
    for (int r = 0; r < rounds; ++r) {
        const double ms = bench->startRound();
        if (ms < 0) {
            std::fprintf(stderr, "round %d: the editors never showed all presets\n", r + 1);
            return 1;
        }
        started.push_back(ms);
    }
    QObject context;
    QString error;
    std::vector<double> raw;
    for (int r = 0; r < rounds; ++r) {
        const double ms = bench->rawRound(&context, &error);
        if (ms < 0) {
            std::fprintf(stderr, "raw round %d: a reply never came %s\n", r + 1, qPrintable(error));
            return 1;
        }
        raw.push_back(ms);
    }
    const double startMs = median(started);
    const double rawMs = median(raw);
    std::printf(
        "three stand-in pedals (Drevon, Kelvane, Ostrel; 700 presets), median of %d rounds\n",
        rounds);
    std::printf("%-34s %.0f ms\n", "raw round trips of the three reads:", rawMs);
    std::printf("%-34s %.0f ms\n", "start until all presets shown:", startMs);
    if (bench->resends() > 0) {
        std::printf("(raw round trips resent after %d lost replies)\n", bench->resends());
    }
    std::printf("overhead: %.2fx raw round trips\n", startMs / rawMs);
    return 0;
}
