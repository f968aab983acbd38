/*
 * Reads the table cells out of a preset stream and tests whether they run along one row or one
 * column, for a one-line text.
 */
#include "cmn/qt/qcmn/HxMimeTypeListInfo.h"

#include "cmn/qt/qcmn/HxPresetSelection.h"
#include "cmn/qt/qcmn/HxPresetStream.h"

#include <QMimeData>

HxMimeTypeListInfo HxMimeTypeListInfo::fromMimeData(const QMimeData* mime, const QString& format)
{
    HxMimeTypeListInfo info;
    info.type = format;
    QList<HxPresetStreamItem> items;
    // The cells are taken over after a successful read, so null data or a damaged stream gives an
    // info with its type set and no cells.
    if (mime &&
        HxPresetStream::read(mime->data(format), HxPresetSelection::maxFamilyWidePresets, items)) {
        for (const HxPresetStreamItem& item : qAsConst(items)) {
            info.cells << item.position;
        }
    }
    return info;
}

bool HxMimeTypeListInfo::isHorz() const
{
    if (cells.isEmpty()) {
        return false;
    }
    for (int i = 1; i < cells.size(); ++i) {
        // A cell's x is its table row and y its column: (2,0), (2,1), (2,2) passes, while (2,0),
        // (2,2) fails at the gap.
        if (cells.at(i).x() != cells.first().x() || cells.at(i).y() != cells.at(i - 1).y() + 1) {
            return false;
        }
    }
    return true;
}

bool HxMimeTypeListInfo::isVert() const
{
    if (cells.isEmpty()) {
        return false;
    }
    for (int i = 1; i < cells.size(); ++i) {
        if (cells.at(i).y() != cells.first().y() || cells.at(i).x() != cells.at(i - 1).x() + 1) {
            return false;
        }
    }
    return true;
}

QString HxMimeTypeListInfo::toString() const
{
    return QStringLiteral("HxMimeTypeListInfo: {type=%1count=%2, isHorz:%3,isVert:%4,isContif:%5}")
        .arg(type)
        .arg(cells.size())
        .arg(isHorz() ? 1 : 0)
        .arg(isVert() ? 1 : 0)
        .arg(isContif() ? 1 : 0);
}
