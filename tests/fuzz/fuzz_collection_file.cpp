// Arbitrary bytes as a collection file, read by the file reader and loaded
// into a collection tree. Besides not crashing: whatever is read stays within
// the reader's bounds and writes back to an image that reads as the same, and
// a tree loaded from it saves and loads again to the same tree.

#include "cmn/qt/qcmn/HxCollectionFile.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"

#include <QLoggingCategory>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

const QStringList headers = {QStringLiteral("Preset Collection"), QStringLiteral("Details")};

void readAsFile(const QByteArray& bytes)
{
    HxPresetFilesMap_t map;
    QString error;
    const bool ok = HxCollectionFile::read(bytes, map, &error);
    require(ok == error.isEmpty());
    if (!ok) {
        require(map.isEmpty());
        return;
    }
    require(quint32(map.size()) <= HxCollectionFile::maxCollections);
    for (const HxMidiDataList_t& presets : map) {
        require(quint32(presets.size()) <= HxCollectionFile::maxPresetsPerCollection);
        for (const HxMidiData& p : presets) {
            require(quint32(p.size()) <= HxCollectionFile::maxPresetSize);
        }
    }
    HxPresetFilesMap_t again;
    require(HxCollectionFile::read(HxCollectionFile::write(headers, map, "fuzz"), again));
    require(again == map);
}

void loadIntoTree(const QByteArray& bytes)
{
    HxProjTreeModel model(headers, QString());
    if (!model.loadProjectData(bytes)) {
        require(model.rowCount() == 0);
        return;
    }
    // The first save may still hold collections whose presets were all
    // refused; they are gone after one more load, and from then on a save
    // and a load change nothing.
    HxProjTreeModel second(headers, QString());
    require(second.loadProjectData(model.projectData().first().bytes()));
    require(second.rowCount() <= model.rowCount());
    const QByteArray saved = second.projectData().first().bytes();
    HxProjTreeModel third(headers, QString());
    require(third.loadProjectData(saved));
    require(third.projectData().first().bytes() == saved);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every rejected preset is logged; at fuzzing speed that is only noise.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    readAsFile(bytes);
    loadIntoTree(bytes);
    return 0;
}
