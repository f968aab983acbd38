// Writes the default collection, one collection of factory presets per pedal,
// from the built-in preset banks, with the program's own collection code.
//
//   kavri-collectionfile <output file> <Drevon bank> <Kelvane bank> <Ostrel bank>

#include "cmn/qt/qcmn/HxCollectionFile.h"
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "devices/HxPresetDescription.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

// Ties a product number to the key under which its presets enter the collection.
struct CollectionRow
{
    int product;
    const char* key;
};

// The order is that of the bank arguments: row i is read from argument 2 + i.
const CollectionRow collections[] = {
    {1, "./Drevon Factory Presets"},
    {2, "./Kelvane Factory Presets"},
    {3, "./Ostrel Factory Presets"},
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(KAVRI_VERSION));
    const QStringList args = app.arguments();
    // Taken from the table, so a new row also raises the expected argument count, now 5 with the
    // program name. The usage text must be extended by hand.
    constexpr int banks = sizeof(collections) / sizeof(collections[0]);
    if (args.size() != 2 + banks) {
        std::fprintf(stderr, "usage: kavri-collectionfile <output file> <Drevon bank> "
                             "<Kelvane bank> <Ostrel bank>\n");
        return 2;
    }
    HxPresetFilesMap_t map;
    for (int i = 0; i < banks; ++i) {
        const HxPresetDescription desc(collections[i].product, 0x12);
        HxMidiDataList_t presets;
        HxPresetFiles reader(desc);
        // A bank that reads well but has too few or too many presets is refused as well. The
        // output is not opened until the banks have been read, so a bad bank leaves an existing
        // file as it was.
        if (!reader.read(args.at(2 + i), presets) || presets.size() != desc.presetCount) {
            std::fprintf(stderr, "%s: not a whole bank of %s presets: %s\n",
                         qPrintable(args.at(2 + i)), qPrintable(desc.productName),
                         qPrintable(reader.errors().join(QLatin1Char(' '))));
            return 1;
        }
        map.insert(QString::fromLatin1(collections[i].key), presets);
    }
    const QByteArray image =
        HxCollectionFile::write({QStringLiteral("Preset Collection"), QStringLiteral("Details")},
                                map, QCoreApplication::applicationVersion());
    QSaveFile file(args.at(1));
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed or
    // short write keeps the old collection.
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(args.at(1)),
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
