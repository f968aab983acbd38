/*
 * Drives the knob assigner and the assignment manager and checks the state they keep and the
 * signals they emit. The fixtures record one signal each into a vector, so a test can compare
 * exactly what was sent and how often. The manager's tests load a preset whose region holds the
 * values 10 to 25, which lets a value read back tell the byte it came from.
 */
#include "panel/HxExpAssignmentMgr.h"
#include "panel/HxExpCtrolOverlay.h"
#include "panel/HxKnobAssigner.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QGraphicsRectItem>
#include <QGraphicsScene>

#include <vector>

namespace {

struct AssignerFixture
{
    HxKnobAssigner assigner;
    std::vector<int> cleared;
    AssignerFixture()
    {
        QObject::connect(&assigner, &HxKnobAssigner::clearAssignBtn, &assigner,
                         [this](int k) { cleared.push_back(k); });
        // The recorder is connected before init, so a clear emitted during init would be counted
        // too.
        assigner.init();
    }
};

TEST(HxKnobAssigner, ArmsChoosesAndResets)
{
    AssignerFixture f;
    EXPECT_FALSE(f.assigner.choose(3)) << "idle takes nothing";
    f.assigner.arm(0, 4);
    EXPECT_EQ(f.assigner.state(), HxKnobAssigner::armed);
    EXPECT_TRUE(f.cleared.empty());
    f.assigner.arm(1, 4);
    EXPECT_EQ(f.cleared, std::vector<int>{0}) << "arming the other button clears the first";
    f.assigner.arm(1, 5);
    EXPECT_EQ(f.cleared.size(), 1u) << "re-armed silently";
    EXPECT_TRUE(f.assigner.choose(7));
    EXPECT_EQ(f.assigner.param(), 7);
    EXPECT_EQ(f.assigner.state(), HxKnobAssigner::chosen);
    f.assigner.reset();
    EXPECT_EQ(f.cleared, (std::vector<int>{0, 1}));
    EXPECT_EQ(f.assigner.state(), HxKnobAssigner::idle);
    EXPECT_EQ(f.assigner.knob(), -1);
    f.assigner.reset();
    EXPECT_EQ(f.cleared.size(), 2u) << "an idle reset says nothing";
}

TEST(HxKnobAssigner, RefusesAKnobBeyondTheTwoPots)
{
    AssignerFixture f;
    LogCapture log;
    // Knobs 0 and 1 are the valid ones; an index above them or below zero leaves the state idle.
    f.assigner.arm(2, 0);
    f.assigner.arm(-1, 0);
    EXPECT_EQ(f.assigner.state(), HxKnobAssigner::idle);
    EXPECT_EQ(log.lines(QtWarningMsg).size(), 2);
    EXPECT_TRUE(log.texts().join('\n').contains("Knob Ass Error - knob index too large"));
}

struct ExpFixture
{
    QGraphicsScene scene;
    HxPresetDescription description{3, 0x12};
    HxExpAssignmentMgr mgr;
    std::vector<HxExpCtrolOverlay*> overlays;
    std::vector<QByteArray> sent;

