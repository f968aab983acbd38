#include "panel/HxImageRegistry.h"
#include "panel/HxImageTable.h"
#include "panel/HxPixmapLoader.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include <cmath>

namespace {

// Frame conventions the panel controls rely on. frameHeight 0: the control
// takes square frames (frame height = width); frames is what the control
// counts from that frame height.
struct Strip
{
    int index; // in the image table
    int frameHeight;
    int frames;
    int width; // 0 when only the frame height matters
};

// Glyph sheets: glyphs 0..122 (progress glyphs up to 122) and the point last.
constexpr int glyphFrames = 124;

const Strip tableStrips[] = {
    {imgCharSetSmall, 42, glyphFrames, 36},
    {imgKnobSmall, 0, 128, 0},
    {imgKnobSwitchSmall2, 0, 2, 0},
    {imgKnobSwitchSmall3, 0, 3, 0},
    {imgKnobSwitchSmall4, 0, 4, 0},
    {imgKnobSwitchSmall5, 0, 5, 0},
    {imgKnobSwitchSmall6, 0, 6, 0},
    {imgKnobSwitchSmall7, 0, 7, 0},
    {imgKnobSwitchSmall8, 0, 8, 0},
    {imgKnobSwitchSmall9, 0, 9, 0},
    {imgKnobSwitchSmall11, 0, 11, 0},
    {imgKnobSwitchSmall12, 0, 12, 0},
    {imgKnobSwitchSmall16, 0, 16, 0},
    {imgButtonSetToe, 140, 2, 0},
    {imgButtonSetHeel, 144, 2, 0},
    {imgSwitch2Steps, 136, 2, 0},
    {imgP1P2Labels, -4, 4, 0},
    {imgP1P2LabelsTrem, -4, 4, 0},
    {imgP1P2LabelsTremWS, -4, 4, 0},
    {imgNormalPanels + 0, 0, 1, 0},
    {imgNormalPanels + 1, 0, 1, 0},
    {imgNormalPanels + 2, 0, 1, 0},
    {imgExtendedPanels + 0, 0, 1, 0},
    {imgExtendedPanels + 1, 0, 1, 0},
    {imgExtendedPanels + 2, 0, 1, 0},
    {imgFootswitchLeds + 0, 60, 72, 0},
    {imgFootswitchLeds + 1, 60, 72, 0},
    {imgFootswitchLeds + 2, 60, 72, 0},
    {imgDeepEditPanels + 0, 492, 13, 0},
    {imgDeepEditPanels + 1, 492, 13, 0},
    {imgDeepEditPanels + 2, 492, 13, 0},
};

struct NamedStrip
{
    const char* name;
    int frameHeight;
    int frames;
    int width;
};

// The shared images the panels load as entries of their own.
const NamedStrip ownEntryStrips[] = {
    {"Knoblarge", 0, 122, 0}, // the knob handler's frames 0..121
    {"ButtonASSIGN", 0, 2, 0},
    {"CharSetlarge94x112px", 112, glyphFrames, 94},
    {"Tabs", 60, 2, 0},
    {"PushknobVALUE", 0, 2, 0},
    {"KnobswitchTYPE", 400, 24, 400}, // twelve positions, released and pushed
};

// Strips of frame height 0 are square; -4 means a strip of four equal frames.
void expectFrames(const QPixmap& pixmap, int frameHeight, int frames, int width)
{
    ASSERT_FALSE(pixmap.isNull());
    const int h = frameHeight > 0     ? frameHeight
                  : frameHeight == -4 ? pixmap.height() / 4
                                      : pixmap.width();
    ASSERT_GT(h, 0);
    if (frames == 1) {
        EXPECT_LE(pixmap.height(), pixmap.width()) << "a one-frame strip is at most square";
    } else {
        EXPECT_EQ(pixmap.height() % h, 0);
        EXPECT_EQ(pixmap.height() / h, frames);
    }
    if (width > 0) {
        EXPECT_EQ(pixmap.width(), width);
    }
}

// A frame that shows something: not every pixel transparent.
bool frameHasPaint(const QPixmap& pixmap, int frame, int frameHeight)
{
    const QImage image = pixmap.toImage().copy(0, frame * frameHeight, pixmap.width(), frameHeight);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return true;
            }
        }
    }
    return false;
}

TEST(PanelArtwork, EveryTableImageHasTheFramesItsControlsExpect)
{
    for (const Strip& s : tableStrips) {
        HxImageEntry entry{{}, imageTable()[size_t(s.index)].path};
        SCOPED_TRACE(entry.path.toStdString());
        expectFrames(loadCachedPixmap(entry), s.frameHeight, s.frames, s.width);
    }
}

TEST(PanelArtwork, EverySharedImageOfItsOwnEntryHasItsFrames)
{
    for (const NamedStrip& s : ownEntryStrips) {
        HxImageEntry entry{{}, HxImageRegistry::defaultsPath(s.name)};
        SCOPED_TRACE(s.name);
        expectFrames(loadCachedPixmap(entry), s.frameHeight, s.frames, s.width);
    }
}

