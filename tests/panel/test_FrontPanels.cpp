/*
 * Builds whole front panels for three pedals and compares them with a table of expected controls,
 * then checks how their artwork is loaded and drawn. Items are looked up by the name in data role
 * 2, which byName gathers into a map. The loading tests rely on artwork staying undecoded until a
 * render needs it, so they render at chosen points and compare the state before and after. The
 * last test renders to an image and samples single pixels.
 */
#include "panel/HxDevItem.h"
#include "panel/HxDispItem.h"
#include "panel/HxEncoderItem.h"
#include "panel/HxExpCtrolOverlay.h"
#include "panel/HxFrontPanelBuilder.h"
#include "panel/HxLedItem.h"
#include "panel/HxPanelDescriptors.h"
#include "panel/HxPixmapLoader.h"
#include "panel/HxStripBtnItem.h"
#include "tests/panel/FixtureStrips.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGraphicsScene>
#include <QMap>
#include <QPainter>
#include <QPixmapCache>
#include <QtMath>

namespace {

constexpr HxFidPid_t drevon = 0x120001, kelvane = 0x120002, ostrel = 0x120003;

// Returns a default descriptor after a recorded failure, since ASSERT cannot be used in a function
// with a return value.
HxDevGUIInfo descriptorFor(HxFidPid_t fidPid)
{
    HxDevGUIInfo d;
    EXPECT_TRUE(panelDescriptor(fidPid, QStringLiteral("0A1B2C"), QStringLiteral("Pedal X"), &d));
    return d;
}

// Two items with the same name would leave one entry here. The table test notices that by
// comparing its count with the window's full list of children.
QMap<QString, QGraphicsItem*> byName(const HxDevItem& window)
{
    QMap<QString, QGraphicsItem*> items;
    for (QGraphicsItem* item : window.children()) {
        items.insert(item->data(2).toString(), item);
    }
    return items;
}

struct Expected
{
    const char* name;
    int type; // item type
    // In window coordinates, whatever the item's parent is.
    QPointF pos;
    int frames; // -1 when not a strip
    bool visible;
    QPoint range;   // (-1, -1): none
    // The values add up as bits: 5 is Drevon and Ostrel, 6 is Kelvane and Ostrel, 7 is all three.
    int presentFor; // 1 Drevon, 2 Kelvane, 4 Ostrel
};

// Written as numbers rather than taken from the item classes, so a changed type code fails the
// table test.
constexpr int strip = QGraphicsItem::UserType + 9;
constexpr int button = QGraphicsItem::UserType + 14;
const QPoint noRange(-1, -1);

// Rows give the frame count and the value range separately, as they can differ: a pot has 122
// frames for values 0 to 127, while the encoder has 12 frames for 0 to 11. There is no pot_5. The
// overlays beside the pots have no rows; the test derives them from the pot names.
const Expected frontPanel[] = {
    {"panel_0", strip, {0, 0}, 1, true, noRange, 7},
    {"panel_1", strip, {0, 0}, 1, false, noRange, 7},
    {"disp_0", QGraphicsItem::UserType + 11, {178, 242}, -1, true, noRange, 7},
    {"enc_0", QGraphicsItem::UserType + 10, {280, 452}, 12, true, {0, 11}, 7},
    {"valbtn_0", button, {816, 198}, 2, true, {0, 1}, 7},
    {"pot_0", strip, {1136, 198}, 122, true, {0, 127}, 7},
    {"pot_2", strip, {1396, 198}, 122, true, {0, 127}, 7},
    {"pot_1", strip, {1656, 198}, 122, true, {0, 127}, 7},
    {"pot_3", strip, {1006, 532}, 122, true, {0, 127}, 5},
    {"pot_4", strip, {1266, 532}, 122, true, {0, 127}, 7},
    {"pot_6", strip, {1526, 532}, 122, true, {0, 127}, 7},
    {"pot_7", strip, {1786, 532}, 122, true, {0, 127}, 5},
    {"overlays_0", strip, {100, 1048}, 13, false, {0, 11}, 7},
    {"led_0", QGraphicsItem::UserType + 13, {290, 1006}, 24, true, {0, 23}, 7},
    {"led_1", QGraphicsItem::UserType + 13, {1040, 1006}, 24, true, {0, 23}, 7},
    {"led_2", QGraphicsItem::UserType + 13, {1790, 1006}, 24, true, {0, 23}, 4},
    {"assbtn_0", button, {1430, 750}, 2, false, {0, 127}, 6},
    {"assbtn_1", button, {1690, 750}, 2, false, {0, 127}, 6},
    {"tabs_0", button, {168, 988}, 2, false, {0, 1}, 7},
};

// Any id other than the first two gives the Ostrel bit, so pass just the three known pedals.
int bitOf(HxFidPid_t fidPid)
{
    return fidPid == drevon ? 1 : fidPid == kelvane ? 2 : 4;
}

TEST(FrontPanel, EveryControlOfTheTableIsThereWithItsPlaceFramesAndData)
{
    for (HxFidPid_t fidPid : {drevon, kelvane, ostrel}) {
        SCOPED_TRACE(fidPid);
        QGraphicsScene scene;
        HxDevItem* window = createDevicePanel(&scene, descriptorFor(fidPid));
        EXPECT_EQ(window->scene(), &scene);
        EXPECT_EQ(window->data(2).toString(), QStringLiteral("Pedal X"));
        EXPECT_EQ(window->data(4).toUInt(), fidPid);
        EXPECT_EQ(window->data(5).toString(), QStringLiteral("0A1B2C"));
        EXPECT_EQ(window->data(6).value<HxDevGUIInfo>().fidPid, fidPid);
        EXPECT_GT(window->naturalWidth(), 2000);

        const auto items = byName(*window);
        int expectedCount = 0;
        for (const Expected& e : frontPanel) {
            const bool present = e.presentFor & bitOf(fidPid);
            QGraphicsItem* item = items.value(QLatin1String(e.name));
            // Checks both ways: a control must exist where its bit is set and be missing where it
            // is not. It has to be an ASSERT because the lines below use the pointer.
            ASSERT_EQ(item != nullptr, present) << e.name;
            if (!present) {
                continue;
            }
            ++expectedCount;
            EXPECT_EQ(item->type(), e.type) << e.name;
            EXPECT_EQ(item->mapToItem(window, QPointF()), e.pos) << e.name;
            EXPECT_EQ(item->isVisible(), e.visible) << e.name;
            EXPECT_EQ(item->data(5).toString(), QStringLiteral("0A1B2C")) << e.name;
            // An item without a range has no value in role 9; mapping that to (-1, -1) keeps it
            // distinct from a real range starting at 0.
            EXPECT_EQ(item->data(9).isValid() ? item->data(9).toPoint() : noRange, e.range)
                << e.name;
            // Rows with -1 are not strips, and the cast below would be wrong for them.
            if (e.frames >= 0) {
                auto* s = static_cast<HxStripItem*>(item);
                EXPECT_EQ(s->frameCount(), e.frames) << e.name;
                EXPECT_EQ(s->tapers(), QString(e.name).startsWith("pot_")) << e.name;
            }
            if (QString(e.name).startsWith(QLatin1String("pot_"))) {
                // For pot_0 this looks up "exppot_0".
                QGraphicsItem* overlay = items.value(QStringLiteral("exp") + e.name);
                ASSERT_NE(overlay, nullptr) << e.name;
                EXPECT_EQ(overlay->type(), QGraphicsItem::UserType + 18);
                const int at = window->children().indexOf(item);
                // value() gives null past the end of the list, so a missing overlay fails the
                // check instead of reading out of range.
                EXPECT_EQ(window->children().value(at + 1), overlay) << "right after its knob";
                ++expectedCount;
            }
        }
        // Catches extra items that no row names. Drevon has 16 rows and 7 pot overlays, 23 in all;
        // Kelvane has 16 and 5, Ostrel 19 and 7.
        EXPECT_EQ(window->children().size(), expectedCount);
        // The deep-edit backdrop shows its last frame (the common panel's).
        EXPECT_EQ(static_cast<HxStripItem*>(items["overlays_0"])->index(), 12);
        EXPECT_TRUE(static_cast<HxEncoderItem*>(items["enc_0"])->wraps());
        EXPECT_EQ(items["enc_0"]->data(10).toPoint(), QPoint(0, 1));
        EXPECT_EQ(items["led_0"]->data(7).toPointF(), QPointF(290, 1446));
        // Role 8 repeats the lamp's place from the table, and role 7 holds a second place 440
        // lower.
        EXPECT_EQ(items["led_0"]->data(8).toPointF(), QPointF(290, 1006));
        if (fidPid == ostrel) {
            EXPECT_EQ(static_cast<HxLedItem*>(items["led_2"])->colourGroup(), 1);
        }
        // Agrees with the table's invisible rows: panel_1, overlays_0 and tabs_0 for each pedal,
        // plus the two assbtn items that Drevon lacks.
        EXPECT_EQ(window->hiddenItems().size(), fidPid == drevon ? 3 : 5);
        EXPECT_EQ(window->compactStrip(), items["panel_0"]);
        EXPECT_EQ(window->expandedStrip(), items["panel_1"]);
    }
}

TEST(FrontPanel, ASecondPanelFindsTheSharedImagesInTheCache)
{
    QGraphicsScene scene;
    HxDevItem* first = createDevicePanel(&scene, descriptorFor(ostrel));
    // Drawn once, so that what it shows is decoded.
    renderScene(scene, first->sceneBoundingRect());
    // Compared as before and after, because tests that ran earlier may already have raised the
    // counters. The second panel must add hits but no loads.
    const HxImageCacheStats before = imageCacheStats();
    createDevicePanel(&scene, descriptorFor(ostrel));
    const HxImageCacheStats after = imageCacheStats();
    EXPECT_EQ(after.firstLoads, before.firstLoads);
    EXPECT_EQ(after.reloads, before.reloads);
    EXPECT_GT(after.hits, before.hits);
}

TEST(FrontPanel, ArtworkIsDecodedWhenFirstDrawnAndHiddenArtworkNotBefore)
{
    // Images left by earlier tests could otherwise be found already decoded, and the first checks
    // would fail.
    QPixmapCache::clear();
    QGraphicsScene scene;
    HxDevItem* window = createDevicePanel(&scene, descriptorFor(kelvane));
    QMap<QString, QGraphicsItem*> items = byName(*window);
    // Hides the file's constant of the same name. The cast is unchecked and an unknown name gives
    // a null pointer, so use it just for strip items that the pedal has.
    auto strip = [&](const char* name) { return static_cast<HxStripItem*>(items[name]); };
    for (const char* name : {"panel_0", "panel_1", "overlays_0", "pot_0", "enc_0", "led_0"}) {
        EXPECT_TRUE(strip(name)->pixmapDeferred()) << name << ": nothing is decoded yet";
    }
    // Read while the pixmap is still deferred, so asking for the frame count must not trigger
    // decoding.
    EXPECT_EQ(strip("overlays_0")->frameCount(), 13) << "frames come from the file's header";

    renderScene(scene, window->sceneBoundingRect());
    for (const char* name : {"panel_0", "pot_0", "enc_0", "led_0", "valbtn_0"}) {
        EXPECT_FALSE(strip(name)->pixmapDeferred()) << name << " is shown";
    }
    for (const char* name : {"panel_1", "overlays_0", "assbtn_0", "tabs_0"}) {
        EXPECT_TRUE(strip(name)->pixmapDeferred()) << name << " is hidden";
    }
    // Shown at last, the deep-edit backdrop draws what the file holds.
    strip("overlays_0")->setVisible(true);
    const QRectF at = strip("overlays_0")->sceneBoundingRect();
    const QImage shown = renderScene(scene, at);
    EXPECT_FALSE(strip("overlays_0")->pixmapDeferred());
    EXPECT_TRUE(strip("overlays_0")->holdsShownFrameOnly()) << "of its 13 frames";
    int painted = 0;
    // Samples every eighth pixel along the middle row. The image starts out transparent, so any
    // alpha above 0 was painted by the scene.
    for (int x = 0; x < shown.width(); x += 8) {
        painted += qAlpha(shown.pixel(x, shown.height() / 2)) > 0 ? 1 : 0;
    }
    EXPECT_GT(painted, 0);
}

TEST(FrontPanel, TheImagesShownAtOpeningAreThePanelsVisibleOnes)
{
    for (HxFidPid_t fidPid : {drevon, kelvane, ostrel}) {
        SCOPED_TRACE(fidPid);
        const QVector<HxImageEntry*> shown = frontPanelShownImages(fidPid);
        QStringList names;
        for (const HxImageEntry* entry : shown) {
            names.append(QFileInfo(entry->path).completeBaseName());
        }
        const QString product = fidPid == drevon    ? "Drevon"
                                : fidPid == kelvane ? "Kelvane"
                                                    : "Ostrel";
        const QString panel = fidPid == ostrel ? "PanelDEFAULT" : "PanelDEFAULT_NO_TAP";
        // The order counts, and each image is listed once however many controls share it: the pots
        // all use DefaultsKnoblarge. Ostrel starts with "OstrelPanelDEFAULT", the other two with a
        // name ending in "_NO_TAP". Images of hidden items, such as the tabs and the deep-edit
        // backdrop, are absent.
        EXPECT_EQ(names, (QStringList{product + panel, "DefaultsCharSetlarge94x112px",
                                      "DefaultsKnobswitchTYPE", "DefaultsPushknobVALUE",
                                      "DefaultsKnoblarge", product + "FootswitchLED"}));
    }
    EXPECT_TRUE(frontPanelShownImages(0x120004).isEmpty());
}

TEST(FrontPanel, AnUnknownPedalGetsAnEmptyPanel)
{
    QGraphicsScene scene;
    HxDevGUIInfo d;
    // The refused descriptor is still passed on below, where it must give an empty list.
    EXPECT_FALSE(panelDescriptor(0x120004, {}, {}, &d));
    EXPECT_TRUE(buildFrontPanelItems(&scene, d).isEmpty());
}

// Screenshots: a knob shows its frame's pointer, a lamp its level.
TEST(FrontPanel, TheRenderedPanelShowsKnobPointersAndLitLamps)
{
    for (HxFidPid_t fidPid : {drevon, kelvane, ostrel}) {
        SCOPED_TRACE(fidPid);
        QGraphicsScene scene;
        HxDevItem* window = createDevicePanel(&scene, descriptorFor(fidPid));
        const auto items = byName(*window);
        auto* knob = static_cast<HxStripItem*>(items["pot_0"]);
        auto* lamp = static_cast<HxLedItem*>(items["led_0"]);
        // The pointer at frame 0 points to the lower left (-150 degrees).
        const double a = qDegreesToRadians(-150.0);
        // The knob's centre is 100 in from its corner at (1136, 198). With sin -0.5 and cos -0.87
        // the tip falls near (1214, 336); y grows downwards, hence the minus before cos.
        const QPointF tip = QPointF(1236, 298) + 44 * QPointF(std::sin(a), -std::cos(a));
        // The middle of the lamp, 30 in from its corner at (290, 1006).
        const QPointF lampCentre(320, 1036);
        auto shot = [&] {
            QImage image(2100, 1400, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter p(&image);
            // Source and target are the same size, so scene coordinates serve directly as pixel
            // coordinates.
            scene.render(&p, QRectF(0, 0, 2100, 1400), QRectF(0, 0, 2100, 1400));
            return image;
        };
        knob->setIndexSilently(0);
        lamp->setIdx(23);
        const QImage lit = shot();
        // The last of the 122 frames turns the pointer away from the sampled spot, so the same
        // pixel must go from bright to dark. The lamp likewise drops from its last frame, 23, to
        // 0.
        knob->setIndexSilently(121);
        lamp->setIdx(0);
        const QImage dark = shot();
        EXPECT_GT(QColor(lit.pixel(tip.toPoint())).lightness(), 200);
        EXPECT_LT(QColor(dark.pixel(tip.toPoint())).lightness(), 90);
        const QColor on = lit.pixel(lampCentre.toPoint());
        const QColor off = dark.pixel(lampCentre.toPoint());
        EXPECT_GT(on.red(), 200);
        EXPECT_LT(off.red(), 120);
        // The image was filled with opaque black, so any other colour here comes from the scene.
        EXPECT_NE(lit.pixel(1000, 940), 0xff000000u) << "the backdrop is drawn";
    }
}

} // namespace
