#pragma once

#include <QtGlobal>

#include <array>

using HxCrc32Table = std::array<quint32, 256>;

/// The lookup table of the reflected CRC-32, polynomial 0xEDB88320.
HxCrc32Table crc32BuildTable();

/// CRC-32 over length bytes. A seed of 0 starts the register at 0xFFFFFFFF,
/// any other seed is the starting register itself; the result is the inverted
/// register. Fed back as the next seed it chains without undoing the
/// inversion, which is how the pedals checksum a run of presets.
quint32 crc32Update(const quint8* data, int length, quint32 seed);
