/*
 * Packs presets and the cells they came from into a bare run of QDataStream pairs, and unpacks
 * them again. Each call of write adds one pair to the caller's stream, while read works through a
 * whole buffer until its end. Reading is all or nothing: a failure at pair 5 also drops the four
 * already read.
 */
#include "cmn/qt/qcmn/HxPresetStream.h"

#include <QDataStream>

const QString HxPresetStream::mimeType = QStringLiteral("text/hx-preset-text");

QStringList HxPresetStream::dragMimeTypes()
{
    return {mimeType, QStringLiteral("application/octet-stream"), QStringLiteral("text/uri-list")};
}

void HxPresetStream::write(QDataStream& out, const HxMidiData& preset, const QPoint& position)
{
    out << preset.bytes() << position;
}

bool HxPresetStream::read(const QByteArray& data, int maxItems, QList<HxPresetStreamItem>& items,
                          QString* error)
{
    items.clear();
    QDataStream in(data);
    const auto fail = [&items, error](const QString& why) {
        items.clear();
        if (error) {
            *error = why;
        }
        return false;
    };
    while (!in.atEnd()) {
        // Tested before the next pair is touched: exactly maxItems pairs pass, and further data
        // fails.
        if (items.size() >= maxItems) {
            return fail(QStringLiteral("more than %1 presets").arg(maxItems));
        }
        // The length is read by hand so that a forged one cannot make us
        // allocate or wait for more than one preset.
        quint32 length = 0;
        in >> length;
        if (in.status() != QDataStream::Ok) {
            return fail(QStringLiteral("pair %1 is truncated").arg(items.size() + 1));
        }
        QByteArray bytes;
        // QDataStream writes this length for a null byte array and no bytes after it, so the point
        // follows at once.
        if (length != 0xFFFFFFFFu) {
            if (length > quint32(maxRecordSize)) {
                return fail(QStringLiteral("pair %1 holds %2 bytes, more than a preset's %3")
                                .arg(items.size() + 1)
                                .arg(length)
                                .arg(maxRecordSize));
            }
            bytes.resize(static_cast<int>(length));
            // A short raw read shows in the returned count, not in the stream's status.
            if (in.readRawData(bytes.data(), bytes.size()) != bytes.size()) {
                return fail(QStringLiteral("pair %1 is truncated").arg(items.size() + 1));
            }
        }
        QPoint position;
        in >> position;
        if (in.status() != QDataStream::Ok) {
            return fail(QStringLiteral("pair %1 is truncated").arg(items.size() + 1));
        }
        items.append({HxMidiData(bytes), position});
    }
    return true;
}