    ExpFixture()
    {
        mgr.reset();
        QObject::connect(&mgr, &HxExpAssignmentMgr::assignmentCompleteWithUpdate, &mgr,
                         [this](HxMidiData md) { sent.push_back(md.bytes()); });
        // Each overlay is registered under the index that applyKnob takes later, and the vector
        // keeps the same order. The scene owns the knobs and overlays, so nothing here deletes
        // them.
        for (int i = 0; i < 8; ++i) {
            auto* knob = scene.addRect(0, 0, 200, 200);
            auto* overlay = new HxExpCtrolOverlay(&scene);
            scene.addItem(overlay);
            overlay->attachTo(knob);
            mgr.addOverlay(overlay, i);
            overlays.push_back(overlay);
        }
        mgr.setDescription(description);
    }
    HxMidiData presetWithRegion()
    {
        HxMidiData preset = description.defaultPreset();
        for (int i = 0; i < 16; ++i) {
            // Byte i of the region becomes 10 + i. The checksum is put in afterwards, because it
            // has to cover these bytes.
            preset[description.diffRanges[2].first + i] = quint8(10 + i);
        }
        return description.withChecksum(preset);
    }
};

TEST(HxExpAssignmentMgr, TakesTheRegionOfAValidPresetAndShowsIt)
{
    ExpFixture f;
    f.mgr.loadPreset(f.presetWithRegion());
    ASSERT_EQ(f.mgr.data().size(), 16);
    f.mgr.applyToOverlays();
    // Knob i has its heel at offset 2i of the region and its toe at 2i + 1, so knob 2 reads
    // offsets 4 and 5, which hold 14 and 15.
    EXPECT_EQ(f.overlays[2]->heel(), 14);
    EXPECT_EQ(f.overlays[2]->toe(), 15);
    EXPECT_FALSE(f.overlays[2]->isVisible()) << "shown only in a mode";
}

TEST(HxExpAssignmentMgr, EnteringHeelModeSendsTheHeelValues)
{
    ExpFixture f;
    f.mgr.loadPreset(f.presetWithRegion());
    f.mgr.applyToOverlays();
    f.mgr.enterMode(HxExpAssignmentMgr::heel);
    ASSERT_EQ(f.sent.size(), 1u);
    // After six leading bytes come the eight heel values from the even offsets: 10, 12, 14 up to
    // 24, which is 0A to 18 in hex.
    EXPECT_EQ(f.sent[0], QByteArray::fromHex("F000015514010A0C0E1012141618"));
    EXPECT_TRUE(f.overlays[0]->isVisible());
}

TEST(HxExpAssignmentMgr, ToeModeStoresAKnobsValueAndSendsTheRegion)
{
    ExpFixture f;
    f.mgr.loadPreset(f.presetWithRegion());
    f.mgr.enterMode(HxExpAssignmentMgr::toe);
    f.sent.clear();
    EXPECT_TRUE(f.mgr.applyKnob(2, 90));
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0].size(), 16);
    // Toe mode sends the whole region, heels included, and the toe of knob 2 sits at 2 * 2 + 1 =
    // 5.
    EXPECT_EQ(quint8(f.sent[0].at(5)), 90);
    EXPECT_EQ(f.overlays[2]->toe(), 90);
    EXPECT_FALSE(f.mgr.applyKnob(8, 90)) << "no ninth knob";
    f.mgr.emitIfChanged();
    EXPECT_EQ(f.sent.size(), 2u);
    f.mgr.leaveMode();
    EXPECT_TRUE(f.sent.back().isEmpty());
    EXPECT_FALSE(f.mgr.applyKnob(2, 10)) << "no mode";
}

// Without a loaded region nothing is written and the knob goes to the pedal
// as usual.
TEST(HxExpAssignmentMgr, WithoutARegionAKnobIsNotTaken)
{
    ExpFixture f;
    f.mgr.enterMode(HxExpAssignmentMgr::heel);
    f.sent.clear();
    EXPECT_FALSE(f.mgr.applyKnob(2, 90));
    EXPECT_TRUE(f.sent.empty());
    f.mgr.leaveMode();
    EXPECT_TRUE(f.sent.empty()) << "leaving with no preset loaded says nothing";
}

TEST(HxExpAssignmentMgr, ADamagedPresetEmptiesTheRegion)
{
    ExpFixture f;
    f.mgr.loadPreset(f.presetWithRegion());
    LogCapture log;
    HxMidiData damaged = f.presetWithRegion();
    // One flipped bit makes loadPreset refuse the preset, and the region taken from the good one
    // before it is dropped as well.
    damaged[20] = quint8(damaged.at(20) ^ 0x01);
    f.mgr.loadPreset(damaged);
    EXPECT_TRUE(f.mgr.data().isEmpty());
    EXPECT_TRUE(log.texts().join('\n').contains("ExpAssignmentMgr FAILED TO LOAD PRESET"));
    f.mgr.applyToOverlays();
    EXPECT_EQ(f.overlays[0]->heel(), 0) << "nothing shown from it";
}

} // namespace
