/*
 * Feeds raw MIDI messages into complete model rigs and checks the outcome on the panel, in the
 * edit buffer, in the signals and in what goes back to the pedal. Tables list the same message for
 * several pedals or firmware numbers, because controller numbers, preset counts and supported
 * notices differ between them. In the usual sequence a test loads the factory preset, which also
 * empties the records, passes in a message and compares the lines. Refused messages are checked
 * too: they must change nothing, and some leave a log line.
 */
#include <gtest/gtest.h>

#include "tests/devices/ModelTestSupport.h"
#include "tests/support/LogCapture.h"

// Messages from the pedal and what they change on the front panel.

namespace {

// Seven header bytes with the product at offset 5, then the time in milliseconds as five septets,
// then the end byte: 13 bytes in all.
QByteArray timeMessage(int product, float ms)
{
    QByteArray bytes = hexBytes("F0 00 01 55 12 00 69");
    bytes[5] = static_cast<char>(product);
    bytes += floatSeptets(ms);
    bytes += '\xF7';
    return bytes;
}

} // namespace

TEST(HxDeviceModelIncoming, ControllersMoveTheKnobs)
{
    struct Case
    {
        int product;
        const char* message;
        const char* control; // null: no knob moves
    };
    // The same controller means different knobs: 0F moves pot_3 on Drevon but pot_1 on the other
    // two. The last row is for channel 1, while the rig listens on channel 0, so nothing moves.
    const Case cases[] = {
        {drevon, "B0 03 40", "control pot_0=64"},
        {drevon, "B0 0E 40", "control pot_1=64"},
        {drevon, "B0 09 40", "control pot_2=64"},
        {drevon, "B0 0F 40", "control pot_3=64"},
        {drevon, "B0 10 40", "control pot_4=64"},
        {drevon, "B0 11 40", "control pot_6=64"},
        {drevon, "B0 12 40", "control pot_7=64"},
        {kelvane, "B0 11 40", "control pot_0=64"},
        {kelvane, "B0 0F 40", "control pot_1=64"},
        {kelvane, "B0 12 40", "control pot_2=64"},
        {kelvane, "B0 09 40", "control pot_4=64"},
        {kelvane, "B0 10 40", "control pot_6=64"},
        {kelvane, "B0 0E 40", nullptr},
        {kelvane, "B0 03 40", nullptr},
        {ostrel, "B0 11 40", "control pot_0=64"},
        {ostrel, "B0 0F 40", "control pot_1=64"},
        {ostrel, "B0 12 40", "control pot_2=64"},
        {ostrel, "B0 03 40", "control pot_3=64"},
        {ostrel, "B0 09 40", "control pot_4=64"},
        {ostrel, "B0 10 40", "control pot_6=64"},
        {ostrel, "B0 0E 40", "control pot_7=64"},
        {ostrel, "B1 0E 40", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(pedalName(c.product), c.message).toStdString());
        ModelRig rig(c.product);
        rig.load();
        rig.in(c.message);
        // A change that came from the pedal must not be sent back to it.
        EXPECT_TRUE(rig.sent.isEmpty()) << rig.sent.join('\n').toStdString();
        // Filtered by the knob lines, as a controller may cause other panel calls besides.
        const QStringList moved = rig.panel.calls.filter(QStringLiteral("control pot_"));
        if (c.control) {
            EXPECT_EQ(moved, QStringList{QString::fromLatin1(c.control)});
        } else {
            EXPECT_TRUE(moved.isEmpty()) << moved.join('\n').toStdString();
        }
    }
}

