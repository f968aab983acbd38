/*
 * Changes front-panel controls on a rig and compares the exact bytes in sent with the messages
 * expected for that product. A change becomes an event in the model's ring; with a preset loaded
 * it is handled without a further call, except that Drevon's encoder message waits for a hold-off.
 * Handling it also updates the preset buffer, the effect data and the display, so the tests check
 * these next to the bytes. Because sent accumulates, it is cleared between steps. Positions are
 * fractions of a range: 64.0 / 127.0 goes out as hex 40.
 */
#include <gtest/gtest.h>

#include "tests/devices/ModelTestSupport.h"
#include "tests/support/LogCapture.h"

#include <QCoreApplication>

// Front-panel changes and the messages they send to the pedal.

namespace {

QString editBufferRequest(int product)
{
    // The product number fills the low digit of one hex byte, so it must be a single digit: 3
    // gives F0 00 01 55 12 03 60 F7.
    return QStringLiteral("F0 00 01 55 12 0%1 60 F7").arg(product);
}

// A deep-edit change as the front panel reports it: frame of frames.
HxCtrlValue deepEdit(int type, int slot, int frame, int frames)
{
    HxCtrlValue v;
    v.setFromParam(QStringLiteral("alt"), slot, frame, 0, static_cast<quint32>(frames), type);
    return v;
}

} // namespace

