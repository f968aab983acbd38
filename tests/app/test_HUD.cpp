/*
 * Follows an on-screen message from showMessage through an opaque hold and a fade to a last tick
 * that hides the box and empties the text. The tests call updateTransparency by hand, once per
 * tick, so they count ticks and need no waiting. showMessage comes first, since it sets the text
 * and both durations, and it starts afresh over a message still showing. Other tests measure the
 * box against the window, which is resized but never shown.
 */
#include "app/HUD.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

struct HudOnWindow : ::testing::Test
{
    QWidget window;
    // The window is declared above the HUD because member initialisers run in declaration order
    // and this one takes the window's address.
    HUD* hud = new HUD(&window);

    HudOnWindow() { window.resize(1200, 700); }

    // Ticks until the message is gone; -1 when it is still there after limit.
    int ticksUntilHidden(int limit = 1000)
    {
        for (int tick = 1; tick <= limit; ++tick) {
            hud->updateTransparency();
            // isVisible would be no use here, as it stays false for a child of a window that is
            // not shown. Checking after the update counts the hiding tick too.
            if (hud->isHidden()) {
                return tick;
            }
        }
        return -1;
    }
};

} // namespace

TEST(HudTicks, DurationsBecomeTicksOfTheTimer)
{
    struct Case
    {
        int ms;
        int ticks;
    };
    // From 24 ms up, these values follow ms / 25 + 1 in whole numbers: 800 gives 32 + 1 = 33.
    // Shorter and negative times give no tick.
    const Case cases[] = {{800, 33}, {400, 17}, {1300, 53}, {600, 25}, {6000, 241},
                          {24, 1},   {23, 0},   {0, 0},     {-100, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(HUD::ticksOf(c.ms), c.ticks) << c.ms << " ms";
    }
}

TEST_F(HudOnWindow, HoldsOpaqueThenFadesToNothingAndHides)
{
    hud->showMessage(QStringLiteral("BACKUP COMPLETE"), 800, 400);
    ASSERT_FALSE(hud->isHidden());
    for (int tick = 1; tick <= 33; ++tick) {
        hud->updateTransparency();
        ASSERT_EQ(hud->textAlpha(), 255) << "hold tick " << tick;
    }
    int previous = 255;
    // The last of the 17 fade ticks reaches alpha 0 with the box still up; hiding takes one tick
    // more.
    for (int tick = 1; tick <= 17; ++tick) {
        hud->updateTransparency();
        ASSERT_FALSE(hud->isHidden()) << "fade tick " << tick;
        EXPECT_LT(hud->textAlpha(), previous) << "fade tick " << tick;
        previous = hud->textAlpha();
    }
    EXPECT_EQ(previous, 0);
    hud->updateTransparency();
    EXPECT_TRUE(hud->isHidden());
    EXPECT_TRUE(hud->message().isEmpty());
}

TEST_F(HudOnWindow, TheDrawnFrameCarriesTheTextAlpha)
{
    hud->showMessage(QStringLiteral("Looking"), 100, 400);
    hud->updateTransparency();
    // Reads a pixel of the drawn image, so the fade must reach the picture and not just the number
    // textAlpha returns.
    const auto frameAlpha = [this] {
        const QImage image = hud->pixmap(Qt::ReturnByValue).toImage();
        return qAlpha(image.pixel(3, image.height() / 2));
    };
    EXPECT_GT(frameAlpha(), 240);
    for (int tick = 0; tick < 12; ++tick) {
        hud->updateTransparency();
    }
    EXPECT_LT(frameAlpha(), 160);
}

TEST_F(HudOnWindow, FadesShorterThanATickEndWithTheHold)
{
    // Hold and fade under one tick: no division by zero ticks, the text is
    // shown opaque and then gone.
    const struct
    {
        int holdMs;
        int fadeMs;
        int ticksShown;
    } cases[] = {{800, 10, 34}, {800, 0, 34}, {10, 10, 1}, {10, 400, 18}};
    // Each count is hold plus fade plus the hiding tick: 800/10 gives 33 + 0 + 1 = 34, and 10/400
    // gives 0 + 17 + 1 = 18.
    for (const auto& c : cases) {
        hud->showMessage(QStringLiteral("OUT:F0 7E"), c.holdMs, c.fadeMs);
        EXPECT_EQ(ticksUntilHidden(), c.ticksShown) << c.holdMs << "/" << c.fadeMs;
    }
    hud->showMessage(QStringLiteral("OUT:F0 7E"), 800, 0);
    hud->updateTransparency();
    EXPECT_EQ(hud->textAlpha(), 255);
}

TEST_F(HudOnWindow, ASecondMessageReplacesTheFirstAndHoldsAgain)
{
    hud->showMessage(QStringLiteral("first"), 800, 400);
    // Forty ticks use up the 33 of the hold and 7 of the fade, so the second message meets a
    // partly faded first.
    for (int tick = 0; tick < 40; ++tick) {
        hud->updateTransparency();
    }
    ASSERT_LT(hud->textAlpha(), 255);
    hud->showMessage(QStringLiteral("second"), 800, 400);
    hud->updateTransparency();
    EXPECT_EQ(hud->message(), QStringLiteral("second"));
    EXPECT_EQ(hud->textAlpha(), 255);
    // One hold tick is already spent, which leaves 32 of hold, 17 of fade and the hiding tick: 50.
    EXPECT_EQ(ticksUntilHidden(), 33 + 17);
}

TEST_F(HudOnWindow, OptionalMessagesStayHidden)
{
    hud->showMessageIfEnabled(QStringLiteral("SENDING MIDI ID REQUEST (1)"), 800, 400);
    hud->updateTransparency();
    EXPECT_TRUE(hud->isHidden());
    EXPECT_TRUE(hud->message().isEmpty());
}

TEST_F(HudOnWindow, TheBoxSitsNearTheLowerRightCorner)
{
    hud->showMessage(QStringLiteral("Device scan complete, nothing detected."), 6000, 400);
    hud->updateTransparency();
    // In the 1200 by 700 window the box ends at x 1190 and y 660; after the resize below, at 1390
    // and 760.
    EXPECT_EQ(hud->x() + hud->width(), window.width() - 10);
    EXPECT_EQ(hud->y() + hud->height(), window.height() - 40);

    window.resize(1400, 800);
    hud->reposition(-1);
    EXPECT_EQ(hud->x() + hud->width(), window.width() - 10);
    EXPECT_EQ(hud->y() + hud->height(), window.height() - 40);
}

TEST_F(HudOnWindow, TextWiderThanTheWindowGetsASmallerFont)
{
    window.resize(400, 300);
    hud->showMessage(QString(60, QLatin1Char('W')), 800, 400);
    hud->updateTransparency();
    EXPECT_LE(hud->width(), window.width() - 10);
    EXPECT_GE(hud->x(), 10);

    hud->showMessage(QStringLiteral("WWW"), 800, 400);
    hud->updateTransparency();
    const int shortHeight = hud->height();
    hud->showMessage(QString(60, QLatin1Char('W')), 800, 400);
    hud->updateTransparency();
    // Both texts are a single line, so the lower box shows the smaller font.
    EXPECT_LT(hud->height(), shortHeight);
}

TEST_F(HudOnWindow, EachLineFeedAddsALine)
{
    hud->showMessage(QStringLiteral("Velmari"), 1300, 400);
    hud->updateTransparency();
    // The box is 10 pixels higher than its lines: a one-line box of 30 would mean lines of 20 and
    // a three-line box of 70.
    const int lineHeight = hud->height() - 10;
    hud->showMessage(QStringLiteral("Looking for \nVelmari MIDI \nDevices"), 1300, 400);
    hud->updateTransparency();
    EXPECT_EQ(hud->height(), 3 * lineHeight + 10);
}
