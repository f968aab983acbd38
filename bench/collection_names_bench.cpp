// Loading a collection file whose collections all carry one key, as another
// writer may leave it, against the same file with a key per collection: each
// repeated key is given a name of its own on the way in, and that naming must
// not grow with the square of the copies. The ratio is on the last line.
//
//   kavri_bench_collection_names [collections]   (10000 without one)

#include "bench/BenchSupport.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "devices/HxPresetDescription.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The file as any writer of the format lays it out, keys as given.
QByteArray fileImage(int collections, bool repeated)
{
    const HxPresetDescription desc(1, 0x12);
    const QByteArray preset = desc.defaultPreset().bytes();
    QByteArray image;
    QDataStream out(&image, QIODevice::WriteOnly);
    out << quint32(0x67000155) << qint32(2) << QStringLiteral("1.0")
        << QStringLiteral("ProjectName") << quint32(0) << quint32(collections);
    for (int i = 0; i < collections; ++i) {
        out << (repeated ? QStringLiteral("./Same") : QStringLiteral("./C%1").arg(i)) << quint32(1)
            << preset;
    }
    return image;
}

// Milliseconds of one load of the file, or -1 when it fails.
double loadMs(const QString& path, int collections)
{
    HxProjTreeModel model({QStringLiteral("Preset Collection"), QStringLiteral("Details")},
                          QString());
    QElapsedTimer timer;
    timer.start();
    const bool loaded = model.loadProject(path);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!loaded || model.rowCount() != collections) {
        std::fprintf(stderr, "load of %s failed: %s (%d rows)\n", qPrintable(path),
                     qPrintable(model.lastError()), model.rowCount());
        return -1;
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    BenchEnvironment environment(argc, argv, BenchEnvironment::Widgets);
    const int collections = countArgument(argc, argv, 10000);
    QTemporaryDir dir;
    double ms[2] = {0, 0};
    for (const bool repeated : {false, true}) {
        const QString path = dir.filePath(repeated ? QStringLiteral("repeated.vlmcol")
                                                   : QStringLiteral("distinct.vlmcol"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(fileImage(collections, repeated)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.close();
        std::vector<double> rounds;
        for (int r = 0; r < 3; ++r) {
            const double round = loadMs(path, collections);
            if (round < 0) {
                return 1;
            }
            rounds.push_back(round);
        }
        ms[repeated ? 1 : 0] = median(rounds);
        std::printf("%d collections, %s, %.1f MB: %.1f ms\n", collections,
                    repeated ? "one key repeated" : "distinct keys", double(file.size()) / 1e6,
                    ms[repeated ? 1 : 0]);
    }
    std::printf("repeated keys: %.2fx distinct keys\n", ms[1] / ms[0]);
    return 0;
}
