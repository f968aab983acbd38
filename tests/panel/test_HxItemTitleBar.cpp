/*
 * Checks the title bar's text clean-up and its layout: the bar's height follows from the font and
 * a minimum, and setGeometry places the bar and the close icon inside an outline.
 */
#include "panel/HxItemTitleBar.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace {

TEST(HxItemTitleBar, TrimsTheTitleAndALeadingBar)
{
    HxItemTitleBar bar;
    bar.setTitle(QStringLiteral("  | Ostrel  "));
    EXPECT_EQ(bar.title(), QStringLiteral("Ostrel"));
    bar.setTitle(QString());
    EXPECT_TRUE(bar.title().isEmpty());
}

TEST(HxItemTitleBar, PlacesTheCloseIconAtTheRightOfTheBar)
{
    HxItemTitleBar bar;
    const bool highDpi = QGuiApplication::primaryScreen()->logicalDotsPerInch() > 96;
    EXPECT_EQ(bar.font().family(), QStringLiteral("Monospace"));
    EXPECT_EQ(bar.font().pointSize(), highDpi ? 16 : 24);
    EXPECT_EQ(bar.font().weight(), 25);
    EXPECT_GE(bar.barHeight(), 50);
    // The font's height counts only where it exceeds the minimum of 50.
    EXPECT_EQ(bar.barHeight(), std::max(50, QFontMetrics(bar.font()).height()));

    const QRectF outline(0, 0, 2084, 1400);
    bar.setGeometry(outline);
    EXPECT_EQ(bar.barRect(), QRectF(0, 0, 2084, bar.barHeight() + 4));
    EXPECT_EQ(bar.textRect(), bar.barRect());
    const QRectF close = bar.closeRect();
    // The icon keeps 20 pixels from the right and top edges, so its right side is at 2064.
    EXPECT_DOUBLE_EQ(close.right(), 2084 - 20);
    EXPECT_DOUBLE_EQ(close.top(), 20);
    EXPECT_EQ(close.width(), close.height()) << "the square icon keeps its shape";
    EXPECT_FALSE(bar.closeIcon().isNull());
    // The same outline again must not move the icon, so repeated calls do not add up.
    bar.setGeometry(outline);
    EXPECT_EQ(bar.closeRect(), close);
    bar.setMinimumHeight(120);
    EXPECT_EQ(bar.barHeight(), 120);
}

} // namespace
