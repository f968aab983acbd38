/*
 * Splits an image into bands of rows, each compressed on its own, and rebuilds a requested run of
 * rows from the bands that hold them. The constructor fixes the format, line length and rows per
 * band by which rows() finds its place.
 */
#include "panel/HxStripBands.h"

#include <algorithm>
#include <cstring>

namespace {

// Small enough that a frame's first and last bands add little to inflate,
// large enough for the compressor to find the artwork's repeats.
constexpr int bandBytes = 64 * 1024;

} // namespace

HxStripBands::HxStripBands(const QImage& image)
{
    if (image.isNull()) {
        return;
    }
    m_size = image.size();
    m_format = image.format();
    m_bytesPerLine = image.bytesPerLine();
    // A line of 400 bytes gives 65536 / 400 = 163 rows a band; a line longer than a band still
    // gets one row.
    m_bandRows = std::max(1, bandBytes / m_bytesPerLine);
    for (int first = 0; first < m_size.height(); first += m_bandRows) {
        const int rows = std::min(m_bandRows, m_size.height() - first);
        const QByteArray packed = qCompress(image.constScanLine(first), rows * m_bytesPerLine, 1);
        // qCompress leaves the room of the uncompressed band reserved.
        m_bands.emplace_back(packed.constData(), packed.size());
    }
}

qint64 HxStripBands::compressedBytes() const
{
    qint64 bytes = 0;
    for (const QByteArray& band : m_bands) {
        bytes += band.size();
    }
    return bytes;
}

QImage HxStripBands::rows(int y, int h) const
{
    const int top = std::max(0, y);
    const int bottom = std::min(m_size.height(), y + std::max(0, h));
    // A null strip has m_bandRows 0, so this must return before the division below.
    if (isNull() || bottom <= top) {
        return QImage();
    }
    QImage out(m_size.width(), bottom - top, m_format);
    if (out.isNull()) {
        return out;
    }
    const int rowBytes = std::min(m_bytesPerLine, out.bytesPerLine());
    // With 163 rows a band, rows 300 to 399 inflate bands 1 and 2.
    for (int band = top / m_bandRows; band * m_bandRows < bottom; ++band) {
        const QByteArray raw = qUncompress(m_bands[size_t(band)]);
        const int first = band * m_bandRows;
        const int from = std::max(top, first);
        const int to = std::min(bottom, first + m_bandRows);
        // A band that inflates short would be read past its end, so the whole request gives a null
        // image instead.
        if (raw.size() < (to - first) * m_bytesPerLine) {
            return QImage();
        }
        for (int row = from; row < to; ++row) {
            std::memcpy(out.scanLine(row - top), raw.constData() + (row - first) * m_bytesPerLine,
                        size_t(rowBytes));
        }
    }
    return out;
}
