/*
 * Drives the device model through a ModelRig and checks what comes out: calls recorded by the
 * panel, events and the MIDI bytes sent. Presets, dropped data and incoming sysex go in, and the
 * edit buffer, preset number, time value and display flags are then read back from the model. The
 * rig gathers calls and events as the model runs, so a test that expects an exact list clears the
 * rig, or starts a new one, before the step it measures.
 */
#include <gtest/gtest.h>

#include "tests/devices/ModelTestSupport.h"

// Whole presets, the edit buffer, features and display modes of the device model.

TEST(HxDeviceModelPresets, LoadingPutsThePresetOnThePanel)
{
    ModelRig rig(ostrel);
    const HxMidiData preset = rig.preset(7);
    ASSERT_TRUE(rig.model->loadPreset(preset));
    // The order counts, so both ends of the call list are pinned: finishAssignments comes first
    // and loadExpAssignment last. The 650 in the last call is the length of a whole preset, whose
    // final two bytes are the checksum at 648 and F7 at 649.
    EXPECT_EQ(rig.panel.calls.first(), QStringLiteral("finishAssignments"));
    // The knob values are eight consecutive bytes from byte 10, so pot_2 must show byte 12 exactly
    // as it stands in the preset.
    for (int knob = 0; knob < 8; ++knob) {
        EXPECT_TRUE(rig.panel.called(
            QStringLiteral("control pot_%1=%2").arg(knob).arg(preset.at(10 + knob))))
            << knob;
    }
    EXPECT_TRUE(rig.panel.called(QStringLiteral("setEffectType 0 1")));
    EXPECT_TRUE(rig.panel.called(QStringLiteral("led 1 8 0.5")));
    EXPECT_EQ(rig.panel.display, QStringList{"DEFAULT"});
    EXPECT_EQ(rig.panel.calls.last(), QStringLiteral("loadExpAssignment 650"));
    EXPECT_EQ(rig.events, QStringList{"uiMsg 2 0"});
    EXPECT_EQ(rig.model->editBuffer(), preset);
    EXPECT_EQ(rig.model->presetNumber(), 7);
    EXPECT_EQ(rig.model->effectType(), 0u);
    EXPECT_EQ(rig.model->currentParam(), 255);
    EXPECT_EQ(rig.model->defaultDisplayMode(), 1);
}

TEST(HxDeviceModelPresets, PresetLampIsTheNumberWithinItsBank)
{
    struct Case
    {
        int product;
        int number;
        int lamp;
    };
    // Lamps count from 0 within a bank. Ostrel presets 7 and 8 light lamps 1 and 2, which are
    // their remainders after division by 3.
    for (const Case c :
         {Case{ostrel, 7, 1}, Case{ostrel, 8, 2}, Case{drevon, 7, 1}, Case{kelvane, 0, 0}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(pedalName(c.product)).arg(c.number).toStdString());
        ModelRig rig(c.product);
        rig.load(c.number);
        EXPECT_EQ(rig.model->presetLedIndex(), c.lamp);
    }
}

