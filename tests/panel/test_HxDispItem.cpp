/*
 * Checks how text becomes glyph codes and how a display shows them in its cells. The encoder turns
 * characters into glyph numbers and folds a point into the cell before it; the display then writes
 * those codes to its cells and lights a separate point item over each. Most display tests use a
 * strip in which a frame's colour gives its index, so the picture itself tells which glyph is
 * shown. The display also remembers its last codes, and these can differ from what is drawn.
 */
#include "panel/HxDispItem.h"
#include "panel/HxImageEntry.h"
#include "panel/HxImageRegistry.h"
#include "panel/HxStripItem.h"
#include "tests/panel/FixtureStrips.h"

#include <gtest/gtest.h>

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPixmapCache>

namespace {

// Combined with a glyph code by |, it marks the cell's point as lit; & ~P gives the bare glyph
// back.
constexpr uint32_t P = glyphPointBit;

// Glyph frames as fixture colours; the point frame, like the real one, is
// transparent apart from its dot at the lower right.
QPixmap glyphStrip()
{
    QImage image =
        indexStrip(36, 42, 124).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    // Source mode replaces pixels. With the default mode, filling with a transparent colour would
    // leave the frame as it was.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(0, 123 * 42, 36, 42, Qt::transparent);
    // The dot lies at x 30 to 33 and y 36 to 39 of its frame, clear of the spot where cell()
    // samples the colour.
    p.fillRect(30, 123 * 42 + 36, 4, 4, QColor(123, 0, 77));
    // The painter has to be finished with the image before it is converted.
    p.end();
    return QPixmap::fromImage(image);
}

// A six-cell display whose glyph strip is a fixture strip of 124 frames.
struct DisplayFixture
{
    QGraphicsScene scene;
    HxImageEntry glyphs;
    HxDispItem* display;

    explicit DisplayFixture(int cells = 6)
    {
        // The loader finds the fixture strip in the cache under the entry's key.
        glyphs.key = QPixmapCache::insert(glyphStrip());
        display = new HxDispItem(&scene, nullptr);
        display->buildCells(glyphs, cells, 42, {100, 50});
    }
    // What cell i shows: its glyph frame, and whether its point is lit.
    std::pair<int, bool> cell(int i)
    {
        // Samples 5 units right of and below the corner of cell i: the display stands at (100, 50)
        // and each cell is 36 wide, so cell 2 is read at (177, 55).
        return {shownFrame(scene, {100 + i * 36 + 5.0, 55}), display->points()[i]->isVisible()};
    }
};

TEST(HxDispEncoder, MapsEveryCharacterOfItsTable)
{
    HxDispEncoder e;
    EXPECT_EQ(e.map().size(), 84u);
    const struct
    {
        char c;
        uint32_t glyph;
    } cases[] = {{' ', 0},    {'A', 1},  {'Z', 26}, {'1', 27},  {'9', 35}, {'0', 36}, {'a', 37},
                 {'z', 62},   {'-', 63}, {'+', 64}, {'_', 65},  {'/', 66}, {'<', 67}, {'>', 68},
                 {'*', 69},   {'?', 70}, {'!', 71}, {'\\', 72}, {'`', 73}, {'[', 81}, {'|', 82},
                 {']', 83},   {'{', 84}, {'}', 86}, {'#', 87},  {'$', 92}, {'%', 96}, {'&', 99},
                 {'\'', 101}, {'~', 65}, {'=', 65}};
    for (const auto& c : cases) {
        // Plain char may be signed, so the cast keeps a character from reaching glyphOf as a
        // negative number.
        EXPECT_EQ(e.glyphOf((unsigned char)c.c), c.glyph) << c.c;
    }
}

TEST(HxDispEncoder, MergesPointsIntoThePrecedingCell)
{
    HxDispEncoder e;
    const struct
    {
        const char* text;
        HxGlyphCodes codes;
    } cases[] = {
        {"1.5", {27 | P, 31}},
        {"a~", {37, 65}},
        // A final point lights the last character's point.
        {"ABC.", {1, 2, 3 | P}},
        {".5", {0 | P, 31}},
        {"1..", {27 | P, 0 | P}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(e.encode(c.text), c.codes) << c.text;
    }
    // 3.14 takes three cells, 29 with its point, 27 and 30, and is filled up with blanks to six.
    // encodeInt adds no blanks.
    EXPECT_EQ(e.encodeNumber(3.14159f, 2), (HxGlyphCodes{29 | P, 27, 30, 0, 0, 0}));
    EXPECT_EQ(e.encodeInt(-42), (HxGlyphCodes{63, 30, 28}));
}

TEST(HxDispItem, RightAlignsTextAndLightsItsPoints)
{
    const struct
    {
        QString text;
        HxGlyphCodes shown;
    } cases[] = {
        {QStringLiteral("12.5"), {0, 0, 0, 27, 28 | P, 31}},
        {QStringLiteral("ABC."), {0, 0, 0, 1, 2, 3 | P}},
        {QStringLiteral("TOOLONGTEXT"), {20, 15, 15, 12, 15, 14, 7, 20, 5, 24, 20}},
    };
    for (const auto& c : cases) {
        DisplayFixture f;
        f.display->setText(c.text);
        EXPECT_EQ(f.display->shownCodes(), c.shown) << c.text.toStdString();
        for (int i = 0; i < 6; ++i) {
            const uint32_t code = c.shown[size_t(i)];
            EXPECT_EQ(f.cell(i), std::make_pair(int(code & ~P), bool(code & P)))
                << c.text.toStdString() << " cell " << i;
        }
    }
}

TEST(HxDispItem, ShortRawTextChangesOnlyItsCells)
{
    DisplayFixture f;
    f.display->setText(QStringLiteral("ABCDEF"));
    f.display->setText("HI");
    EXPECT_EQ(f.cell(0).first, 8);
    EXPECT_EQ(f.cell(1).first, 9);
    EXPECT_EQ(f.cell(2).first, 3);
    EXPECT_EQ(f.cell(5).first, 6);
}

TEST(HxDispItem, ProgressGlyphsStayInTheirRow)
{
    const struct
    {
        int type;
        double value;
        // Values outside the range stop at the ends of a row: for type 2, -0.5 gives 102, and 1.0
        // gives 109 just as 0.99 does. Type 1 runs from 114 to 121.
        int glyph;
    } cases[] = {{1, 0.5, 118},  {1, 0.0, 114}, {1, 1.0, 121},  {0, 1.0, 113},
                 {0, 0.25, 111}, {2, 1.0, 109}, {2, -0.5, 102}, {2, 0.99, 109}};
    for (const auto& c : cases) {
        DisplayFixture f;
        // This lights the point of cell 0 first, so the expected false shows that setProgress puts
        // it out.
        f.display->setText("8.");
        f.display->setProgress(c.type, 0, c.value);
        EXPECT_EQ(f.cell(0), std::make_pair(c.glyph, false)) << c.type << " " << c.value;
    }
    DisplayFixture f;
    // Type 3 has no row and cell 6 lies past the last cell, so both calls change nothing.
    f.display->setProgress(3, 0, 0.5);
    f.display->setProgress(0, 6, 0.5);
    EXPECT_EQ(f.cell(0).first, 0);
}

TEST(HxDispItem, CellsAndNumbers)
{
    DisplayFixture f;
    f.display->setNumber(7);
    EXPECT_EQ(f.display->shownCodes(), HxGlyphCodes{33});
    f.display->setCell(99, 2);
    EXPECT_EQ(f.cell(2).first, 99);
    EXPECT_EQ(f.display->shownCodes(), HxGlyphCodes{33}) << "a single cell is not remembered";
    f.display->setRaw({1 | P, 2});
    EXPECT_EQ(f.cell(0), std::make_pair(1, true));
    f.display->clear();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.cell(i), std::make_pair(0, false));
    }
}

