// Arbitrary bytes as a preset bundle list file. Besides not crashing or
// asking for unbounded memory, a refused file must leave the list as it was,
// and an accepted one must save and load back to the same bundles.

#include "cmn/qt/qcmn/HxPresetBundleList.h"
#include "devices/HxPresetDescription.h"

#include <QBuffer>
#include <QLoggingCategory>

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

QByteArray save(const HxPresetBundleList& list)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    require(list.writeTo(&out));
    return bytes;
}

bool load(HxPresetBundleList& list, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return list.readFrom(&buffer);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    HxPresetBundleList list;
    HxPresetBundlesMap_t kept;
    kept.insert(QStringLiteral("kept"), {HxPresetDescription(1, 0x12).defaultPreset()});
    list.fromBundlesMap(kept);
    const QByteArray before = save(list);
    if (!load(list, bytes)) {
        require(save(list) == before);
        return 0;
    }
    require(list.count() <= int(HxPresetBundleList::maxBundles));
    const QByteArray saved = save(list);
    HxPresetBundleList again;
    require(load(again, saved));
    require(save(again) == saved);
    return 0;
}
