#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <vector>

// An image kept compressed in bands of rows, so that a control showing one
// frame of a large film strip holds that frame alone: the generated artwork
// packs some forty to one, and inflating a frame takes a few milliseconds.
class HxStripBands
{
public:
    HxStripBands() = default;
    explicit HxStripBands(const QImage& image);

    bool isNull() const { return m_bands.empty(); }
    QSize size() const { return m_size; }
    qint64 compressedBytes() const;

    // Rows y .. y + h - 1 of the image, cut to the rows it has: a null image
    // when none is left.
    QImage rows(int y, int h) const;

private:
    QSize m_size;
    QImage::Format m_format = QImage::Format_Invalid;
    int m_bytesPerLine = 0;
    int m_bandRows = 0;
    std::vector<QByteArray> m_bands;
};
