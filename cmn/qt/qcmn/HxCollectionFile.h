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
    /// Far more collections than anyone keeps; bounds what a damaged count asks for.
    static constexpr quint32 maxCollections = 10000;
    /// One collection holds at most one whole preset table (the Ostrel's).
    static constexpr quint32 maxPresetsPerCollection = 300;
    static constexpr quint32 maxPresetSize = 650;
    static constexpr quint32 maxHeaderValues = 64;
    /// Bytes of one text (UTF-16): paths and version texts are far shorter.
    static constexpr quint32 maxTextBytes = 64 * 1024;

    /// The whole file image.
    static QByteArray write(const QStringList& headerLabels, const HxPresetFilesMap_t& collections,
                            const QString& applicationVersion);
    /// False, with the reason in \a error and \a collections untouched, for
    /// another magic, a version out of range, or a file that is truncated,
    /// damaged or over a bound anywhere.
    static bool read(const QByteArray& data, HxPresetFilesMap_t& collections,
                     QString* error = nullptr);
};
