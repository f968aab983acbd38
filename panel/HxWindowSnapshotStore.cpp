/*
 * Keeps the numbered snapshot maps and converts them to and from one byte array. Writing and
 * reading use the same stream version, header and entry order; reading fills a separate set of
 * maps and takes it over only after the last byte has been accounted for.
 */
#include "panel/HxWindowSnapshotStore.h"

#include <QDataStream>

namespace {

constexpr qint32 storeMarker = 87314;
constexpr qint32 storeFormat = 1;
// Key length, 18 fields: a rough floor that keeps a damaged count from
// asking for more entries than the data could hold.
constexpr int smallestEntryBytes = 2 * 4 + 1 + 4;

} // namespace

HxWindowSnapshotMap& HxWindowSnapshotStore::map(int number)
{
    // All numbers out of range, such as -1 or 10, share the one spare map at index 10.
    return m_maps.at(number >= 0 && number < count ? number : count);
}

QByteArray HxWindowSnapshotStore::toByteArray() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << storeMarker << storeFormat << qint32(count);
    for (int i = 0; i < count; ++i) {
        const HxWindowSnapshotMap& m = m_maps.at(i);
        out << quint32(m.size());
        // Starts past the last entry, so the step back comes before each use.
        for (auto it = m.constEnd(); it != m.constBegin();) {
            --it;
            out << it.key();
            it.value().write(out);
        }
    }
    return data;
}

bool HxWindowSnapshotStore::fromByteArray(const QByteArray& data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_5_0);
    qint32 marker = 0;
    qint32 format = 0;
    qint32 stored = 0;
    in >> marker >> format >> stored;
    if (in.status() != QDataStream::Ok || marker != storeMarker || format != storeFormat ||
        stored != count) {
        return false;
    }
    std::array<HxWindowSnapshotMap, count + 1> read;
    for (int i = 0; i < count; ++i) {
        quint32 entries = 0;
        in >> entries;
        // With 13 bytes an entry, 1300 bytes of data allow a count of up to 100.
        if (in.status() != QDataStream::Ok || entries > quint32(data.size() / smallestEntryBytes)) {
            return false;
        }
        for (quint32 e = 0; e < entries; ++e) {
            QString key;
            HxWindowSnapshot record;
            in >> key;
            record.read(in);
            if (in.status() != QDataStream::Ok) {
                return false;
            }
            read.at(i).insert(key, record);
        }
    }
    if (!in.atEnd()) {
        return false;
    }
    // Also empties the spare map, which the loop above never fills.
    m_maps = read;
    return true;
}
