// The collection file that years of use leave, no Auto Save ever removed:
// every week three runs end with unsaved edits (an Auto Save of the whole
// table, the pedals taking turns) and twice the user keeps twenty presets as
// a collection of their own. Prints the file's size, the time to save and to
// load it, the peak memory of the load and the share of each bound it takes;
// the last line holds the nearest against the goal of under half of every
// bound (the user is warned at half).
//
//   kavri_bench_collection_years [years]   (5 without one)

#include "app/MdiMainWindow.h"
#include "bench/BenchSupport.h"
#include "cmn/qt/qcmn/HxCollectionFile.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "devices/HxPresetDescription.h"
#include "resources/HxPresetBanks.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <malloc.h>

namespace {

HxMidiDataList_t table(int product)
{
    const HxPresetDescription desc(product, 0x12);
    HxMidiDataList_t presets;
    for (int i = 0; i < desc.presetCount; ++i) {
        presets << desc.withPresetNumber(
            desc.renamePreset(desc.defaultPreset(), QStringLiteral("EDIT P%1").arg(i)), i);
    }
    return presets;
}

double milliseconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    BenchEnvironment environment(argc, argv, BenchEnvironment::Widgets);
    const int years = countArgument(argc, argv, 5);
    initPresetBankResources();
    const QStringList headers = {QStringLiteral("Preset Collection"), QStringLiteral("Details")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("collections.vlmcol"));
    int autoSaves = 0;
    int own = 0;
    double saveMs = 0;
    {
        HxProjTreeModel model(headers, QString());
        if (!model.loadProject(QStringLiteral(":/res/collection_file/default.vlmproj"))) {
            std::fprintf(stderr, "default collection: %s\n", qPrintable(model.lastError()));
            return 1;
        }
        const HxMidiDataList_t tables[] = {table(1), table(2), table(3)};
        for (int week = 0; week < years * 52; ++week) {
            for (int run = 0; run < 3; ++run) {
                if (!model.addAutoSave(tables[autoSaves % 3]).isValid()) {
                    std::fprintf(stderr, "week %d: %s\n", week, qPrintable(model.lastError()));
                    return 1;
                }
                ++autoSaves;
            }
            for (int kept = 0; kept < 2; ++kept) {
                if (!model
                         .addCollection(QStringLiteral("./Set %1").arg(own),
                                        tables[own % 3].mid(0, 20), true)
                         .isValid()) {
                    std::fprintf(stderr, "week %d: %s\n", week, qPrintable(model.lastError()));
                    return 1;
                }
                ++own;
            }
        }
        QElapsedTimer timer;
        timer.start();
        if (!model.saveProject(path)) {
            std::fprintf(stderr, "save: %s\n", qPrintable(model.lastError()));
            return 1;
        }
        saveMs = milliseconds(timer);
    }
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = residentMemory().nowMb * 1024 * 1024;
    HxProjTreeModel loaded(headers, QString());
    QElapsedTimer timer;
    timer.start();
    if (!loaded.loadProject(path)) {
        std::fprintf(stderr, "load: %s\n", qPrintable(loaded.lastError()));
        return 1;
    }
    const double loadMs = milliseconds(timer);
    const double peak = residentMemory().peakMb * 1024 * 1024 - before;
    const double size = double(QFile(path).size());
    const HxCollectionFile::Usage usage = loaded.usage();
    std::printf("%d years: %d Auto Saves (none removed), %d collections of the user's own\n", years,
                autoSaves, own);
    std::printf("file: %.1f MB, %d collections; save %.0f ms, load %.0f ms, peak +%.1f MB "
                "(%.2fx the file)\n",
                size / 1e6, loaded.rowCount(), saveMs, loadMs, peak / 1e6, peak / size);
    std::printf("bounds: %.2f of %u collections, %.2f of %u presets, %.2f of %lld MB\n",
                double(usage.collections) / HxCollectionFile::maxCollections,
                HxCollectionFile::maxCollections,
                double(usage.presets) / HxCollectionFile::maxPresets, HxCollectionFile::maxPresets,
                double(usage.bytes) / double(HxCollectionFile::maxFileBytes),
                static_cast<long long>(HxCollectionFile::maxFileBytes >> 20));
    const double share = HxCollectionFile::boundShare(usage);
    std::printf("nearest bound: %.2f taken, goal under %.2f (no warning): %s\n", share,
                MdiMainWindow::collectionWarningShare,
                share < MdiMainWindow::collectionWarningShare ? "met" : "missed");
    return 0;
}
