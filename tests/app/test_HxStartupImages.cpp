/*
 * Checks the store that decodes pictures ahead of use. A prefetch is keyed by path and width,
 * pending tells whether its picture is still unclaimed, and take hands it over once and afterwards
 * reads it afresh. Results are compared pixel by pixel with what QPixmap and QIcon give for the
 * same path, so prefetching must not change what is drawn.
 */
#include "app/HxStartupImages.h"

#include "devices/HxPresetDescription.h"
#include "resources/KavriResources.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QPixmap>

namespace {

// The comma expression lets a call made for its effect initialise a constant, so the pictures are
// registered before a test body runs.
const bool builtInImagesRegistered = (initKavriResources(), true);

// QImage's comparison takes the format into account, so both sides are brought to one format and
// the pixels decide.
QImage plain(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage plain(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(HxStartupImages, APrefetchedPictureIsTheOneQPixmapReadsAndIsTakenOnce)
{
    const QString icon = QString::fromLatin1(HxStartupImages::windowIconPath);
    const QString picture = HxPresetDescription(2, 0x12).largeImage;
    const int width = HxStartupImages::offlinePictureWidth;
    HxStartupImages::prefetch({icon});
    HxStartupImages::prefetch({picture}, width);
    EXPECT_TRUE(HxStartupImages::pending(icon));
    EXPECT_TRUE(HxStartupImages::pending(picture, width));
    EXPECT_FALSE(HxStartupImages::pending(picture)) << "another width, another decode";

    const QImage prefetchedIcon = HxStartupImages::take(icon);
    const QImage prefetchedPicture = HxStartupImages::take(picture, width);
    EXPECT_FALSE(HxStartupImages::pending(icon));
    EXPECT_FALSE(HxStartupImages::pending(picture, width));
    ASSERT_FALSE(prefetchedIcon.isNull());
    const QPixmap read(icon);
    // Compared before plain() is used, because plain() would hide a difference in format.
    EXPECT_EQ(QPixmap::fromImage(prefetchedIcon).toImage().format(), read.toImage().format());
    EXPECT_EQ(plain(prefetchedIcon), plain(read));
    const QPixmap scaled = QPixmap(picture).scaledToWidth(width, Qt::SmoothTransformation);
    EXPECT_EQ(prefetchedPicture.size(), scaled.size());
    EXPECT_EQ(plain(prefetchedPicture), plain(scaled));

    // Taken again, or never prefetched: read at once, the same.
    EXPECT_EQ(plain(HxStartupImages::take(picture, width)), plain(scaled));
    EXPECT_TRUE(HxStartupImages::take(QStringLiteral(":/no/such/picture.png")).isNull());
}

TEST(HxStartupImages, ThePrefetchedIconTakesItsPictureOnlyWhenUsedAndDrawsAsTheFilesIcon)
{
    const QString path = QString::fromLatin1(HxStartupImages::windowIconPath);
    HxStartupImages::prefetch({path});
    const QIcon prefetched = HxStartupImages::icon(path);
    // Copied while the picture is still unclaimed, so the drawing below shows that an early copy
    // works after the original has taken it.
    const QIcon copy = prefetched;
    EXPECT_FALSE(prefetched.isNull());
    EXPECT_TRUE(HxStartupImages::pending(path)) << "not taken before it is drawn";

    const QIcon file(path);
    // Listing the sizes needs the decoded picture, so this call is the one that takes it.
    EXPECT_EQ(prefetched.availableSizes(), file.availableSizes());
    EXPECT_FALSE(HxStartupImages::pending(path));
    for (int side : {16, 48, 256}) {
        EXPECT_EQ(plain(prefetched.pixmap(side)), plain(file.pixmap(side))) << side;
        EXPECT_EQ(plain(copy.pixmap(side, QIcon::Disabled)),
                  plain(file.pixmap(side, QIcon::Disabled)))
            << side;
    }
    EXPECT_EQ(prefetched.actualSize(QSize(512, 512)), file.actualSize(QSize(512, 512)));
}

} // namespace
