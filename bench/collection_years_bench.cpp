// The collection file that years of use leave: every day for the given years
// each of the three pedals ends a run with unsaved edits (an Auto Save of its
// whole table), and twice a week the user keeps twenty presets as a
// collection of their own. Prints the file's size, its load time and the peak
// memory of the load; the share of the nearest bound it takes is on the last
// line (the user is warned at half).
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
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

double statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            return std::stod(line.substr(key.size())) * 1024.0;
        }
    }
    return 0;
}

HxMidiDataList_t table(int product, int day)
{
    const HxPresetDescription desc(product, 0x12);
    HxMidiDataList_t presets;
    for (int i = 0; i < desc.presetCount; ++i) {
        presets << desc.withPresetNumber(
            desc.renamePreset(desc.defaultPreset(), QStringLiteral("D%1 P%2").arg(day).arg(i)), i);
    }
    return presets;
}

} // namespace

int main(int argc, char** argv)
{
    BenchEnvironment environment(argc, argv, BenchEnvironment::Widgets);
    const int years = countArgument(argc, argv, 5);
    initPresetBankResources();
    // Each Auto Save that makes way is logged; thousands of lines say nothing here.
    QLoggingCategory::setFilterRules(QStringLiteral("hxlib_errors.warning=false"));
    const QStringList headers = {QStringLiteral("Preset Collection"), QStringLiteral("Details")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("collections.vlmcol"));
    int autoSaves = 0;
    int own = 0;
    {
        HxProjTreeModel model(headers, QString());
        if (!model.loadProject(QStringLiteral(":/res/collection_file/default.vlmproj"))) {
            std::fprintf(stderr, "default collection: %s\n", qPrintable(model.lastError()));
            return 1;
        }
        const HxMidiDataList_t tables[] = {table(1, 0), table(2, 0), table(3, 0)};
        for (int day = 0; day < years * 365; ++day) {
            for (const HxMidiDataList_t& presets : tables) {
                if (!model.addAutoSave(presets, MdiMainWindow::autoSavesKeptPerPedal).isValid()) {
                    std::fprintf(stderr, "day %d: %s\n", day, qPrintable(model.lastError()));
                    return 1;
                }
                ++autoSaves;
            }
            if (day % 7 == 0 || day % 7 == 3) {
                model.addCollection(QStringLiteral("./Set %1").arg(day), tables[day % 3].mid(0, 20),
                                    true);
                ++own;
            }
        }
        if (!model.saveProject(path)) {
            std::fprintf(stderr, "save: %s\n", qPrintable(model.lastError()));
            return 1;
        }
    }
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = statusBytes("VmRSS");
    HxProjTreeModel loaded(headers, QString());
    QElapsedTimer timer;
    timer.start();
    if (!loaded.loadProject(path)) {
        std::fprintf(stderr, "load: %s\n", qPrintable(loaded.lastError()));
        return 1;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const double peak = statusBytes("VmHWM") - before;
    const double size = double(QFile(path).size());
    std::printf("%d years: %d Auto Saves handed over, %d collections of the user's own\n", years,
                autoSaves, own);
    std::printf("file: %.1f MB, %d collections; load %.0f ms, peak +%.1f MB\n", size / 1e6,
                loaded.rowCount(), ms, peak / 1e6);
    std::printf("bounds: %.2f of the nearest taken\n",
                HxCollectionFile::boundShare(loaded.usage()));
    return 0;
}
