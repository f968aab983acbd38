/*
 * Builds the effect panels of three pedals and checks the items each one creates. PanelFixture
 * attaches a panel to a window item in a scene, and the tests then sort its items by the numbers
 * stored in their data roles: 15 for the kind, 14 for the slot, 16 for the panel number. Kinds 1
 * and 2 are strip items, 3 the displays, 4 and 5 the markers. One broad test covers the panels of
 * all three pedals, and the others pin exact places and slots on chosen panels or the handling of
 * missing and unattached ones.
 */
#include "panel/HxDevItem.h"
#include "panel/HxEffectPanel.h"
#include "panel/HxEffectPanelBuilder.h"
#include "panel/HxPanelDescriptors.h"
#include "panel/HxParamMarker.h"
#include "panel/HxStripItem.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>

namespace {

// The high half, 0x12, is shared by all three; the low half is the product number.
constexpr HxFidPid_t drevon = 0x120001, kelvane = 0x120002, ostrel = 0x120003;

// Uses EXPECT because ASSERT needs a function that returns void. On failure the caller still gets
// a default descriptor.
HxDevGUIInfo descriptorFor(HxFidPid_t fidPid)
{
    HxDevGUIInfo d;
    EXPECT_TRUE(panelDescriptor(fidPid, QStringLiteral("ESN1"), QStringLiteral("Pedal"), &d));
    return d;
}

// The panel's items, owned by a window item for the test's life.
struct PanelFixture
{
    // Members are destroyed in reverse order, so the panel goes while the scene and window still
    // exist. The scene then deletes the window, which it took over in addItem.
    QGraphicsScene scene;
    HxDevItem* window = new HxDevItem();
    std::unique_ptr<HxEffectPanel> panel;

