/*
 * Cuts an image into compressed bands and checks that the rows unpacked from them match the same
 * rows copied from the original. Requests that reach outside the image are cut to it, and one that
 * leaves no rows gives a null image. Flat artwork has to pack small, and a null image is accepted.
 */
#include "panel/HxStripBands.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Every pixel different from its neighbours, so a row out of place shows.
QImage numberedImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // With fewer than 256 rows, green alone tells them apart; blue also moves by 13 from
            // one row to the next.
            row[x] = qRgba(x & 0xFF, y & 0xFF, (x * 7 + y * 13) & 0xFF, 255);
        }
    }
    return image;
}

// 4096 pixels to a row: four rows to a band, so the cases cross bands.
constexpr int wide = 4096;
// Not a multiple of four, so the last band is a short one of two rows.
constexpr int high = 30;

TEST(HxStripBands, GivesBackTheRowsAskedForCutToTheImage)
{
    const QImage image = numberedImage(wide, high);
    const HxStripBands bands(image);
    ASSERT_FALSE(bands.isNull());
    EXPECT_EQ(bands.size(), image.size());
    struct Case
    {
        const char* what;
        int y;
        int h;
        int top;    // of the rows expected
        int height; // 0: a null image
    };
    // Rows 26 to 35 are cut to 26 to 29, so four remain; rows -3 to 1 keep just 0 and 1.
    const Case cases[] = {
        {"inside one band", 1, 2, 1, 2},       {"across bands", 3, 11, 3, 11},
        {"the whole image", 0, high, 0, high}, {"past the end", 26, 10, 26, 4},
        {"before the start", -3, 5, 0, 2},     {"nothing asked", 5, 0, 0, 0},
        {"below the image", high, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage rows = bands.rows(c.y, c.h);
        if (c.height == 0) {
            EXPECT_TRUE(rows.isNull());
            continue;
        }
        ASSERT_EQ(rows.size(), QSize(wide, c.height));
        EXPECT_EQ(rows.format(), image.format());
        EXPECT_EQ(rows, image.copy(0, c.top, wide, c.height));
    }
}

TEST(HxStripBands, PacksArtworkOfFlatAreasSmallAndANullImageToNothing)
{
    QImage flat(800, 4000, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(20, 90, 140));
    const HxStripBands bands(flat);
    // The pixels take 12800000 bytes, so the bands must stay under 256000.
    EXPECT_LT(bands.compressedBytes(), flat.sizeInBytes() / 50);
    EXPECT_EQ(bands.rows(1000, 200), flat.copy(0, 1000, 800, 200));

    // Braces, because with parentheses this would declare a function.
    const HxStripBands none{QImage()};
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.rows(0, 10).isNull());
}

} // namespace