TEST(HxDeviceModelIncoming, ExpressionKnobAndControllerAskForTheEditBuffer)
{
    struct Case
    {
        int product;
        int firmware;
        const char* message;
        bool asks;
    };
    // Controller 64 makes the model ask on any firmware listed here. The others depend on the
    // version: 7B asks on Ostrel 135 but not with all features, and 03 on Drevon asks at 182,
    // whereas newer firmware does without the request.
    const Case cases[] = {
        {drevon, allFeatures, "B0 64 10", true},  {ostrel, allFeatures, "B0 64 10", true},
        {ostrel, allFeatures, "B0 7B 00", false}, {ostrel, 135, "B0 7B 00", true},
        {drevon, 182, "B0 03 10", true},          {drevon, allFeatures, "B0 03 10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(pedalName(c.product), c.message).toStdString());
        ModelRig rig(c.product, c.firmware);
        rig.load();
        rig.in(c.message);
        // Command 60 asks for the edit buffer; the literal 0 before the product completes the two
        // hex digits.
        EXPECT_EQ(rig.sent.contains(QStringLiteral("F0 00 01 55 12 0%1 60 F7").arg(c.product)),
                  c.asks);
    }
}

TEST(HxDeviceModelIncoming, EffectTypeControllerIsBoundedBeforeTheTable)
{
    struct Case
    {
        int product;
        quint32 event;
    };
    for (const Case c :
         {Case{ostrel, 0x6000000B}, Case{kelvane, 0x6000000B}, Case{drevon, 0x6000000E}}) {
        SCOPED_TRACE(pedalName(c.product));
        ModelRig rig(c.product);
        // Calls the controller handler directly and before any preset is loaded, so that the
        // queued event can be examined before it is dispatched.
        rig.model->handleCc(19, 14);
        HxEventRing queued = rig.model->eventRing();
        ASSERT_EQ(queued.count(), 1);
        // Ostrel and Kelvane bound the value as they queue it, 14 becoming 0B. Drevon queues the
        // full 0E, and its bound shows only in the resulting type.
        EXPECT_EQ(queued.take(), c.event);

        // Through the model: value 14 reads as 11, which is type 6.
        rig.load();
        // Controller 13 is 19 in decimal and value 0E is 14, the same pair as in the direct call
        // above.
        rig.in("B0 13 0E");
        EXPECT_EQ(rig.panel.effectType, 6);
        if (c.product == drevon) {
            // Drevon shows the new type on the panel at once but takes it over only when the
            // encoder hold-off ends. The test calls that slot itself instead of waiting 400 ms.
            EXPECT_EQ(rig.model->effectType(), 0u);
            rig.model->on_encoderDispatchHoldoff();
            EXPECT_TRUE(rig.events.contains(QStringLiteral("uiMsg 1 1")));
        }
        EXPECT_EQ(rig.model->effectType(), 6u);
        EXPECT_TRUE(rig.sent.isEmpty());
    }
}

TEST(HxDeviceModelIncoming, ProgramChangesWithinThePresetTable)
{
    struct Case
    {
        int product;
        QStringList messages;
        const char* event; // null: refused
    };
    // The number is 128 × bank + program: bank 1 with program 5 is 133, which is 44 × 3 + 1 on
    // Ostrel and 66 × 2 + 1 on Kelvane. Ostrel's last preset is 2 × 128 + 43 = 299, so program 2C
    // is already one too far. Drevon ends at 128 + 71 = 199.
    const Case cases[] = {
        {ostrel, {"B0 00 01", "C0 05"}, "programChange 44 1 133"},
        {ostrel, {"B0 00 02", "C0 2B"}, "programChange 99 2 299"},
        {ostrel, {"B0 00 02", "C0 2C"}, nullptr},
        {drevon, {"B0 00 01", "C0 47"}, "programChange 99 1 199"},
        {drevon, {"B0 00 02", "C0 05"}, nullptr},
        {kelvane, {"B0 00 02", "C0 05"}, nullptr},
        {kelvane, {"B0 00 01", "C0 05"}, "programChange 66 1 133"},
        // Before any bank select the number would be 128 × 255 + 5.
        {ostrel, {"C0 05"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(pedalName(c.product), c.messages.join(',')).toStdString());
        LogCapture log(LogCapture::HxlibOn);
        ModelRig rig(c.product);
        rig.load();
        for (const QString& m : c.messages) {
            rig.in(m.toLatin1().constData());
        }
        const QStringList changes = rig.events.filter(QStringLiteral("programChange"));
        if (c.event) {
            EXPECT_EQ(changes, QStringList{QString::fromLatin1(c.event)});
        } else {
            EXPECT_TRUE(changes.isEmpty());
            // A refusal has to be visible in the log, as the missing signal alone would look like
            // a message that never arrived.
            EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("Program change refused")));
        }
    }
}

TEST(HxDeviceModelIncoming, DisplayModeNotices)
{
    ModelRig rig(ostrel);
    rig.load();
    // Puts the pedal in mode 0 first, so that the next notice is a change from 0 to 1, as the heel
    // and toe line then reports it.
    rig.in("F0 00 01 55 12 03 7C 00 F7");
    rig.clear();
    rig.in("F0 00 01 55 12 03 7C 01 F7");
    EXPECT_EQ(rig.events, QStringList{"setNameDisplayMode 1"});
    EXPECT_EQ(rig.panel.display, QStringList{"DEFAULT"});
    EXPECT_TRUE(rig.panel.called(QStringLiteral("heelToe 0 1")));

    rig.clear();
    rig.in("F0 00 01 55 12 03 7C 02 F7");
    // Mode 2 opens the expanded panel and emits no signal.
    EXPECT_TRUE(rig.events.isEmpty());
    EXPECT_TRUE(rig.panel.called(QStringLiteral("toggleExpanded")));
    EXPECT_TRUE(rig.panel.expanded);

    // Brings the pedal into mode 0D before the records are emptied; the event checked below
    // belongs to the step from there to mode 3.
    rig.in("F0 00 01 55 12 03 7C 0D F7");
    rig.clear();
    rig.in("F0 00 01 55 12 03 7C 03 F7");
    EXPECT_EQ(rig.events, QStringList{"uiMsg 2 0"});
    EXPECT_EQ(rig.model->pedalDisplayMode(), 3);
}

