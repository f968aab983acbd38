/*
 * Decides whether messages may count as presets of a given product, one by one or as a list.
 * isValidPresetSysex tests header, opcode, size and checksum; the list functions call it first for
 * each entry and look at the preset number only afterwards. The number needs its own test because
 * the checksum does not cover it. validateBackupPresetList demands a complete store in order,
 * while firstUnfitPreset accepts a list of any length and order.
 */
#include "devices/HxPresetChecks.h"

#include "midilib/HxLogCategories.h"

bool isValidPresetSysex(const HxPresetDescription& desc, const HxMidiData& md)
{
    // A description that was never set up, or was reset, has size 0 and accepts nothing.
    if (desc.presetSize <= 0) {
        return false;
    }
    // Messages of other kinds leave here without a log entry; the header mismatch further down is
    // logged as a warning.
    if (!desc.isFamilyWide() && !md.contains(desc.presetDumpHeader) &&
        !md.contains(desc.factoryDumpHeader)) {
        return false;
    }
    // The family-wide description stands for every product, so only the
    // manufacturer and family bytes of its header are compared.
    const HxMidiData& header = desc.isFamilyWide() ? desc.deviceIdBytes : desc.deviceHeader;
    // The length test keeps at(0) within the message, even when it is empty.
    if (md.size() < 1 + header.size() || md.at(0) != 0xF0 ||
        md.mid(1, header.size()) != header.bytes()) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Invalid Preset: ") + md.toHexString(' ');
        return false;
    }
    // The dump opcode must follow the header: a dump header somewhere in the
    // body does not make another message a preset.
    const auto dumpHeaderAtStart = [&md](const HxMidiData& dumpHeader) {
        return md.mid(1, dumpHeader.size()) == dumpHeader.bytes();
    };
    if (!desc.isFamilyWide() && !dumpHeaderAtStart(desc.presetDumpHeader) &&
        !dumpHeaderAtStart(desc.factoryDumpHeader)) {
        return false;
    }
    // The size has to match before the checksum is read, since checksumPosition is counted for a
    // message of exactly presetSize bytes.
    if (md.size() != desc.presetSize || md.at(md.size() - 1) != 0xF7) {
        return false;
    }
    return md.checksum(static_cast<int>(desc.checksumStart), desc.checksumLength) ==
           md.at(desc.checksumPosition);
}

bool validateBackupPresetList(const HxPresetDescription& desc, const HxMidiDataList_t& list)
{
    // A description without presets holds no store a backup could match.
    if (desc.presetCount <= 0 || list.size() != desc.presetCount) {
        return false;
    }
    for (int i = 0; i < list.size(); ++i) {
        const HxMidiData& preset = list.at(i);
        if (!isValidPresetSysex(desc, preset)) {
            qCWarning(hxlib_errors).noquote() << QStringLiteral("Backup: preset invalid") << i;
            return false;
        }
        // Entry i must carry number i, so a swapped, doubled or missing preset shows up at once:
        // if presets 4 and 5 change places, the list fails at index 4. The default -1 equals no
        // index.
        if (preset.get14(static_cast<int>(desc.numberOffset), -1) != i) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("Backup: preset number sequence error") << i;
            return false;
        }
    }
    return true;
}

bool isPresetNumberInRange(const HxPresetDescription& desc, const HxMidiData& md)
{
    if (desc.isFamilyWide()) {
        return true;
    }
    const int number = md.get14(static_cast<int>(desc.numberOffset), -1);
    // With a presetCount of 0 no number passes.
    return number >= 0 && number < desc.presetCount;
}

// Stops at the first entry that fails, and an empty list gives -1. When every entry fits, the text
// behind why is left as it was, so callers should go by the return value.
int firstUnfitPreset(const HxPresetDescription& desc, const HxMidiDataList_t& list, QString* why)
{
    for (int i = 0; i < list.size(); ++i) {
        const HxMidiData& md = list.at(i);
        QString fault;
        if (!isValidPresetSysex(desc, md)) {
            fault = QStringLiteral("is not a whole %1 preset").arg(desc.productName);
        } else if (!isPresetNumberInRange(desc, md)) {
            // The wording continues a sentence that the caller begins, and presetCount - 1 names
            // the highest number allowed.
            fault = QStringLiteral("is numbered %1, outside the %2's presets 0 to %3")
                        .arg(md.get14(static_cast<int>(desc.numberOffset), -1))
                        .arg(desc.productName)
                        .arg(desc.presetCount - 1);
        }
        if (fault.isEmpty()) {
            continue;
        }
        if (why) {
            *why = fault;
        }
        return i;
    }
    return -1;
}