TEST(PanelArtwork, EveryNamedImageExistsForItsProductsOrAsShared)
{
    const QStringList productOnly = {
        "PanelDEEPEDIT",       "PanelMIDICLDEEPEDIT", "PanelDEEPEDIT_WCLK",   "PanelDEFAULT",
        "PanelDEFAULT_NO_TAP", "PanelEXTENDED",       "PanelEXTENDED_NO_TAP", "FootswitchLED",
        "P1P2LabelsTrem",      "P1P2LabelsTremWS"};
    for (const QString& name : HxImageRegistry::imageNames()) {
        if (productOnly.contains(name)) {
            continue;
        }
        const QPixmap pixmap(HxImageRegistry::defaultsPath(name.toLatin1().constData()));
        EXPECT_FALSE(pixmap.isNull()) << name.toStdString();
    }
}

TEST(PanelArtwork, GlyphSheetsDrawEveryGlyphAndATransparentPointFrame)
{
    struct Sheet
    {
        HxImageEntry entry;
        int frameHeight;
    } sheets[] = {{{{}, HxImageRegistry::defaultsPath("CharSetlarge94x112px")}, 112},
                  {{{}, HxImageRegistry::defaultsPath("CharSetsmall36x42px")}, 42}};
    for (Sheet& sheet : sheets) {
        const QPixmap pixmap = loadCachedPixmap(sheet.entry);
        ASSERT_FALSE(pixmap.isNull());
        const QImage image = pixmap.toImage();
        const int h = sheet.frameHeight;
        auto frame = [&](int i) { return image.copy(0, i * h, image.width(), h); };
        // Letters differ from each other and from the blank.
        EXPECT_NE(frame(1), frame(0));   // A
        EXPECT_NE(frame(1), frame(2));   // B
        EXPECT_NE(frame(37), frame(1));  // a is not A
        EXPECT_NE(frame(36), frame(15)); // 0 is not O
        // The point lies over a cell: its corners are transparent, its dot is not.
        const QImage point = frame(glyphFrames - 1);
        EXPECT_EQ(qAlpha(point.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(point.pixel(point.width() / 2, point.height() / 2)), 0);
        EXPECT_TRUE(frameHasPaint(pixmap, glyphFrames - 1, h));
        // Glyph cells are opaque, so a cell hides what it shows over.
        EXPECT_EQ(qAlpha(frame(0).pixel(2, 2)), 255);
    }
}

TEST(PanelArtwork, LampStripsBrightenWithinEachColourGroup)
{
    HxImageEntry entry{{}, HxImageRegistry::footswitchLedPath(0x120003)};
    const QImage image = loadCachedPixmap(entry).toImage();
    ASSERT_FALSE(image.isNull());
    auto centre = [&](int frame) { return QColor(image.pixel(30, frame * 60 + 30)); };
    for (int group = 0; group < 3; ++group) {
        EXPECT_LT(centre(group * 24).value(), centre(group * 24 + 23).value()) << group;
    }
    // Three different colours at full level.
    EXPECT_NE(centre(23).hue(), centre(47).hue());
    EXPECT_NE(centre(47).hue(), centre(71).hue());
}

TEST(PanelArtwork, PedalsHaveDifferentEnclosureColours)
{
    QSet<QRgb> colours;
    for (HxFidPid_t fidPid : {0x120001u, 0x120002u, 0x120003u}) {
        const QImage panel(HxImageRegistry::normalPanelPath(fidPid));
        ASSERT_FALSE(panel.isNull());
        colours.insert(panel.pixel(1000, 940) & 0xF0F0F0);
    }
    EXPECT_EQ(colours.size(), 3);
}

// Relative luminance of a colour, as contrast ratios are reckoned.
double luminance(QRgb rgb)
{
    auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

// The caption of every deep-edit frame ("EFFECT TYPE 1", "SHARED BY EVERY
// TYPE") stands out from the bay behind it at least 7:1.
TEST(PanelArtwork, DeepEditCaptionsStandOutFromTheirBay)
{
    for (int product = 0; product < 3; ++product) {
        HxImageEntry entry{{}, imageTable()[size_t(imgDeepEditPanels + product)].path};
        const QImage strip = loadCachedPixmap(entry).toImage();
        ASSERT_FALSE(strip.isNull());
        for (int frame = 0; frame < 13; ++frame) {
            SCOPED_TRACE(QStringLiteral("%1 frame %2").arg(entry.path).arg(frame).toStdString());
            const int top = frame * 492;
            const double bay = luminance(strip.pixel(1090, top + 430));
            double text = 0;
            for (int y = top + 404; y < top + 458; ++y) {
                for (int x = 1100; x < 1660; ++x) {
                    text = std::max(text, luminance(strip.pixel(x, y)));
                }
            }
            EXPECT_GE((text + 0.05) / (bay + 0.05), 7.0);
        }
    }
}

} // namespace