TEST(HxDeviceModelIncoming, SavedToLocationNotices)
{
    ModelRig rig(ostrel);
    rig.load(2);
    rig.in("F0 00 01 55 12 03 36 00 02 F7");
    // The preset was loaded as number 2 and saved to 2, so it simply stops counting as changed and
    // no table row has to be written.
    EXPECT_EQ(rig.events, QStringList{"editBufferChanged 0"});

    rig.clear();
    rig.in("F0 00 01 55 12 03 36 00 04 F7");
    const HxPresetDescription desc = rig.model->presetDescription();
    EXPECT_EQ(rig.events,
              QStringList{QStringLiteral("savePresetInTable Saved %1 to new location %2")
                              .arg(desc.locationName(2), desc.locationName(4))});
    EXPECT_EQ(desc.locationName(4), QStringLiteral("1-B"));
    // The preset handed out has the new number at offset 7, not the 2 it was loaded with.
    EXPECT_EQ(rig.savedPreset.get14(7), 4);

    // A location past the preset table is no row to store into.
    rig.clear();
    // 02 40 is 2 × 128 + 64 = 320, and Ostrel's last location is 299.
    rig.in("F0 00 01 55 12 03 36 02 40 F7");
    EXPECT_TRUE(rig.events.isEmpty());
}

TEST(HxDeviceModelIncoming, TimeMessagesShowThePedalsTimeText)
{
    struct Case
    {
        int product;
        int type;
        bool tempo;
        float ms;
        const char* text;
    };
    // Kelvane shows a rate, 1000 / ms: 250 ms is 4.00Hz and 80 ms is 12.50Hz. Tempo is 60000 / ms,
    // so 500 ms is 120 and 2000 ms is 30.0. Ostrel turns to seconds for long times, where Drevon
    // still writes 1500mS. On Ostrel the effect type matters too: 25 seconds has a plus sign for
    // type 0 and none for type 1.
    const Case cases[] = {
        {ostrel, 0, false, 25000, "+25.0 S"}, {ostrel, 1, false, 25000, "25.0 S"},
        {ostrel, 1, false, 45000, "+45.0 S"}, {ostrel, 0, false, 8500, "8.50 S"},
        {ostrel, 0, false, 750, " 750mS"},    {kelvane, 0, false, 250, "4.00Hz"},
        {kelvane, 0, false, 2000, "0.50Hz"},  {kelvane, 0, false, 80, "12.50Hz"},
        {kelvane, 0, true, 500, "120B.P.M."}, {drevon, 0, true, 2000, "30.0B.P.M."},
        {drevon, 0, false, 40, "  40mS"},     {drevon, 0, false, 1500, "1500mS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(pedalName(c.product), c.text).toStdString());
        ModelRig rig(c.product);
        // Offset 9 of the preset is the effect type; the helper renews the checksum after changing
        // it.
        ASSERT_TRUE(
            rig.model->loadPreset(patchedPreset(rig.preset(), 9, QByteArray(1, char(c.type)))));
        if (c.tempo) {
            rig.model->setDisplayMode(1, 1);
        }
        // Drops the lines from loading and from the switch to tempo, so the display must show
        // exactly one text, that of the time message.
        rig.clear();
        rig.model->midiIn(HxMidiData(timeMessage(c.product, c.ms)));
        EXPECT_EQ(rig.panel.display, QStringList{QString::fromLatin1(c.text)});
        EXPECT_EQ(rig.events, QStringList{"editBufferChanged 1"});
        EXPECT_FLOAT_EQ(rig.model->timeValue(), c.ms);
    }
}

TEST(HxDeviceModelIncoming, TinyTimeChangesAndOldFirmwareChangeNothing)
{
    ModelRig rig(ostrel);
    rig.load();
    rig.model->midiIn(HxMidiData(timeMessage(ostrel, 25000)));
    const HxMidiData buffer = rig.model->editBuffer();
    rig.clear();
    // 0.1 ms more gives other septets, so this is not an exact repeat of the message before. The
    // model has to find the change itself too small to act on.
    rig.model->midiIn(HxMidiData(timeMessage(ostrel, 25000.1f)));
    EXPECT_TRUE(rig.panel.display.isEmpty());
    EXPECT_TRUE(rig.events.isEmpty());
    EXPECT_EQ(rig.model->editBuffer(), buffer);

    // With firmware 127 the model does not act on time messages at all, however large the change.
    ModelRig old(ostrel, 127);
    old.load();
    const HxMidiData oldBuffer = old.model->editBuffer();
    old.model->midiIn(HxMidiData(timeMessage(ostrel, 25000)));
    EXPECT_TRUE(old.panel.display.isEmpty());
    EXPECT_EQ(old.model->editBuffer(), oldBuffer);
}

TEST(HxDeviceModelIncoming, RefusedTimeChangesAndReportsNothing)
{
    // Times the preset buffer cannot hold: it refuses them, so nothing changed.
    const float refused[] = {1e35f, 3e6f};
    for (const int product : {drevon, kelvane, ostrel}) {
        for (const float ms : refused) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(pedalName(product)).arg(ms).toStdString());
            ModelRig rig(product);
            rig.load();
            const HxMidiData buffer = rig.model->editBuffer();
            // Both buffer and time are read before the message, since the model could otherwise
            // keep a time that its buffer had refused.
            const float time = rig.model->timeValue();
            rig.model->midiIn(HxMidiData(timeMessage(product, ms)));
            EXPECT_TRUE(rig.events.isEmpty()) << rig.events.join(' ').toStdString();
            EXPECT_TRUE(rig.panel.display.isEmpty());
            EXPECT_EQ(rig.model->editBuffer(), buffer);
            EXPECT_FLOAT_EQ(rig.model->timeValue(), time);
        }
    }
}

