/*
 * Gathers dragged presets in two independent forms, a binary stream and files with text lines,
 * then packs both into one mime object.
 */
#include "cmn/qt/qcmn/HxPresetDragData.h"

#include "cmn/qt/qcmn/HxPresetStream.h"

// m_out writes straight into m_stream, so m_stream has to be declared, and thus constructed,
// first.
HxPresetDragData::HxPresetDragData() : m_out(&m_stream, QIODevice::WriteOnly) {}

void HxPresetDragData::addToStream(const HxMidiData& preset, const QPoint& position)
{
    HxPresetStream::write(m_out, preset, position);
}

void HxPresetDragData::addFile(const QString& name, const HxMidiData& data, const QString& text)
{
    m_files.append({name, data});
    m_lines << text;
}

HxFileSource* HxPresetDragData::makeMimeData() const
{
    auto* mime = new HxFileSource(m_files);
    mime->setData(QStringLiteral("text/plain"), m_lines.join(QLatin1Char('\n')).toLatin1());
    mime->setData(HxPresetStream::mimeType, m_stream);
    return mime;
}
