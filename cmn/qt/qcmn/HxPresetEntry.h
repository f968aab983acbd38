#pragma once

#include "midilib/HxMidiData.h"

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QVector>
#include <QtGlobal>

class QObject;

/// One dropped, pasted, restored or saved preset item on its way to a preset
/// table or the collection tree.
struct HxPresetEntry
{
    /// The item's presets: one for a single preset, a whole collection's list
    /// for a collection item of the tree.
    QList<HxMidiData> presets;
    HxMidiData message;
    /// The preset the item carries into a table cell.
    HxMidiData preset;
    QVector<HxMidiData> messages;
    QString name;
    /// Preset index in the table the item was dragged from; -1 for none.
    int sourceIndex = -1;
    int destinationIndex = -1;
    quint8 product = 0;
    quint8 family = 0;
    /// 1 when the item is copied, 0 when it is moved. Producers set it; an
    /// unset entry counts as a copy, which never touches its source.
    int copy = 1;
    int dropRow = -1;
    int dropColumn = -1;
    QModelIndex dropParent;
    /// The model itself for a drag inside one table, the dragging view for
    /// another, null for a paste.
    const QObject* sourceObject = nullptr;
};