TEST(HxDeviceModelIncoming, TimeWithoutFloatIsTheFiveSeptetInteger)
{
    // Feature 2 without feature 3: the five bytes are a plain number.
    ModelRig rig(drevon, 165);
    rig.load();
    // The last two septets are 3 × 128 + 104 = 488, shown as milliseconds. Read as the bits of a
    // float they would be a number close to zero.
    rig.in("F0 00 01 55 12 01 69 00 00 00 03 68 F7");
    EXPECT_EQ(rig.panel.display, QStringList{" 488mS"});
}

TEST(HxDeviceModelIncoming, ParameterControllers)
{
    ModelRig rig(ostrel);
    rig.load();
    // LO END (controller 31) sits on no pot in the factory preset.
    rig.in("B0 1F 03");
    const ParamDesc* loEnd = rig.model->effectData()->paramDesc(0, 0);
    EXPECT_EQ(rig.model->currentParam(), 0);
    // The value goes into the buffer and the deep-edit control, and the parameter becomes the
    // current one, whose text the display shows.
    EXPECT_EQ(rig.model->presetBuffer()->effectParam(0), 3);
    EXPECT_EQ(rig.model->displayMode(), 4);
    EXPECT_EQ(rig.panel.display.last(), loEnd->valueText(3));
    EXPECT_TRUE(
        rig.panel.called(QStringLiteral("setControlValue 0 0 3/%1 0 0").arg(loEnd->valueCount())));
    EXPECT_TRUE(rig.sent.isEmpty());

    // FDBK (controller 30) is on pot 0: it moves the pot's knob, scaled to 0..127.
    rig.clear();
    // Value 11 is 17 in decimal. The knob goes to 127, its upper end, while the buffer keeps the
    // unscaled 17 for parameter 2.
    rig.in("B0 1E 11");
    EXPECT_TRUE(rig.panel.called(QStringLiteral("control pot_4=127")));
    EXPECT_EQ(rig.model->presetBuffer()->effectParam(2), 17);

    LogCapture log(LogCapture::HxlibOn);
    // Controller 23 is 35 in decimal and belongs to no parameter of the loaded effect, so the
    // model only logs it.
    rig.in("B0 23 01");
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("Alt CC#35 was not found")));
}