    PanelFixture(HxFidPid_t fidPid, int number)
    {
        scene.addItem(window);
        panel = createEffectPanel(&scene, descriptorFor(fidPid), number);
        // A panel that could not be built stays null here, for the test's own ASSERT to report.
        if (panel) {
            panel->attachTo(window);
        }
    }
    // Keeps the order of the panel's children. The tests index into the result, so a change in the
    // order of building shows up as a wrong place or slot.
    QList<QGraphicsItem*> ofKind(int kind) const
    {
        QList<QGraphicsItem*> items;
        for (QGraphicsItem* item : panel->children()) {
            if (item->data(15).toInt() == kind) {
                items.append(item);
            }
        }
        return items;
    }
    std::vector<int> slotsOf(int kind) const
    {
        std::vector<int> found;
        for (QGraphicsItem* item : ofKind(kind)) {
            found.push_back(item->data(14).toInt());
        }
        return found;
    }
};

TEST(EffectPanels, EveryPanelOfEveryPedalIsBuiltWithItsMarkers)
{
    for (HxFidPid_t fidPid : {drevon, kelvane, ostrel}) {
        for (int number = 0; number <= 12; ++number) {
            SCOPED_TRACE(
                QStringLiteral("%1 panel %2").arg(fidPid, 0, 16).arg(number).toStdString());
            PanelFixture f(fidPid, number);
            ASSERT_TRUE(f.panel);
            EXPECT_EQ(f.panel->effectType(), number);
            EXPECT_EQ(f.panel->data(2).toString(), QStringLiteral("effectctrls_%1").arg(number));
            EXPECT_EQ(f.panel->data(4).toUInt(), fidPid);
            EXPECT_EQ(f.panel->data(5).toString(), QStringLiteral("ESN1"));
            EXPECT_EQ(f.panel->data(6).value<HxDevGUIInfo>().fidPid, fidPid);
            EXPECT_FALSE(f.ofKind(3).isEmpty()) << "every panel has displays";
            EXPECT_FALSE(f.ofKind(1).isEmpty() && f.ofKind(2).isEmpty());
            const int markers = f.ofKind(4).size() + f.ofKind(5).size();
            // The spacer test finds six markers of kind 4 on Kelvane panel 5, so its 12 are six of
            // each kind. Panel 3 has ten columns and needs 20.
            const int expected = fidPid == drevon                     ? 0
                                 : (fidPid == kelvane && number == 3) ? 20
                                                                      : 12;
            EXPECT_EQ(markers, expected);
            for (QGraphicsItem* item : f.panel->children()) {
                EXPECT_EQ(item->data(16).toInt(), number);
                EXPECT_EQ(item->parentItem(), f.window);
                // The cast below is unchecked, so it must stay behind this test of the kind.
                if (item->data(15).toInt() == 1 || item->data(15).toInt() == 2) {
                    EXPECT_GE(static_cast<HxStripItem*>(item)->frameCount(), 2);
                }
            }
        }
    }
}

TEST(EffectPanels, TheDrevonCommonPanelFollowsItsBackCode)
{
    PanelFixture f(drevon, 12);
    // Slot 6 appears twice, so slot alone does not identify an item there; role 19 and the
    // position tell the two apart. The displays' slots are shared out below: kind 1 takes 0 and 1,
    // kind 2 takes 2, 3, 6 and 6.
    EXPECT_EQ(f.slotsOf(3), (std::vector<int>{0, 1, 2, 3, 6, 6}));
    EXPECT_EQ(f.ofKind(3).last()->data(19).toInt(), 1);
    EXPECT_EQ(f.ofKind(3).last()->pos(), QPointF(1712, 1256));
    EXPECT_EQ(f.slotsOf(1), (std::vector<int>{0, 1}));
    EXPECT_EQ(f.ofKind(1)[0]->data(17).toInt(), 5);
    EXPECT_EQ(f.ofKind(1)[1]->data(17).toInt(), 1);
    EXPECT_EQ(f.slotsOf(2), (std::vector<int>{2, 3, 6, 6}));
    EXPECT_EQ(f.ofKind(2)[2]->pos(), QPointF(1704, 1309));
    EXPECT_EQ(f.ofKind(2)[2]->data(19).toInt(), 1);
    EXPECT_EQ(f.ofKind(2)[3]->pos(), QPointF(1704, 1136));
    ASSERT_EQ(f.ofKind(7).size(), 1);
    EXPECT_EQ(f.ofKind(7)[0]->pos(), QPointF(1380, 1048));
    EXPECT_EQ(f.ofKind(6)[0]->pos(), QPointF(1380, 1190));
    EXPECT_EQ(f.slotsOf(7), std::vector<int>{5});
}

TEST(EffectPanels, ASpacerShiftsLaterSlotsAndItsMarkersMarkNothing)
{
    PanelFixture f(kelvane, 5);
    EXPECT_EQ(f.slotsOf(3), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(f.slotsOf(1), (std::vector<int>{0, 1, 2, 3, 4}));
    // Columns are 300 apart, so column 4 starts 1200 to the right of the first. Without the
    // spacer, slot 3 would stand at 252 + 900.
    EXPECT_EQ(f.ofKind(1)[3]->pos(), QPointF(252 + 1200, 1188)) << "slot 3 stands in column 4";
    // Markers are listed by column, spacer included: index 3 carries slot -1 and is hidden, and
    // index 4 carries slot 3.
    EXPECT_EQ(f.slotsOf(4), (std::vector<int>{0, 1, 2, -1, 3, 4}));
    const QList<QGraphicsItem*> first = f.ofKind(4);
    EXPECT_FALSE(first[3]->isVisible());
    // Each marker stands under its own column, the last one included.
    EXPECT_EQ(static_cast<HxParamMarker*>(first[4])->position(), QPointF(1370, 1152));
    // Column 5 gives 170 + 5 * 300 = 1670, the same rule that puts column 4 at 1370.
    EXPECT_EQ(static_cast<HxParamMarker*>(first[5])->position(), QPointF(1670, 1152));
}

TEST(EffectPanels, TheTremoloPanelHasStepRowsAndTenMarkerColumns)
{
    PanelFixture f(kelvane, 3);
    EXPECT_EQ(f.slotsOf(3), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(f.ofKind(1)[0]->data(17).toInt(), 7);
    EXPECT_EQ(f.ofKind(1)[9]->data(17).toInt(), 2);
    EXPECT_EQ(f.ofKind(1)[1]->pos(), QPointF(428, 1156));
    // Knob 2 stands 164 to the right of knob 1 and 102 below it, which pins the two rows.
    EXPECT_EQ(f.ofKind(1)[2]->pos(), QPointF(592, 1258));
    for (QGraphicsItem* marker : f.ofKind(4)) {
        EXPECT_TRUE(marker->isVisible());
    }
    EXPECT_EQ(static_cast<HxParamMarker*>(f.ofKind(4)[7])->position(), QPointF(1398, 1286));
}

TEST(EffectPanels, StepCountsPickTheirKnobStrips)
{
    PanelFixture f(drevon, 11);
    const QList<QGraphicsItem*> knobs = f.ofKind(1);
    // Role 17 selects the strip: 16 gives a strip of 16 frames, while 1 gives the plain small
    // knob.
    EXPECT_EQ(knobs[0]->data(17).toInt(), 16);
    EXPECT_EQ(static_cast<HxStripItem*>(knobs[0])->frameCount(), 16);
    EXPECT_EQ(knobs[0]->data(2).toString(), QStringLiteral("DefaultsKnobswitchsmall16STEPS"));
    EXPECT_EQ(knobs[1]->data(2).toString(), QStringLiteral("DefaultsKnobsmall"));
    EXPECT_EQ(knobs[1]->data(17).toInt(), 1);
}

TEST(EffectPanels, PanelsThatDoNotExistAreNull)
{
    QGraphicsScene scene;
    // Valid numbers run from 0 to 12, so 13 and -1 are the nearest ones outside.
    EXPECT_FALSE(createEffectPanel(&scene, descriptorFor(ostrel), 13));
    EXPECT_FALSE(createEffectPanel(&scene, descriptorFor(ostrel), -1));
    HxDevGUIInfo other;
    other.fidPid = 0x120009;
    EXPECT_FALSE(createEffectPanel(&scene, other, 0));
}

TEST(EffectPanels, APanelNeverAttachedTakesItsItemsWithIt)
{
    QGraphicsScene scene;
    auto panel = createEffectPanel(&scene, descriptorFor(ostrel), 0);
    ASSERT_TRUE(panel);
    QObject* marker = nullptr;
    for (QGraphicsItem* item : panel->children()) {
        if (item->type() == HxParamMarker::Type) {
            marker = static_cast<HxParamMarker*>(item);
        }
    }
    // Without a marker to watch, the QPointer would be null from the start and the final check
    // would prove nothing.
    ASSERT_NE(marker, nullptr);
    // A QPointer clears itself when its QObject is destroyed, so it can be read after the panel is
    // gone.
    QPointer<QObject> watch(marker);
    panel.reset();
    EXPECT_TRUE(watch.isNull());
}

} // namespace
