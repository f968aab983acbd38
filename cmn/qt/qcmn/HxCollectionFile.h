#pragma once

#include "cmn/qt/qcmn/HxPresetFilesMap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

/// The collection and project file format: a big-endian data stream with a
/// magic, a version, the writer's version text, "ProjectName", the header
/// labels as variants and a map from collection path to its presets, written
/// from the last key to the first. Files come from anywhere, so reading is
/// bounded and fails on any damage rather than yielding part of a tree.
class HxCollectionFile
{
public:
    static constexpr quint32 magic = 0x67000155;
    static constexpr qint32 version = 2;
    static constexpr qint32 newestReadableVersion = 0x90000;

    // The bounds of a collection file. The reader refuses a file over any of
    // them and the tree refuses an edit that would take it over one, so a file
    // Kavri wrote always loads again. They are there to refuse hostile files
    // quickly, not a user's history: Auto Save collections are never removed
    // for room, and a whole table in each (about 130 kB) gives some 2000 of
    // them, a decade at a few a week, before the file is full.
    static constexpr qint64 maxFileBytes = 256 * 1024 * 1024;
    static constexpr quint32 maxCollections = 10000;
    static constexpr quint32 maxPresetsPerCollection = 10000;
    static constexpr quint32 maxPresetSize = 650;
    /// Presets in all collections together: as many as fit in maxFileBytes.
    static constexpr quint32 maxPresets = quint32(maxFileBytes / (4 + maxPresetSize));
    static constexpr quint32 maxHeaderValues = 64;
    /// Bytes of one text (UTF-16): paths and version texts are far shorter.
    static constexpr quint32 maxTextBytes = 64 * 1024;
    /// Shorter entries (an empty row) tell no pedal; they are counted, not kept.
    static constexpr int minPresetSize = 6;

    /// What a file holds, as the bounds count it.
    struct Usage
    {
        qint64 bytes = 0;
        qint64 collections = 0;
        qint64 presets = 0;
    };
    /// Which bound \a usage is over, as a text for the user; empty within them.
    static QString overBound(const Usage& usage);
    /// The largest share of a bound that \a usage takes, 0 to 1 and above.
    static double boundShare(const Usage& usage);
    /// Bytes of one collection's key and count in the file, before its presets.
    static qint64 entryBytes(const QString& key) { return 4 + 2 * qint64(key.size()) + 4; }
    /// Bytes of one preset in the file.
    static qint64 presetBytes(int size) { return 4 + qint64(size); }

    /// The whole file image.
    static QByteArray write(const QStringList& headerLabels, const HxPresetFilesMap_t& collections,
                            const QString& applicationVersion);
    /// False, with the reason in \a error and \a collections untouched, for
    /// another magic, a version out of range, or a file that is truncated,
    /// damaged or over a bound anywhere. Entries shorter than minPresetSize
    /// are left out; \a shortEntries, when given, receives their number.
    static bool read(const QByteArray& data, HxPresetFilesMap_t& collections,
                     QString* error = nullptr, int* shortEntries = nullptr);
};
