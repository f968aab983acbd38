#pragma once

#include "cmn/qt/qcmn/HxFileSource.h"
#include "midilib/HxMidiData.h"

#include <QByteArray>
#include <QDataStream>
#include <QPoint>
#include <QString>
#include <QStringList>

/// What a preset table or the collection tree hands to a drag: the preset
/// stream, a file per item for drops outside the program, and a text form.
class HxPresetDragData
{
public:
    HxPresetDragData();

    /// One preset in the stream, as it sat at position.
    void addToStream(const HxMidiData& preset, const QPoint& position);
    /// One file named name holding data, and its lines of text.
    void addFile(const QString& name, const HxMidiData& data, const QString& text);

    /// The payload, owned by the caller (the drag takes it).
    HxFileSource* makeMimeData() const;

private:
    QByteArray m_stream;
    QDataStream m_out;
    HxFileSourceItems m_files;
    QStringList m_lines;
};
