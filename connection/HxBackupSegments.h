#pragma once

#include "connection/HxConStatus.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// Backup segments: a pedal's newest backup cut into runs of presets whose
// chained CRC-32 the pedal can be asked for, so that a read fetches only the
// runs that changed since.

/// Fixed for the family; the description's own segment size is not used.
constexpr int HxBackupSegmentPresets = 20;

/// The chained CRC-32 of a run of presets: each preset's bytes from 9 up to
/// its F7 (body and 7-bit checksum), seeded with the previous preset's result.
quint32 segmentChecksum(const HxMidiDataList_t& presets);

/// The list in whole segments with their checksums; presets after the last
/// whole segment belong to none. label names the pedal in the log.
HxPresetMidiDataList_t makeBackupSegments(const HxMidiDataList_t& presets, const QString& label);

/// The folder the editors write a pedal's backups to.
QString backupFolder(const QString& appDataFolder, const QString& productName,
                     const QString& esnText);

/// The segments of the newest file in folder whose name starts with
/// productName, when it holds a valid backup for desc; false (and segments
/// untouched) when there is no such file or the newest one fails. Older
/// files are not tried.
bool loadBackupSegmentsFrom(const QString& folder, const QString& productName,
                            const HxPresetDescription& desc, const QString& label,
                            HxPresetMidiDataList_t* segments);

/// F0 00 01 55 12 pp 34 fh fl ch cl F7: the chained checksum of count presets from first.
HxMidiData segmentChecksumRequest(int product, int first, int count);
/// 13 bytes, F0 first and 0x34 at 6; nothing else of the reply is tested.
bool isSegmentChecksumReply(const HxMidiData& md);
/// The checksum of a reply, five bytes from 7, most significant first; 0 when too short.
quint32 segmentChecksumReplyValue(const HxMidiData& md);
/// The first preset number of every segment.
QList<int> segmentFirstPresets(const HxPresetMidiDataList_t& segments);

/// The backup's presets with those of every stale segment (checksum 0)
/// replaced by the fresh preset of the same number; of two fresh presets with
/// one number the later wins. A number the fresh list lacks gets the
/// description's default preset named "Empty <number>" and is added to
/// missing, so that the caller can refuse the result instead of passing the
/// stand-in off as the pedal's.
HxMidiDataList_t mergePresets(const HxMidiDataList_t& presetList,
                              const HxPresetMidiDataList_t& pdata,
                              const HxPresetDescription& presetDesc, QList<int>* missing = nullptr);