TEST(HxDeviceModelIncoming, NoticesLampsAndGlobals)
{
    ModelRig rig(ostrel);
    rig.load(7);
    rig.in("F0 00 01 55 12 03 61 01 F7");
    // Compares the whole list, order included: all lamps go off before the single one is set.
    EXPECT_EQ(rig.panel.calls, (QStringList{"ledsOff", "led 1 8 0"}));
    rig.clear();
    rig.in("F0 00 01 55 12 03 61 00 F7");
    EXPECT_EQ(rig.panel.calls, (QStringList{"ledsOff", "led 1 8 0.5"}));

    rig.clear();
    // The notice carries no values; the model answers it by asking the pedal for its global
    // parameters.
    rig.in("F0 00 01 55 12 03 6C F7");
    EXPECT_EQ(rig.sent, QStringList{"F0 00 01 55 12 03 6B 7F 00 F7"});

    // A dump reaches the global parameters, whose time mode reaches the model.
    QByteArray dump = hexBytes("F0 00 01 55 12 03 6B 14 00");
    dump += QByteArray(20, '\0');
    dump += hexBytes("00 F7");
    rig.model->midiIn(HxMidiData(dump));
    // The dump has to arrive byte for byte and be accepted as valid.
    EXPECT_EQ(rig.globals->dump().bytes(), dump);
    EXPECT_TRUE(rig.globals->isDumpValid());
}

TEST(HxDeviceModelIncoming, PotRemapNotice)
{
    ModelRig rig(ostrel);
    rig.load();
    // Turning pot_6, which is assignable pot 1, makes its parameter the current one. Without this
    // step the remap below would have no current parameter to carry along.
    rig.panel.turn(QStringLiteral("pot_6"), 0.5, 0, 127);
    ASSERT_EQ(rig.model->currentParam(), rig.model->presetBuffer()->potParam(1));
    // Parameter 5 goes to pot 1. The preset buffer, the effect data and the current parameter all
    // have to follow, or a turn of the knob would edit the old parameter.
    rig.in("F0 00 01 55 12 03 6D 05 01 F7");
    EXPECT_EQ(rig.model->presetBuffer()->potParam(1), 5);
    EXPECT_EQ(rig.model->effectData()->altParamInfo(1).paramIndex, 5);
    EXPECT_EQ(rig.model->currentParam(), 5);

    LogCapture log(LogCapture::HxlibOn);
    // There are just pots 0 and 1, so pot 2 is refused, and in the next message it is parameter
    // 0C. Offset 71 of the preset holds the parameter of pot 0, which must still be the factory
    // one.
    rig.in("F0 00 01 55 12 03 6D 05 02 F7");
    rig.in("F0 00 01 55 12 03 6D 0C 00 F7");
    EXPECT_EQ(rig.model->presetBuffer()->potParam(0), rig.preset().at(71));
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("Pot remap refused")));

    ModelRig drevonRig(drevon);
    drevonRig.load();
    const HxMidiData before = drevonRig.model->editBuffer();
    // Drevon has no remap notice, so its edit buffer stays as it was.
    drevonRig.in("F0 00 01 55 12 01 6D 05 01 F7");
    EXPECT_EQ(drevonRig.model->editBuffer(), before);
}

TEST(HxDeviceModelIncoming, NotesAndBankSelectsPerPedal)
{
    LogCapture log(LogCapture::HxlibOn);
    ModelRig rig(drevon);
    rig.load();
    // Note on and note off are dropped quietly: no answer, no panel call and no error in the log.
    rig.in("90 40 7F");
    rig.in("80 40 00");
    EXPECT_TRUE(rig.sent.isEmpty());
    EXPECT_TRUE(rig.panel.calls.isEmpty());
    EXPECT_TRUE(log.lines().filter(QStringLiteral("hxlib_errors")).isEmpty());

    for (int product : {drevon, kelvane, ostrel}) {
        ModelRig bank(product);
        bank.in("B0 00 02");
        // 255 stands for no bank selected so far. Kelvane does not take bank 2 and stays there,
        // the others store it.
        EXPECT_EQ(bank.model->bankNumber(), product == kelvane ? 255 : 2) << pedalName(product);
    }
}

TEST(HxDeviceModelIncoming, TheSameMessageTwiceIsHandledOnce)
{
    ModelRig rig(ostrel);
    rig.load();
    rig.in("B0 0F 20");
    rig.in("B0 0F 20");
    EXPECT_EQ(rig.panel.calls.filter(QStringLiteral("control pot_1")).size(), 1);
    // Once the model has spoken to the pedal, the pedal's repeat is news.
    rig.panel.turn(QStringLiteral("pot_1"), 1.0 / 127.0, 0, 127);
    // The turn set the knob to step 1, which the model sent to the pedal, so value 20 is a real
    // change again. The records were not emptied in between, hence the count of 2 includes the
    // first move.
    rig.in("B0 0F 20");
    EXPECT_EQ(rig.panel.calls.filter(QStringLiteral("control pot_1")).size(), 2);
}