TEST(HxDeviceModelPresets, RefusedPresetLeavesTheEditBufferAsItWas)
{
    ModelRig rig(ostrel);
    rig.load(3);
    const HxMidiData before = rig.model->editBuffer();
    HxMidiData badSum = rig.preset(9);
    // Adding 1 is sure to spoil the sum, and the mask keeps it a legal 7-bit byte, 0x7F turning
    // into 0, so the mismatch is the only thing wrong with this preset.
    badSum[648] = (badSum.at(648) + 1) & 0x7F;
    HxMidiData badKnob = rig.preset(9);
    badKnob[12] = 0x80;
    // The sum is made again over the 639 bytes from 9 to 647, which end just below its own place
    // at 648. Without this the preset could be refused for its checksum, and the row would say
    // nothing about the knob byte.
    badKnob[648] = badKnob.checksum(9, 639);
    struct Case
    {
        const char* what;
        HxMidiData preset;
    };
    // Effect types run from 0 to 11, so 0x0C is the first number past them. The short preset keeps
    // bytes 0 to 647 and puts F7 straight after them, which leaves out the checksum byte and gives
    // 649 bytes.
    const Case cases[] = {
        {"wrong checksum", badSum},
        {"knob byte with bit 7", badKnob},
        {"no such effect type", patchedPreset(rig.preset(9), 9, QByteArray(1, '\x0C'))},
        {"another pedal's preset", factoryPreset(kelvane)},
        {"649 bytes", HxMidiData(rig.preset(9).mid(0, 648) + QByteArray(1, '\xF7'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.clear();
        EXPECT_FALSE(rig.model->loadPreset(c.preset));
        // A refusal has to come before the first write: the buffer and the number still belong to
        // preset 3, and neither the panel nor the listeners hear of the attempt.
        EXPECT_EQ(rig.model->editBuffer(), before);
        EXPECT_EQ(rig.model->presetNumber(), 3);
        EXPECT_TRUE(rig.panel.calls.isEmpty()) << rig.panel.calls.join('\n').toStdString();
        EXPECT_TRUE(rig.events.isEmpty());
    }
}

TEST(HxDeviceModelPresets, FeaturesFollowTheFirmware)
{
    struct Case
    {
        int product;
        int firmware;
        std::array<bool, 5> features;
    };
    // Neighbouring versions pin a limit exactly: on the Kelvane 117 and 118 fix features 1 and 2,
    // and 132 and 133 fix feature 5. The other rows only bracket theirs, so feature 3 may begin
    // anywhere from 119 to 123.
    const Case cases[] = {
        {kelvane, 117, {false, false, false, false, false}},
        {kelvane, 118, {true, true, false, false, false}},
        {kelvane, 123, {true, true, true, false, false}},
        {kelvane, 126, {true, true, true, true, false}},
        {kelvane, 132, {true, true, true, true, false}},
        {kelvane, 133, {true, true, true, true, true}},
        {drevon, 162, {false, false, false, false, false}},
        {drevon, 169, {true, true, true, false, false}},
        {drevon, 183, {true, true, true, true, true}},
        {ostrel, 134, {true, true, true, true, false}},
        {ostrel, 136, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(pedalName(c.product)).arg(c.firmware).toStdString());
        ModelRig rig(c.product, c.firmware);
        for (int n = 1; n <= 5; ++n) {
            EXPECT_EQ(rig.model->hasFeature(n), c.features[n - 1]) << n;
        }
        // Features are numbered from 1 to 5, and the numbers on either side answer false on any
        // firmware in the table.
        EXPECT_FALSE(rig.model->hasFeature(0));
        EXPECT_FALSE(rig.model->hasFeature(6));
    }
}

TEST(HxDeviceModelPresets, DrevonTimeFallsBackToTheWholeMilliseconds)
{
    ModelRig rig(drevon);
    struct Case
    {
        const char* what;
        QByteArray floatTime;
        QByteArray wholeTime;
        float expected;
    };
    // The whole time is two 7-bit bytes, high one first: 03 74 is 3 * 128 + 116 = 500 ms. With a
    // float below 1 and a whole time of 0 the model still gives 1 ms, never 0.
    const Case cases[] = {
        {"float time", floatSeptets(437.5f), hexBytes("03 74"), 437.5f},
        {"float below 1", floatSeptets(0.5f), hexBytes("03 74"), 500.0f},
        {"no time at all", floatSeptets(0.5f), hexBytes("00 00"), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HxMidiData preset =
            patchedPreset(patchedPreset(rig.preset(), 71, c.floatTime), 43, c.wholeTime);
        ASSERT_TRUE(rig.model->loadPreset(preset));
        EXPECT_FLOAT_EQ(rig.model->timeValue(), c.expected);
    }
}

// The float beside the 14-bit time (490 ms here) is taken only when it is a
// time: the filler of a preset without one, an absurd value and NaN all give
// the 14-bit time. The Drevon keeps its float at 71, the Kelvane at 75.
TEST(HxDeviceModelPresets, TimeFallsBackToTheWholeMillisecondsForAnyUnusableFloat)
{
    struct Case
    {
        int product;
        int floatAt;
        const char* what;
        QByteArray floatTime;
        float expected;
    };
    const QByteArray filler = hexBytes("07 08 09 0A 0B");
    // 0x7FC00000 is the bit pattern of a quiet NaN. A comparison with NaN is false, so the range
    // test must accept what lies inside the limits; one that only rejects values outside them
    // would let NaN through.
    const Case cases[] = {
        {drevon, 71, "filler", filler, 490.0f},
        {drevon, 71, "absurd", floatSeptets(6.4e29f), 490.0f},
        {drevon, 71, "NaN", floatSeptets(0x7FC00000u), 490.0f},
        {drevon, 71, "normal", floatSeptets(250.0f), 250.0f},
        {kelvane, 75, "filler", filler, 490.0f},
        {kelvane, 75, "absurd", floatSeptets(6.4e29f), 490.0f},
        {kelvane, 75, "NaN", floatSeptets(0x7FC00000u), 490.0f},
        {kelvane, 75, "below 1", floatSeptets(0.5f), 490.0f},
        {kelvane, 75, "normal", floatSeptets(250.0f), 250.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(pedalName(c.product), c.what).toStdString());
        ModelRig rig(c.product);
        const HxMidiData preset = patchedPreset(patchedPreset(rig.preset(), c.floatAt, c.floatTime),
                                                43, hexBytes("03 6A"));
        ASSERT_TRUE(rig.model->loadPreset(preset));
        EXPECT_FLOAT_EQ(rig.model->timeValue(), c.expected);
    }
}

TEST(HxDeviceModelPresets, DroppedData)
{
    ModelRig rig(ostrel);
    rig.load(3);

    // The preset already loaded ends the drop.
    rig.panel.dropData({rig.preset(3), rig.preset(9)});
    EXPECT_EQ(rig.model->presetNumber(), 3);
    EXPECT_TRUE(rig.events.isEmpty());

    rig.panel.dropData({rig.preset(9)});
    EXPECT_EQ(rig.model->presetNumber(), 9);
    EXPECT_TRUE(rig.events.contains(QStringLiteral("editBufferChanged 1")));

    rig.clear();
    // Three sysex messages of 7, 8 and 7 bytes lie in one buffer, and the event reports their
    // total, 22. A firmware drop is handed on whole and does not touch the preset.
    const HxMidiData firmware(hexBytes("F0 00 01 55 42 11 F7 F0 00 01 55 12 03 10 F7 "
                                       "F0 00 01 55 42 01 F7"));
    rig.panel.dropData({firmware});
    EXPECT_EQ(rig.events, QStringList{"firmwareDrop 22"});

    rig.clear();
    HxMidiData broken = rig.preset(11);
    broken[648] = (broken.at(648) + 1) & 0x7F;
    // None of the three can be used: another pedal's preset, a general MIDI identity request and a
    // preset with a wrong sum. Preset 9 from the earlier drop therefore stays loaded.
    rig.panel.dropData({factoryPreset(drevon), HxMidiData(hexBytes("F0 7E 00 06 01 F7")), broken});
    EXPECT_TRUE(rig.events.isEmpty());
    EXPECT_EQ(rig.model->presetNumber(), 9);
}

TEST(HxDeviceModelPresets, ExpressionAssignmentData)
{
    ModelRig rig(ostrel);
    rig.load();
    // Empty data makes the model set all eight knobs again.
    rig.panel.completeExpAssignment(HxMidiData());
    EXPECT_EQ(rig.panel.calls.filter(QStringLiteral("control pot_")).size(), 8);

    // Knob values for the overlays: one byte per knob from byte 6, knob 5 left out.
    rig.clear();
    // Twelve bytes leave six values from byte 6 on, one short of the seven the Ostrel needs, and
    // then no knob moves at all.
    rig.panel.completeExpAssignment(HxMidiData(hexBytes("F0 00 01 55 14 00 01 02 03 04 05 06")));
    EXPECT_TRUE(rig.panel.calls.isEmpty());
    rig.panel.completeExpAssignment(HxMidiData(hexBytes("F0 00 01 55 14 00 01 02 03 04 05 06 07")));
    // The knob left out uses up no byte: the sixth value goes to pot_6, not to pot_5.
    EXPECT_EQ(rig.panel.calls, (QStringList{"control pot_0=1", "control pot_1=2", "control pot_2=3",
                                            "control pot_3=4", "control pot_4=5", "control pot_6=6",
                                            "control pot_7=7"}));

    ModelRig kel(kelvane);
    kel.load();
    // Five values are enough for the Kelvane, though the same length would be too short for the
    // Ostrel.
    kel.panel.completeExpAssignment(HxMidiData(hexBytes("F0 00 01 55 14 00 01 02 03 04 05")));
    EXPECT_EQ(kel.panel.calls.filter(QStringLiteral("control pot_")).size(), 5);

    rig.clear();
    QByteArray bytes;
    for (int i = 0; i < 16; ++i) {
        // Each place gets a different value, so bytes stored one place off would show.
        bytes += static_cast<char>(i + 1);
    }
    rig.panel.completeExpAssignment(HxMidiData(bytes));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(rig.model->presetBuffer()->expAssignment(i), i + 1);
    }
    EXPECT_EQ(rig.events, QStringList{"editBufferChanged 1"});
}

TEST(HxDeviceModelPresets, ExpressionAssignmentReportedByThePedal)
{
    ModelRig rig(ostrel);
    rig.load();
    rig.panel.expData = HxMidiData(QByteArray(24, '\x05'));
    // Bytes 8 to 10, 03 40 01, reach the panel as 3, 64 and 1. The model then stores the data the
    // panel holds, which is why place 0 reads 5.
    rig.in("F0 00 01 55 14 02 01 00 03 40 01 F7");
    EXPECT_TRUE(rig.panel.called(QStringLiteral("setExpAssignmentValue 3 64 1")));
    EXPECT_EQ(rig.model->presetBuffer()->expAssignment(0), 5);
    EXPECT_EQ(rig.events, QStringList{"editBufferChanged 1"});

    rig.clear();
    // The place number is now 0x40, or 64, which is out of range, so the whole message is dropped
    // before it reaches the panel.
    rig.in("F0 00 01 55 14 02 01 00 40 40 01 F7");
    EXPECT_TRUE(rig.panel.calls.isEmpty());
    EXPECT_TRUE(rig.events.isEmpty());
}

TEST(HxDeviceModelPresets, GlobalParameterAndDisplayMode)
{
    ModelRig rig(kelvane);
    rig.model->setGlobalParam(9, 3);
    EXPECT_EQ(rig.sent, (QStringList{"F0 00 01 55 12 02 6A 01 09 03 03 F7",
                                     "F0 00 01 55 12 02 6B 7F 00 F7"}));
    rig.clear();
    // A value travels as one MIDI data byte, which ends at 127, so 128 is not sent in any form.
    rig.model->setGlobalParam(9, 128);
    EXPECT_TRUE(rig.sent.isEmpty());

    ModelRig ostrelRig(ostrel);
    ostrelRig.load();
    ostrelRig.model->setDisplayMode(0, 1);
    EXPECT_EQ(ostrelRig.sent, (QStringList{"B0 53 00", "B0 53 7F"}));
    EXPECT_EQ(ostrelRig.events, QStringList{"setNameDisplayMode 1"});
    EXPECT_TRUE(ostrelRig.model->isNameDisplay());
    EXPECT_TRUE(ostrelRig.model->isTimeAsTempo());
    EXPECT_EQ(ostrelRig.panel.display, QStringList{"DEFAULT"});

    // Back to the time: the pedal's display is in name mode now.
    ostrelRig.clear();
    ostrelRig.model->setDisplayMode(0, 0);
    EXPECT_EQ(ostrelRig.events, QStringList{"setNameDisplayMode 0"});
    EXPECT_FALSE(ostrelRig.model->isNameDisplay());
    EXPECT_EQ(ostrelRig.model->defaultDisplayMode(), 0);
    ASSERT_EQ(ostrelRig.panel.display.size(), 1);
}

TEST(HxDeviceModelPresets, GlobalTimeModeSwitchesTempo)
{
    struct Case
    {
        int product;
        int mode;
        bool tempo;
    };
    for (const Case c : {Case{drevon, 1, true}, Case{drevon, 0, false}, Case{kelvane, 0, true},
                         Case{kelvane, 1, false}, Case{ostrel, 0, false}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(pedalName(c.product)).arg(c.mode).toStdString());
        ModelRig rig(c.product);
        rig.load();
        // Start from the opposite mode, so that the result can only come from the dump.
        rig.model->setDisplayMode(0, c.tempo ? 0 : 1);
        const int setting = c.product == drevon ? 14 : 9;
        QByteArray dump = hexBytes("F0 00 01 55 12 00 6B 14 00");
        dump[5] = static_cast<char>(c.product);
        QByteArray data(20, '\0');
        data[setting] = static_cast<char>(c.mode);
        dump += data;
        // This byte equals the sum of the 20 data bytes, since one of them holds the mode and the
        // others are 0. A second nonzero setting would need a new sum here.
        dump += static_cast<char>(c.mode);
        dump += '\xF7';
        rig.model->midiIn(HxMidiData(dump));
        EXPECT_EQ(rig.model->isTimeAsTempo(), c.tempo);
    }
}
