/*
 * Checks a picture splash laid over a 1200 by 700 window: how the picture is scaled and centred,
 * how the text margins scale with it, where messages are drawn and how a click fades it out. The
 * test pictures are flat and dark, so textBounds can find drawn text by its brightness. The
 * fixture supplies the window that fitToWindow measures against. The last test turns the same
 * brightness search on the built-in artwork, to show that the band where messages start holds
 * nothing light.
 */
#include "app/HxSplashScreen.h"
#include "resources/KavriResources.h"

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>

namespace {

// The fill has a grey value of about 13, far below the 100 that textBounds looks for, so what it
// finds on such a picture is text.
QPixmap darkPicture(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(QColor(10, 10, 30));
    return pixmap;
}

// The bounding box of the pixels lighter than the picture.
QRect textBounds(const QImage& image)
{
    // Uniting a null rectangle with a pixel gives that pixel, so the first match starts the box.
    // With no match the result stays null, which callers test for.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 100) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

struct SplashOverWindow : ::testing::Test
{
    QWidget window;

    SplashOverWindow() { window.setGeometry(100, 80, 1200, 700); }
};

} // namespace

TEST_F(SplashOverWindow, FitsPicturesToTheWindowAndCentresThem)
{
    // 800 is 100 more than the window's 700, which leaves 700 - 2 * 100 = 500 for the height, and
    // the width follows as 1000 * 500 / 800 = 625. 1400 is 200 more than 1200, which leaves 800
    // and a height of 342.86, cut to 342. 2400 is 1200 too wide, and 1200 - 2400 is below zero.
    const struct
    {
        QSize picture;
        QSize fitted;
    } cases[] = {
        {{600, 400}, {600, 400}},    // smaller: kept
        {{1000, 800}, {625, 500}},   // 100 too tall: into the window less 100 at each edge
        {{1400, 600}, {800, 342}},   // 200 too wide: the same across
        {{2400, 1400}, {1200, 700}}, // would leave nothing: fitted to the window
    };
    for (const auto& c : cases) {
        HxSplashScreen splash(&window, darkPicture(c.picture.width(), c.picture.height()));
        HxSplashScreen::fitToWindow(&splash, &window);
        EXPECT_EQ(splash.size(), c.fitted) << c.picture.width() << "x" << c.picture.height();
        // QRect::center() rounds to a whole pixel, so an odd and an even size can differ by one
        // even when centred.
        EXPECT_LE(std::abs(splash.geometry().center().x() - window.geometry().center().x()), 1);
        EXPECT_LE(std::abs(splash.geometry().center().y() - window.geometry().center().y()), 1);
    }
}

TEST_F(SplashOverWindow, MarginsShrinkWithThePicture)
{
    HxSplashScreen splash(&window, darkPicture(1000, 800));
    HxSplashScreen::fitToWindow(&splash, &window);
    // The fitted picture is 625 by 500, a factor of 0.625 both ways: 83 becomes 51.875, cut to 51,
    // and 112 becomes exactly 70.
    EXPECT_EQ(splash.horizontalMargin(), static_cast<int>(625.0 / 1000 * 83));
    EXPECT_EQ(splash.verticalMargin(), static_cast<int>(500.0 / 800 * 112));
}

TEST_F(SplashOverWindow, AMissingPictureKeepsTheMargins)
{
    // A null pixmap has no width or height to form a ratio with, so the unscaled margins must
    // remain.
    HxSplashScreen splash(&window, QPixmap());
    HxSplashScreen::fitToWindow(&splash, &window);
    EXPECT_EQ(splash.horizontalMargin(), 83);
    EXPECT_EQ(splash.verticalMargin(), 112);
}

TEST_F(SplashOverWindow, MessagesAreDrawnInsideTheMargins)
{
    HxSplashScreen splash(&window, darkPicture(600, 400));
    HxSplashScreen::fitToWindow(&splash, &window);
    // A 600 by 400 picture is not scaled, so the margins apply in full and leave 434 by 176 for
    // text.
    const QRect area(83, 112, 600 - 2 * 83, 400 - 2 * 112);
    const struct
    {
        const char* text;
        int alignment;
    } cases[] = {{"Connecting to MIDI system...", Qt::AlignLeft},
                 {"Connecting to MIDI system...", Qt::AlignRight | Qt::AlignBottom},
                 {"<b>Loading...</b><br>Creating Ostrel preset editor", Qt::AlignLeft}};
    // Holds the box of the first message. The later cases are measured against it, so a plain
    // left-aligned message has to come first in the table.
    QRect leftAligned;
    for (const auto& c : cases) {
        splash.showMessage(QString::fromLatin1(c.text), c.alignment, QColor(245, 245, 245));
        EXPECT_EQ(splash.message(), QString::fromLatin1(c.text));
        const QRect drawn = textBounds(splash.grab().toImage());
        ASSERT_FALSE(drawn.isEmpty()) << c.text;
        EXPECT_TRUE(area.contains(drawn)) << c.text;
        if (c.alignment == Qt::AlignLeft && leftAligned.isNull()) {
            leftAligned = drawn;
        }
        if (c.alignment & Qt::AlignRight) {
            EXPECT_GT(drawn.right(), leftAligned.right());
            EXPECT_GT(drawn.top(), leftAligned.bottom());
        }
    }
    // Rich text is laid out, not shown as its tags: two lines.
    const QRect rich = textBounds(splash.grab().toImage());
    EXPECT_GT(rich.height(), 1.5 * leftAligned.height());
}

TEST_F(SplashOverWindow, AClickFadesItOutAndHidesIt)
{
    HxSplashScreen splash(&window, darkPicture(600, 400));
    splash.show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers at once and no event loop runs before the next two checks, so the fade
    // has had no chance to advance.
    QCoreApplication::sendEvent(&splash, &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_TRUE(splash.isVisible()) << "fades first";
    EXPECT_TRUE(processEventsUntil([&] { return splash.windowOpacity() < 0.5; }));
    EXPECT_TRUE(processEventsUntil([&] { return splash.isHidden(); }));
    EXPECT_DOUBLE_EQ(splash.windowOpacity(), 0.0);
}

TEST(SplashPicture, LeavesTheMessageBandClear)
{
    initKavriResources();
    const QImage picture(QStringLiteral(":/images/res/kavri_splash.png"));
    ASSERT_FALSE(picture.isNull());
    // Messages start at the margins and take a few lines before the pedals;
    // nothing of the artwork may be drawn there.
    HxSplashScreen probe(nullptr, QPixmap::fromImage(picture));
    const QRect band(probe.horizontalMargin(), probe.verticalMargin(),
                     picture.width() - 2 * probe.horizontalMargin(), 80);
    // The copy starts at row 0, so the y printed on failure counts from the top of the band, not
    // of the picture.
    EXPECT_TRUE(textBounds(picture.copy(band)).isNull()) << textBounds(picture.copy(band)).y();
}
