/*
 * Computes a reflected CRC-32 byte by byte through a lookup table.
 */
#include "connection/HxCrc32.h"

HxCrc32Table crc32BuildTable()
{
    HxCrc32Table table{};
    for (quint32 i = 0; i < table.size(); ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    return table;
}

quint32 crc32Update(const quint8* data, int length, quint32 seed)
{
    // Built once and never written again, so any thread may checksum.
    static const HxCrc32Table table = crc32BuildTable();
    quint32 reg = seed == 0 ? 0xFFFFFFFFu : seed;
    // Null data or a length of 0 or less leaves the register alone; with seed 0 the result is then
    // 0.
    for (int i = 0; data && i < length; ++i) {
        reg = table[(reg ^ data[i]) & 0xFF] ^ (reg >> 8);
    }
    return ~reg;
}
