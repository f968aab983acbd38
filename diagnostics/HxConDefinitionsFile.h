#pragma once

#include "diagnostics/HxConSymbol.h"

#include <QMap>
#include <QString>

/// The console's definitions file: signature 0xD000C000, a version and the
/// user symbols, in Qt's data-stream encoding.
class HxConDefinitionsFile
{
public:
    enum class LoadResult
    {
        Loaded,
        BadSignature,
        VersionTooOld,
        VersionTooNew,
        Damaged,
    };

    static constexpr qint32 signature = qint32(0xD000C000);
    static constexpr qint32 writtenVersion = 1;
    static constexpr qint32 newestVersion = 2;
    /// Larger files are refused unread.
    static constexpr qint64 maxFileSize = 16 * 1024 * 1024;

    static bool save(const QString& path, const QMap<QString, HxConSymbol>& symbols);
    /// Fills \a symbols only when the whole file reads cleanly; otherwise
    /// \a symbols is left exactly as it was.
    static LoadResult load(const QString& path, QMap<QString, HxConSymbol>& symbols);

    /// Whether \a name is a plain file name: no folder part, not "." or "..".
    static bool isPlainFileName(const QString& name);
};
