#pragma once

#include "midilib/HxMidiData.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

/// The record of one undoable preset change, for undo-history updates.
class HxUndoItem
{
public:
    /// Registers HxUndoItem and HxUndoItemList_t for queued signals under those names.
    static void registerMetaTypes();

    QList<HxMidiData> presets;
    QString text;
    QString name = QStringLiteral("FOO");
    int number = 0;
    QDateTime time = QDateTime::currentDateTime();
    QVariant value;
};

using HxUndoItemList_t = QList<HxUndoItem>;

Q_DECLARE_METATYPE(HxUndoItem)
Q_DECLARE_METATYPE(HxUndoItemList_t)
