/*
 * Cuts a backup into runs of 20 presets, gives each run a chained CRC-32, and later merges freshly
 * read presets into the runs marked stale. loadBackupSegmentsFrom reads and validates the newest
 * file and hands its list to makeBackupSegments; the request and reply functions form and decode
 * the exchange that yields the pedal's own checksums for comparison. Setting a segment's checksum
 * to 0 is the caller's step and must come before mergePresets, which acts on that mark. The
 * functions share no state: the segment list carries everything between them.
 */
#include "connection/HxBackupSegments.h"

#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "connection/HxCrc32.h"
#include "devices/HxPresetChecks.h"
#include "midilib/HxLogCategories.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// What the pedal checksums of a preset: from the first body byte up to, and
// including, the preset's own 7-bit checksum.
constexpr int checksummedStart = 9;

constexpr quint8 checksumOpcode = 0x34;
constexpr int checksumReplySize = 13;
constexpr int checksumReplyValue = 7;

int presetNumber(const HxPresetDescription& desc, const HxMidiData& preset)
{
    // The fallback 0xFFFF lies above the largest 14-bit value, 16383, so it cannot coincide with a
    // number read from a preset.
    return preset.get14(static_cast<int>(desc.numberOffset), 0xFFFF);
}

} // namespace

quint32 segmentChecksum(const HxMidiDataList_t& presets)
{
    quint32 crc = 0;
    for (const HxMidiData& preset : presets) {
        // Leaves out the nine leading bytes and the closing F7: a 100-byte preset contributes 90
        // bytes, offsets 9 to 98. One of ten bytes or fewer contributes none.
        const int length = qMax(0, preset.size() - checksummedStart - 1);
        const auto* bytes = reinterpret_cast<const quint8*>(preset.bytes().constData());
        // The running value is both seed and result, so the checksum depends on the order of the
        // presets as well as on their bytes.
        crc = crc32Update(length > 0 ? bytes + checksummedStart : nullptr, length, crc);
    }
    return crc;
}

HxPresetMidiDataList_t makeBackupSegments(const HxMidiDataList_t& presets, const QString& label)
{
    HxPresetMidiDataList_t segments;
    // Integer division drops an incomplete tail: 45 presets give two segments, and the last five
    // are in neither.
    const int count = presets.size() / HxBackupSegmentPresets;
    for (int i = 0; i < count; ++i) {
        HxPresetMidiData segment;
        segment.presets = presets.mid(i * HxBackupSegmentPresets, HxBackupSegmentPresets);
        segment.checksum = segmentChecksum(segment.presets);
        qCDebug(hxlib_verbose).noquote()
            << QStringLiteral("Preset Segment %1 count %2 CRC32 %3 for %4")
                   .arg(i)
                   .arg(segment.presets.size())
                   .arg(QString::number(segment.checksum, 16)
                            .toUpper()
                            .rightJustified(8, QLatin1Char('0')),
                        label);
        segments.append(segment);
    }
    return segments;
}

QString backupFolder(const QString& appDataFolder, const QString& productName,
                     const QString& esnText)
{
    return QStringLiteral("%1/%2/%3").arg(appDataFolder, productName, esnText);
}

bool loadBackupSegmentsFrom(const QString& folder, const QString& productName,
                            const HxPresetDescription& desc, const QString& label,
                            HxPresetMidiDataList_t* segments)
{
    // QDir::Time sorts the newest file first, which is what makes files.first() the latest backup.
    // The pattern also demands a dot somewhere after the product name.
    const QFileInfoList files =
        QDir(folder).entryInfoList({productName + QStringLiteral("*.*")}, QDir::Files, QDir::Time);
    if (files.isEmpty()) {
        return false;
    }
    HxPresetFiles reader(desc);
    HxMidiDataList_t presets;
    if (!reader.read(files.first().filePath(), presets) ||
        !validateBackupPresetList(desc, presets)) {
        qCWarning(hxlib_errors).noquote() << QStringLiteral("Trying to load backup ") + folder +
                                                 QStringLiteral(" Error Msg: ") +
                                                 reader.errors().join(QLatin1Char(' '));
        return false;
    }
    *segments = makeBackupSegments(presets, label);
    return true;
}

HxMidiData segmentChecksumRequest(int product, int first, int count)
{
    HxMidiData request;
    // Each p14 becomes two 7-bit bytes, high one first: a first preset of 140 goes out as 01 0C, a
    // count of 20 as 00 14.
    request.format(QStringLiteral("F0 00 01 55 12 vv 34 p14 p14 F7"), product, first, count);
    return request;
}

bool isSegmentChecksumReply(const HxMidiData& md)
{
    // The size is tested first, so that at(0) and at(6) stay inside the message.
    return md.size() == checksumReplySize && md.at(0) == 0xF0 && md.at(6) == checksumOpcode;
}

quint32 segmentChecksumReplyValue(const HxMidiData& md)
{
    // The cast yields the same unsigned type as HxPresetMidiData::checksum, so the two can be
    // compared directly.
    return static_cast<quint32>(md.get35(checksumReplyValue, 0));
}

QList<int> segmentFirstPresets(const HxPresetMidiDataList_t& segments)
{
    QList<int> firsts;
    int first = 0;
    for (const HxPresetMidiData& segment : segments) {
        // The start is recorded before the segment's size is added: three segments of 20 give 0,
        // 20 and 40. This counts positions from 0 and does not look at the numbers stored in the
        // presets.
        firsts.append(first);
        first += segment.presets.size();
    }
    return firsts;
}

HxMidiDataList_t mergePresets(const HxMidiDataList_t& presetList,
                              const HxPresetMidiDataList_t& pdata,
                              const HxPresetDescription& presetDesc, QList<int>* missing)
{
    QHash<int, HxMidiData> fresh;
    for (const HxMidiData& preset : presetList) {
        // QHash::insert replaces an existing entry, which is how the later of two presets with one
        // number wins.
        fresh.insert(presetNumber(presetDesc, preset), preset);
    }

    HxMidiDataList_t merged;
    for (const HxPresetMidiData& segment : pdata) {
        // A segment that is not stale is taken over whole, so fresh presets carrying its numbers
        // are ignored.
        if (segment.checksum != 0) {
            merged += segment.presets;
            continue;
        }
        for (const HxMidiData& old : segment.presets) {
            const int number = presetNumber(presetDesc, old);
            const auto it = fresh.constFind(number);
            if (it != fresh.constEnd()) {
                merged.append(it.value());
                continue;
            }
            qCDebug(hxlib_verbose) << "Cant find preset in list read from device";
            if (missing) {
                missing->append(number);
            }
            merged.append(presetDesc.renamePreset(
                presetDesc.withPresetNumber(presetDesc.defaultPreset(), number),
                QStringLiteral("Empty %1").arg(number)));
        }
    }
    return merged;
}
