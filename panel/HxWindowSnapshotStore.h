#pragma once

#include "panel/HxWindowSnapshot.h"

#include <QByteArray>
#include <QMap>

#include <array>

using HxWindowSnapshotMap = QMap<QString, HxWindowSnapshot>;

// The ten numbered window snapshots and their stored form: a version 13 data
// stream of a marker, a format number, the count of maps and each map, its
// entries from the greatest key down.
class HxWindowSnapshotStore
{
public:
    static constexpr int count = 10;

    // Snapshot number; a number outside 0..9 gets a spare map that is never
    // stored.
    HxWindowSnapshotMap& map(int number);

    QByteArray toByteArray() const;
    // Replaces every map with those stored in data; false, and nothing
    // changed, when data is not a whole stored form.
    bool fromByteArray(const QByteArray& data);

private:
    std::array<HxWindowSnapshotMap, count + 1> m_maps;
};