TEST(HxDispItem, HistoryKeepsSixRowsAndPutsTheSavedTextBack)
{
    DisplayFixture f;
    // Seven rows are pushed, 0 to 6, and at most six are kept.
    for (int i = 0; i < 7; ++i) {
        f.display->setNumber(i);
        f.display->pushHistory(true);
    }
    EXPECT_LE(f.display->history().size(), 6u);
    f.display->setText("X");
    // Popping draws the row for 6, glyph 32, from cell 0 on, while shownCodes still holds the X,
    // 24. resetHistory then makes the saved row the remembered one as well.
    f.display->popHistory();
    EXPECT_EQ(f.cell(0).first, 32) << "the newest kept row, the 6";
    EXPECT_EQ(f.display->shownCodes(), (HxGlyphCodes{24})) << "popping shows without remembering";
    f.display->resetHistory();
    EXPECT_EQ(f.display->shownCodes(), HxGlyphCodes{32}); // the saved 6
    ASSERT_EQ(f.display->history().size(), 1u);
}

TEST(HxDispItem, ARightPressOnTheDisplayShowsClick)
{
    DisplayFixture f;
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
    event.setButton(Qt::RightButton);
    f.scene.sendEvent(f.display, &event);
    // "CLICK" has five letters, so one blank goes in front to align it to the right.
    EXPECT_EQ(f.display->shownCodes(), (HxGlyphCodes{0, 3, 12, 9, 3, 11}));
}

TEST(HxDispItem, TheGeneratedGlyphSheetShowsLettersAndAPointOverTheCell)
{
    QGraphicsScene scene;
    HxImageEntry glyphs{{}, HxImageRegistry::defaultsPath("CharSetlarge94x112px")};
    auto* display = new HxDispItem(&scene, nullptr);
    display->buildCells(glyphs, 6, 112, {0, 0});
    EXPECT_EQ(display->cells()[0]->frameCount(), 124);
    // Encodes to two cells, A with its point and B, which land in cells 4 and 5. Cell 0 stays
    // empty and serves as the blank to compare with.
    display->setText(QStringLiteral("A.B"));
    const QImage shown = renderScene(scene, QRectF(0, 0, 6 * 94, 112));
    const QImage blankCell = shown.copy(0, 0, 94, 112);
    const QImage cellA = shown.copy(4 * 94, 0, 94, 112);
    const QImage cellB = shown.copy(5 * 94, 0, 94, 112);
    EXPECT_NE(cellA, blankCell);
    EXPECT_NE(cellA, cellB);
    // The point strip shows its last frame over cell A only.
    EXPECT_TRUE(display->points()[4]->isVisible());
    // The point glyph is the last of the 124 frames, index 123.
    EXPECT_EQ(display->points()[4]->index(), 123);
    EXPECT_FALSE(display->points()[5]->isVisible());
}

} // namespace
