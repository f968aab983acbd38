#pragma once

#include <QList>
#include <QPoint>
#include <QString>

class QMimeData;

/// The cells of the presets in preset clipboard or drag data, for the log.
struct HxMimeTypeListInfo
{
    QString type;
    QList<QPoint> cells;

    /// Reads the cells of a preset stream in \a format; a damaged stream gives none.
    static HxMimeTypeListInfo fromMimeData(const QMimeData* mime, const QString& format);
    /// All cells in one row, columns one after another.
    bool isHorz() const;
    /// All cells in one column, rows one after another.
    bool isVert() const;
    bool isContif() const { return false; }
    QString toString() const;
};