TEST(HxDeviceModelOutgoing, KnobsSendTheirControllers)
{
    struct Case
    {
        int product;
        int knob;
        QStringList sent;
    };
    const QString f1 = QStringLiteral("F0 00 01 55 12 01 60 F7");
    const Case cases[] = {
        {drevon, 1, {"B0 0E 40"}},
        {drevon, 2, {"B0 09 40"}},
        {drevon, 3, {"B0 0F 40"}},
        {drevon, 4, {"B0 10 40"}},
        {drevon, 5, {editBufferRequest(drevon)}},
        {drevon, 6, {"B0 11 40"}},
        {drevon, 7, {"B0 12 40"}},
        {kelvane, 1, {"B0 0F 40"}},
        {kelvane, 2, {"B0 12 40"}},
        {kelvane, 4, {"B0 09 40"}},
        {kelvane, 5, {editBufferRequest(kelvane)}},
        {kelvane, 6, {"B0 10 40"}},
        {ostrel, 1, {"B0 0F 40"}},
        {ostrel, 2, {"B0 12 40"}},
        {ostrel, 3, {"B0 03 40"}},
        {ostrel, 4, {"B0 09 40"}},
        {ostrel, 5, {editBufferRequest(ostrel)}},
        {ostrel, 6, {"B0 10 40"}},
        {ostrel, 7, {"B0 0E 40"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 knob %2").arg(pedalName(c.product)).arg(c.knob).toStdString());
        ModelRig rig(c.product);
        rig.load();
        // The controller number depends on the product as well as the knob: knob 1 is 0E on Drevon
        // but 0F on the other two. Knob 5 sends no controller at all and asks for the edit buffer
        // instead.
        rig.panel.turn(QStringLiteral("pot_%1").arg(c.knob), 64.0 / 127.0, 0, 127);
        EXPECT_EQ(rig.sent, c.sent);
        // Knob 5 does not store the turned position: its value is still byte 15 of the preset,
        // while the other knobs hold 64.
        EXPECT_EQ(rig.model->presetBuffer()->getPresetKnobValue(c.knob),
                  c.knob == 5 ? rig.preset().at(15) : 64);
    }
}

TEST(HxDeviceModelOutgoing, KnobZeroAsksForTheEditBufferOnlyWithoutFeatureFive)
{
    struct Case
    {
        int product;
        int firmware;
        QStringList sent;
    };
    const Case cases[] = {
        {drevon, 182, {"B0 03 40", editBufferRequest(drevon)}},   {drevon, 183, {"B0 03 40"}},
        {kelvane, 132, {"B0 11 40", editBufferRequest(kelvane)}}, {kelvane, 133, {"B0 11 40"}},
        {ostrel, 135, {"B0 11 40", editBufferRequest(ostrel)}},   {ostrel, 136, {"B0 11 40"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(pedalName(c.product)).arg(c.firmware).toStdString());
        // The cases come in pairs of neighbouring firmware numbers. The lower one, such as 182 on
        // Drevon, sends the controller and then the edit buffer request; the next one up sends the
        // controller alone.
        ModelRig rig(c.product, c.firmware);
        rig.load();
        rig.panel.turn(QStringLiteral("pot_0"), 64.0 / 127.0, 0, 127);
        EXPECT_EQ(rig.sent, c.sent);
        EXPECT_FALSE(rig.model->isNameDisplay());
    }
}

TEST(HxDeviceModelOutgoing, ChannelIsTheLowNibbleOfTheStatus)
{
    ModelRig rig(ostrel, allFeatures, 3);
    rig.load();
    rig.panel.turn(QStringLiteral("pot_1"), 64.0 / 127.0, 0, 127);
    // A button press goes out as two messages, value 00 and then 7F, and both carry the channel in
    // their status byte.
    rig.panel.turn(QStringLiteral("enc_0.btn"), 1.0, 0, 11);
    EXPECT_EQ(rig.sent, (QStringList{"B3 0F 40", "B3 53 00", "B3 53 7F"}));
}

TEST(HxDeviceModelOutgoing, ButtonsAndLamps)
{
    struct Case
    {
        const char* control;
        QStringList sent;
    };
    const Case cases[] = {
        {"enc_0.btn", {"B0 53 00", "B0 53 7F"}},
        {"led_0", {"B0 50 00", "B0 50 7F"}},
        {"led_1", {"B0 52 00", "B0 52 7F"}},
        {"led_3", {"B0 51 00", "B0 51 7F"}},
    };
    for (int product : {drevon, kelvane, ostrel}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(pedalName(product), c.control).toStdString());
            ModelRig rig(product);
            rig.load();
            HxCtrlValue v;
            v.setFromName(QString::fromLatin1(c.control), 1.0, 0, 11);
            // The lamp flag is set here from the parsed prefix, so the same loop can cover buttons
            // and lamps.
            v.isLed = v.prefix == QLatin1String("led");
            rig.panel.change(v);
            EXPECT_EQ(rig.sent, c.sent);
            // A lamp press is never a repeat of the one before.
            rig.sent.clear();
            // The identical value is reported a second time: a button's report is dropped as a
            // repeat, a lamp's is sent again.
            rig.panel.change(v);
            EXPECT_EQ(rig.sent.isEmpty(), !v.isLed);
        }
    }
}

TEST(HxDeviceModelOutgoing, EncoderSendsTheTypesPosition)
{
    for (int product : {kelvane, ostrel}) {
        SCOPED_TRACE(pedalName(product));
        ModelRig rig(product);
        rig.load();
        // Position 5 of the strip is effect type 0, position 0 type 7.
        rig.panel.turn(QStringLiteral("enc_0"), 0.0, 0, 11);
        // The message carries the strip position, not the effect type: position 0 goes out as 00
        // while the model and its preset buffer switch to type 7.
        EXPECT_EQ(rig.sent, QStringList{"B0 13 00"});
        EXPECT_EQ(rig.model->effectType(), 7u);
        EXPECT_EQ(rig.model->presetBuffer()->effectType(), 7);
        EXPECT_TRUE(rig.events.contains(QStringLiteral("editBufferChanged 1")));
        rig.sent.clear();
        rig.panel.turn(QStringLiteral("enc_0"), 5.0 / 11.0, 0, 11);
        EXPECT_EQ(rig.sent, QStringList{"B0 13 05"});
        EXPECT_EQ(rig.model->effectType(), 0u);
    }
}

TEST(HxDeviceModelOutgoing, DrevonEncoderWaitsForTheHoldOffAndDropsAStaleChange)
{
    ModelRig rig(drevon);
    rig.load(4);
    rig.panel.turn(QStringLiteral("enc_0"), 2.0 / 11.0, 0, 11);
    EXPECT_TRUE(rig.sent.isEmpty());
    // No event loop runs in this test, so the hold-off is ended by calling its slot directly.
    // Until then nothing is sent; afterwards position 2 goes out and the type becomes 9.
    rig.model->on_encoderDispatchHoldoff();
    EXPECT_EQ(rig.sent, QStringList{"B0 13 02"});
    EXPECT_EQ(rig.model->effectType(), 9u);

    rig.clear();
    rig.panel.turn(QStringLiteral("enc_0"), 3.0 / 11.0, 0, 11);
    // The new preset arrives while position 3 is still waiting. Sending it afterwards would change
    // the type of a preset it was not meant for, so the hold-off ends without a message and type 0
    // stays.
    rig.load(6);
    rig.model->on_encoderDispatchHoldoff();
    EXPECT_TRUE(rig.sent.isEmpty());
    EXPECT_EQ(rig.model->effectType(), 0u);
}

TEST(HxDeviceModelOutgoing, HoldOffTimersRunOnTheEventLoop)
{
    ModelRig rig(drevon);
    // A zero interval still needs a pass of the event loop to fire, so the test can check the
    // state before and after processEvents() without any real waiting.
    rig.model->setHoldoffIntervals(0, 0);
    rig.load();
    rig.panel.turn(QStringLiteral("enc_0"), 1.0 / 11.0, 0, 11);
    EXPECT_TRUE(rig.sent.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.sent, QStringList{"B0 13 01"});

    ModelRig ostrelRig(ostrel);
    ostrelRig.model->setHoldoffIntervals(0, 0);
    ostrelRig.load();
    ostrelRig.panel.turn(QStringLiteral("enc_0"), 1.0 / 11.0, 0, 11);
    // Ostrel sends its encoder message without a hold-off; here it is the uiMsg event that has to
    // wait for the timer.
    EXPECT_FALSE(ostrelRig.events.contains(QStringLiteral("uiMsg 1 1")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ostrelRig.events.contains(QStringLiteral("uiMsg 1 1")));
}

TEST(HxDeviceModelOutgoing, DeepEditParametersSendTheirControllers)
{
    struct Case
    {
        int product;
        int slot;
        int frame;
        const char* sent;
        const char* control;
    };
    // Ostrel factory preset: type 0, FDBK (slot 2) on pot 0, LENGTH (slot 1) on pot 1.
    const Case cases[] = {
        {drevon, 0, 3, "B0 26 03", nullptr},
        {drevon, 1, 2, "B0 2F 02", nullptr},
        {ostrel, 0, 4, "B0 1F 04", nullptr},
        {ostrel, 2, 17, "B0 09 7F", "control pot_4=127"},
        {ostrel, 1, 9, "B0 10 43", "control pot_6=67"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 slot %2").arg(pedalName(c.product)).arg(c.slot).toStdString());
        ModelRig rig(c.product);
        rig.load();
        const int frames = rig.model->effectData()->valueCount(0, c.slot);
        // A parameter that no pot carries goes out on its own controller with the plain frame
        // number, as in 26 03. One that a pot carries uses the pot's controller and its 0 to 127
        // scale: frame 17 of slot 2 becomes 09 7F, and pot_4 moves to 127.
        rig.panel.change(deepEdit(0, c.slot, c.frame, frames));
        EXPECT_EQ(rig.sent, QStringList{QString::fromLatin1(c.sent)});
        if (c.control) {
            EXPECT_TRUE(rig.panel.called(QString::fromLatin1(c.control)))
                << rig.panel.calls.join('\n').toStdString();
        }
        const QString shown = rig.model->effectData()->paramDesc(0, c.slot)->valueText(c.frame);
        EXPECT_TRUE(
            rig.panel.called(QStringLiteral("panelDisplay 0 %1 %2").arg(c.slot).arg(shown)));
        // The preset buffer keeps the frame number, not the scaled controller value: 17 in the
        // case that sends 7F.
        EXPECT_EQ(rig.model->presetBuffer()->effectParam(c.slot), c.frame);
    }
}

TEST(HxDeviceModelOutgoing, ArmedPotTakesTheParameter)
{
    ModelRig rig(ostrel);
    rig.load();
    // With a pot armed, the next deep edit assigns its parameter to that pot as well as changing
    // the value.
    rig.panel.armedPot = 1;
    const int frames = rig.model->effectData()->valueCount(0, 0);
    rig.panel.change(deepEdit(0, 0, 10, frames));
    // Stops the test before at(0) and at(1) could reach past the end of the list.
    ASSERT_GE(rig.sent.size(), 2);
    // The assignment goes first, naming pot 1 and parameter 0 in its last two data bytes, so the
    // pedal knows the new target before the value arrives on the pot's controller.
    EXPECT_EQ(rig.sent.at(0), QStringLiteral("F0 00 01 55 12 03 6E 01 00 F7"));
    EXPECT_EQ(rig.model->presetBuffer()->potParam(1), 0);
    EXPECT_EQ(rig.model->effectData()->altParamInfo(1).paramIndex, 0);
    // The parameter now goes out as the pot's controller.
    EXPECT_TRUE(rig.sent.at(1).startsWith(QStringLiteral("B0 10 ")))
        << rig.sent.at(1).toStdString();
    EXPECT_TRUE(rig.events.contains(QStringLiteral("editBufferChanged 1")));
}

TEST(HxDeviceModelOutgoing, AssignablePotShowsNameThenValueThenTheDefault)
{
    for (int product : {kelvane, ostrel}) {
        SCOPED_TRACE(pedalName(product));
        ModelRig rig(product);
        rig.load();
        const int param = rig.model->presetBuffer()->potParam(1);
        const ParamDesc* desc = rig.model->effectData()->paramDesc(0, param);
        ASSERT_TRUE(desc);
        // Position 64 is half of 128, so a max of 99 gives (100 * 64) >> 7 = 50. The buffers hold
        // this scaled value, while the message carries the unscaled 40.
        const int scaled = static_cast<int>(((desc->max + 1) * 64) >> 7);

        rig.panel.turn(QStringLiteral("pot_6"), 64.0 / 127.0, 0, 127);
        EXPECT_EQ(rig.sent, QStringList{"B0 10 40"});
        EXPECT_EQ(rig.model->presetBuffer()->effectParam(param), scaled);
        EXPECT_EQ(rig.model->effectData()->value(0, param), scaled);
        EXPECT_EQ(rig.model->currentParam(), param);
        EXPECT_EQ(rig.panel.display.last(), desc->displayName());

        // The name lasts 50 ticks and the value another 270, so DEFAULT appears on tick 320. Each
        // limit is checked one tick before and on the tick itself.
        rig.ticks(49);
        EXPECT_EQ(rig.panel.display.last(), desc->displayName());
        rig.ticks(1);
        EXPECT_EQ(rig.panel.display.last(), desc->valueText(scaled));
        rig.ticks(269);
        EXPECT_EQ(rig.panel.display.last(), desc->valueText(scaled));
        rig.ticks(1);
        EXPECT_EQ(rig.panel.display.last(), QStringLiteral("DEFAULT"));
        EXPECT_TRUE(rig.model->isDisplayTickActive());
        // The display tick outlives the switch to DEFAULT by one tick and then stops, leaving
        // nothing running.
        rig.ticks(1);
        EXPECT_FALSE(rig.model->isDisplayTickActive());
    }
}

TEST(HxDeviceModelOutgoing, ChangesTheModelMakesItselfAreNotSentBack)
{
    ModelRig rig(ostrel);
    // Set before the preset loads, so that the panel's echoes occur while the model is setting the
    // controls itself.
    rig.panel.echoDeepEdit = true;
    ASSERT_TRUE(rig.model->loadPreset(rig.preset()));
    // More than three panel updates show that the load really moved controls; without this, an
    // empty sent could simply mean that nothing had happened.
    EXPECT_TRUE(rig.panel.calls.filter(QStringLiteral("setControlValue")).size() > 3);
    EXPECT_TRUE(rig.sent.isEmpty()) << rig.sent.join('\n').toStdString();
}

TEST(HxDeviceModelOutgoing, AnEventBeforeTheFirstPresetWaitsForIt)
{
    ModelRig rig(ostrel);
    rig.panel.turn(QStringLiteral("pot_1"), 64.0 / 127.0, 0, 127);
    EXPECT_TRUE(rig.sent.isEmpty());
    // The change is held in the ring, not lost, and goes out with its original value when the ring
    // is drained after the load.
    EXPECT_EQ(rig.model->eventRing().count(), 1);
    rig.load();
    EXPECT_TRUE(rig.model->processEvents());
    EXPECT_EQ(rig.sent, QStringList{"B0 0F 40"});
}

TEST(HxDeviceModelOutgoing, RepeatedReportIsDroppedUntilThePedalMovedTheKnob)
{
    ModelRig rig(ostrel);
    rig.load();
    rig.panel.turn(QStringLiteral("pot_1"), 64.0 / 127.0, 0, 127);
    // 64.2 comes to the same controller value as 64, so the report counts as a repeat although the
    // fraction differs.
    rig.panel.turn(QStringLiteral("pot_1"), 64.2 / 127.0, 0, 127);
    EXPECT_EQ(rig.sent, QStringList{"B0 0F 40"});
    // The pedal turned the knob elsewhere; turning back to 64 must reach it.
    rig.in("B0 0F 10");
    rig.sent.clear();
    rig.panel.turn(QStringLiteral("pot_1"), 64.0 / 127.0, 0, 127);
    EXPECT_EQ(rig.sent, QStringList{"B0 0F 40"});
}

TEST(HxDeviceModelOutgoing, ControlsOutsideTheMapsAreRefused)
{
    LogCapture log(LogCapture::HxlibOn);
    ModelRig rig(ostrel);
    rig.load();
    // These lie just outside the accepted indexes, on both sides for the pots: 8 is one too many
    // and -1 one too few.
    for (const char* name : {"pot_8", "pot_-1", "sw_16", "enc_8"}) {
        rig.panel.turn(QString::fromLatin1(name), 0.5, 0, 127);
    }
    HxCtrlValue alt;
    alt.setFromName(QStringLiteral("alt_40_0"), 0.5, 0, 10);
    rig.panel.change(alt);
    EXPECT_TRUE(rig.model->eventRing().isEmpty());
    // The deep-edit slot is clamped to the type's last parameter, as is its panel text.
    EXPECT_TRUE(
        log.has("hxlib_errors", QStringLiteral("alt param idx (40) out of range for etype 0")));
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("No control pot 8")));
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("No control enc 8")));
}

