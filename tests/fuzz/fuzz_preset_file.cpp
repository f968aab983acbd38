// Arbitrary bytes as a preset file, as a system-exclusive file and as one
// preset record. Besides not crashing, whatever the readers hand back must be
// what they promise: whole presets, and messages from F0 to F7.

#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "devices/HxPresetChecks.h"
#include "devices/HxPresetDescription.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const std::vector<HxPresetDescription>& descriptions()
{
    static const std::vector<HxPresetDescription> all{{1, 0x12}, {2, 0x12},    {3, 0x12},
                                                      {9, 0x12}, {0x7F, 0x12}, {}};
    return all;
}

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void readAsPresetFile(const HxPresetDescription& desc, const QByteArray& bytes)
{
    HxPresetFiles reader(desc);
    HxMidiDataList_t presets;
    const bool ok = reader.readBytes(bytes, QStringLiteral("fuzz"), presets);
    require(ok == reader.errors().isEmpty());
    for (const HxMidiData& p : presets) {
        require(p.size() == desc.presetSize);
        require(isValidPresetSysex(desc, p));
    }
}

void readAsSysexFile(const QByteArray& bytes)
{
    QString error;
    const HxMidiDataList_t exclude{HxMidiData(QByteArray(bytes.left(3)))};
    for (const HxMidiDataList_t* list : {static_cast<const HxMidiDataList_t*>(nullptr), &exclude}) {
        const HxMidiDataList_t messages = HxPresetFiles::sysexMessages(bytes, "fuzz", &error, list);
        // Nothing comes back only with a reason: nothing found, or too many to read.
        require(messages.isEmpty() == !error.isEmpty());
        for (const HxMidiData& m : messages) {
            require(m.size() >= 2 && m.at(0) == 0xF0 && m.at(m.size() - 1) == 0xF7);
        }
    }
}

int firstByte(const QByteArray& bytes, int fallback)
{
    return bytes.isEmpty() ? fallback : static_cast<unsigned char>(bytes.at(0));
}

void readAsRecord(const HxPresetDescription& desc, const HxMidiData& md)
{
    const bool valid = isValidPresetSysex(desc, md);
    const QString name = desc.presetName(md);
    const HxMidiData renamed =
        desc.renamePreset(md, name.isEmpty() ? QStringLiteral("FUZZ") : name);
    if (valid && !renamed.isEmpty()) {
        require(isValidPresetSysex(desc, renamed));
    }
    const HxMidiData summed = desc.withChecksum(md);
    require(summed.size() == md.size());
    const int number = md.get14(int(desc.numberOffset), -1);
    const HxMidiData renumbered = desc.withPresetNumber(summed, number);
    require(renumbered.size() == md.size());
    if (valid) {
        require(isValidPresetSysex(desc, renumbered));
    }
    desc.locationName(number);
    desc.timeValue(md);
    desc.presetColor(md, firstByte(md.bytes(), 255));
    desc.paramName(firstByte(md.bytes(), 0) * 5 - 100);
    normalizePresetName(desc, QString::fromUtf8(md.bytes()));
    normalizePresetName(desc, name);
}

// The same bytes framed as a preset of the description's product with its
// checksum fixed, so the fuzzer gets past the header and checksum tests.
HxMidiData framed(const HxPresetDescription& desc, const QByteArray& bytes)
{
    if (desc.presetSize <= 0) {
        return HxMidiData(bytes);
    }
    QByteArray b = bytes.left(desc.presetSize);
    b.append(QByteArray(desc.presetSize - b.size(), '\0'));
    const QByteArray head = QByteArray(1, char(0xF0)) + desc.presetDumpHeader.bytes();
    b.replace(0, head.size(), head);
    b[desc.presetSize - 1] = char(0xF7);
    return desc.withChecksum(HxMidiData(b));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused record is logged; at fuzzing speed that is only noise.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const HxMidiData md(bytes);
    readAsSysexFile(bytes);
    for (const HxPresetDescription& desc : descriptions()) {
        readAsPresetFile(desc, bytes);
        readAsRecord(desc, md);
        const HxMidiData fixed = framed(desc, bytes);
        readAsRecord(desc, fixed);
        readAsPresetFile(desc, fixed.bytes() + bytes);
    }
    return 0;
}
