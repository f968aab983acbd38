#pragma once

#include "midilib/HxMidiData.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

class QDataStream;

/// One pair of the preset stream: a preset and the cell it came from.
struct HxPresetStreamItem
{
    HxMidiData preset;
    QPoint position;
};

/// The "text/hx-preset-text" format: data-stream pairs of a byte array (the
/// preset) and a point (row, column), with no header, count or trailer.
/// Payloads come from other programs too, so reading is bounded.
class HxPresetStream
{
public:
    static const QString mimeType;
    /// Every format a preset table or the collection tree offers and takes:
    /// this stream, raw bytes and file links.
    static QStringList dragMimeTypes();
    /// A preset message of family 0x12 is 650 bytes; nothing longer is a preset.
    static constexpr int maxRecordSize = 650;

    static void write(QDataStream& out, const HxMidiData& preset, const QPoint& position);
    /// Reads every pair of \a data into \a items. False, with \a items empty and
    /// the reason in \a error, for a truncated pair, a record longer than
    /// maxRecordSize or more than \a maxItems pairs.
    static bool read(const QByteArray& data, int maxItems, QList<HxPresetStreamItem>& items,
                     QString* error = nullptr);
};