// The first entries of every type's tail are one parameter for all types: each
// way of changing one leaves every type with the new value, so a type change
// finds what the pedal holds.
TEST(HxDeviceModelOutgoing, SharedTailParametersTakeTheNewValueEverywhere)
{
    ModelRig rig(kelvane);
    rig.load();
    // A reference to the model's live data, so the checks below see each change without fetching
    // it again.
    const HxIEffectDataBuffer& data = *rig.model->effectData();
    const auto sharedSlot = [&data](int type) {
        // Counts back from the end of the list, because types differ in length and the same shared
        // parameter can have a different index in each. With a last index of 9 and an offset of 4,
        // the slot is 6.
        return data.lastParamIndex(type) - data.sharedTailOffset() + 1;
    };
    const int slot = sharedSlot(0);
    // Each way of changing the parameter uses another value, 3, 5 and then 0, so one left over
    // from the step before fails the check.
    const auto expectEverywhere = [&](int value) {
        for (int type = 0; type < HxEffectTypeCount; ++type) {
            EXPECT_EQ(data.value(type, sharedSlot(type)), value) << "type " << type;
        }
        EXPECT_EQ(rig.model->presetBuffer()->effectParam(slot), value);
    };

    {
        SCOPED_TRACE("the pedal's controller");
        rig.in("B0 15 03");
        expectEverywhere(3);
    }
    {
        SCOPED_TRACE("a deep edit on the panel");
        rig.panel.change(deepEdit(0, slot, 5, data.valueCount(0, slot)));
        expectEverywhere(5);
    }
    {
        SCOPED_TRACE("a pot that carries it");
        QByteArray remap = hexBytes("F0 00 01 55 12 02 6D 00 00 F7");
        // Byte 7 takes the slot at run time; after this message controller 09 drives the shared
        // parameter.
        remap[7] = static_cast<char>(slot);
        rig.model->midiIn(HxMidiData(remap));
        // Zero stays zero whatever the parameter's range, so no scaling is needed for the expected
        // value.
        rig.in("B0 09 00");
        expectEverywhere(0);
    }
}
