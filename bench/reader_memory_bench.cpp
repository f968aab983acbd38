// Peak memory of the readers of files that come from outside, fed files built
// to ask for as much as the format lets them: a collection file of empty
// presets, a .syx file of nothing but F0 bytes (the reader that also takes
// URL drops) and a bundle list of empty presets. Each figure is the peak
// resident memory the read added, as a multiple of the file's size; the
// worst multiple is on the last line.
//
//   kavri_bench_reader_memory

#include "bench/BenchSupport.h"
#include "cmn/qt/qcmn/HxCollectionFile.h"
#include "cmn/qt/qcmn/HxPresetBundleList.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <malloc.h>

namespace {

// Starts the peak over from what is resident now.
void resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool writeFile(const QString& path, const std::function<void(QDataStream&)>& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QDataStream out(&file);
    body(out);
    return out.status() == QDataStream::Ok;
}

// 10,000 collections of 300 empty presets each: 12 MB.
void emptyPresetCollections(QDataStream& out)
{
    out << quint32(0x67000155) << qint32(2) << QStringLiteral("1.0")
        << QStringLiteral("ProjectName") << quint32(0) << quint32(10000);
    for (int c = 0; c < 10000; ++c) {
        out << QStringLiteral("./%1").arg(c) << quint32(300);
        for (int p = 0; p < 300; ++p) {
            out << QByteArray("");
        }
    }
}

// As many empty presets as the size bound lets a file hold: 10,000
// collections of 6,600 each, 264 MB.
void emptyPresetsAtTheSizeBound(QDataStream& out)
{
    out << quint32(0x67000155) << qint32(2) << QStringLiteral("1.0")
        << QStringLiteral("ProjectName") << quint32(0) << quint32(10000);
    for (int c = 0; c < 10000; ++c) {
        out << QStringLiteral("./%1").arg(c, 4, 10, QLatin1Char('0')) << quint32(6600);
        for (int p = 0; p < 6600; ++p) {
            out << QByteArray("");
        }
    }
}

// The smallest entries the reader keeps, as many as the preset bound lets
// through, and one more: the reader builds each before it finds the last.
void smallestPresetsOverThePresetBound(QDataStream& out)
{
    const quint32 perCollection = HxCollectionFile::maxPresetsPerCollection;
    const quint32 collections = HxCollectionFile::maxPresets / perCollection + 1;
    out << quint32(0x67000155) << qint32(2) << QStringLiteral("1.0")
        << QStringLiteral("ProjectName") << quint32(0) << collections;
    const QByteArray six(HxCollectionFile::minPresetSize, '\x01');
    for (quint32 c = 0; c < collections; ++c) {
        out << QStringLiteral("./%1").arg(c) << perCollection;
        for (quint32 p = 0; p < perCollection; ++p) {
            out << six;
        }
    }
}

// 4 MB of F0 bytes: every byte opens a message and closes the one before.
void startBytes(QDataStream& out)
{
    const QByteArray f0(4 * 1024 * 1024, char(0xF0));
    out.writeRawData(f0.constData(), f0.size());
}

// 1,600 bundles of 10,000 empty presets each: 64 MB.
void emptyPresetBundles(QDataStream& out)
{
    out << HxPresetBundleList::magic << HxPresetBundleList::version;
    out.setVersion(HxPresetBundleList::streamVersion);
    out << QStringLiteral("1.0") << QString::fromLatin1(HxPresetBundleList::tag) << quint32(0)
        << quint32(1600);
    for (int b = 0; b < 1600; ++b) {
        out << QStringLiteral("%1").arg(b, 4, 10, QLatin1Char('0')) << quint32(10000);
        for (int p = 0; p < 10000; ++p) {
            out << QByteArray("");
        }
    }
}

QString loadCollections(const QString& path)
{
    HxProjTreeModel model({QStringLiteral("Preset Collection"), QStringLiteral("Details")},
                          QString());
    return model.loadProject(path) ? QStringLiteral("loaded, %1 collections").arg(model.rowCount())
                                   : QStringLiteral("refused: ") + model.lastError();
}

struct Case
{
    const char* name;
    const char* file;
    std::function<void(QDataStream&)> write;
    std::function<QString(const QString&)> read;
};

} // namespace

int main(int argc, char** argv)
{
    BenchEnvironment environment(argc, argv, BenchEnvironment::Widgets);
    QTemporaryDir dir;
    const Case cases[] = {
        {"collection file of empty presets", "empty.vlmcol", emptyPresetCollections,
         loadCollections},
        {"collection file of empty presets at the size bound", "bound.vlmcol",
         emptyPresetsAtTheSizeBound, loadCollections},
        {"collection file of the smallest presets, one over the preset bound", "small.vlmcol",
         smallestPresetsOverThePresetBound, loadCollections},
        {".syx file of F0 bytes", "f0.syx", startBytes,
         [](const QString& path) {
             QString error;
             const HxMidiDataList_t messages = HxPresetFiles::readSysexFile(path, &error);
             return error.isEmpty() ? QStringLiteral("%1 messages").arg(messages.size())
                                    : QStringLiteral("refused: ") + error.trimmed();
         }},
        {"bundle list of empty presets", "empty.bundles", emptyPresetBundles,
         [](const QString& path) {
             HxPresetBundleList list;
             return list.loadFromFile(path) ? QStringLiteral("loaded, %1 bundles").arg(list.count())
                                            : QStringLiteral("refused");
         }},
    };
    double worst = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        if (!writeFile(path, c.write)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        const double size = double(QFile(path).size());
        resetPeak();
        const double before = residentMemory().nowMb * 1024 * 1024;
        QElapsedTimer timer;
        timer.start();
        const QString outcome = c.read(path);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double added = residentMemory().peakMb * 1024 * 1024 - before;
        const double multiple = added / size;
        worst = std::max(worst, multiple);
        std::printf("%s, %.1f MB: peak +%.1f MB (%.2fx the file) in %.0f ms; %s\n", c.name,
                    size / 1e6, added / 1e6, multiple, ms, qPrintable(outcome.left(120)));
        QFile::remove(path);
    }
    std::printf("peak memory: %.2fx file size at worst\n", worst);
    return 0;
}
