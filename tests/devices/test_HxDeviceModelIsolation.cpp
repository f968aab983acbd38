/*
 * Drives several rigs side by side to show that repeat filtering, display timers and the last pot
 * turned belong to one model, then takes the event ring, event kinds, timer table and message
 * parser to their bounds. A rig feeds pedal bytes through in(), front-panel changes through panel
 * and display time through ticks(); results are read from the panel, sent, events and the captured
 * log. Panel changes become events in the model's ring, which is drained only once a preset is
 * loaded, so a rig needs load() before a change can reach sent.
 */
#include <gtest/gtest.h>

#include "devices/HxDisplayTimers.h"
#include "devices/HxEventRing.h"
#include "tests/devices/ModelTestSupport.h"
#include "tests/support/LogCapture.h"

#include <random>

// What one model keeps to itself, and the bounds of its event ring.

TEST(HxDeviceModelIsolation, TwoPedalsOfOneKindDoNotSwallowEachOthersMessages)
{
    ModelRig a(ostrel);
    ModelRig b(ostrel, allFeatures, 1);
    a.load();
    b.load();
    a.in("B0 0F 20");
    b.in("B1 0F 20");
    // b listens on channel 1, so the B1 message reaches it and this B0 one does not. For a, the B0
    // message that follows repeats its own last one. Each panel therefore reports pot_1=32 (hex
    // 20) once.
    b.in("B0 0F 20");
    a.in("B0 0F 20");
    EXPECT_EQ(a.panel.calls.filter(QStringLiteral("control pot_1=32")).size(), 1);
    EXPECT_EQ(b.panel.calls.filter(QStringLiteral("control pot_1=32")).size(), 1);
    // The same message to two models of one channel reaches both.
    ModelRig c(ostrel);
    c.load();
    // A repeat memory shared between models would drop c's copy, since the identical bytes have
    // just gone to a.
    a.in("B0 0F 21");
    c.in("B0 0F 21");
    EXPECT_TRUE(a.panel.called(QStringLiteral("control pot_1=33")));
    EXPECT_TRUE(c.panel.called(QStringLiteral("control pot_1=33")));
}

TEST(HxDeviceModelIsolation, DisplayTimersAndTheLastPotArePerModel)
{
    ModelRig a(ostrel);
    ModelRig b(ostrel);
    a.load();
    b.load();
    // pot_6 carries the parameter in potParam(1), so this descriptor supplies the texts expected
    // on b's display.
    const int param = b.model->presetBuffer()->potParam(1);
    const ParamDesc* desc = b.model->effectData()->paramDesc(0, param);
    ASSERT_TRUE(desc);

    // Ticks of one model neither advance nor stop the other's timers.
    b.panel.turn(QStringLiteral("pot_6"), 10.0 / 127.0, 0, 127);
    // A name stays up for 50 ticks, so 60 ticks of a would bring up b's value if they counted for
    // b. The 30 of its own that follow are still too few.
    a.ticks(60);
    EXPECT_EQ(b.panel.display.last(), desc->displayName());
    b.ticks(30);
    EXPECT_EQ(b.panel.display.last(), desc->displayName());

    // The other pedal's pot does not make this one's name show again.
    a.panel.turn(QStringLiteral("pot_4"), 20.0 / 127.0, 0, 127);
    b.panel.turn(QStringLiteral("pot_6"), 30.0 / 127.0, 0, 127);
    // Twenty ticks are too few for a newly shown name to give way, so seeing the value proves that
    // b took its second turn as the same pot.
    b.ticks(20);
    // Integer scaling of the 0 to 127 position to the parameter's range: with a max of 99,
    // position 30 gives (100 * 30) >> 7 = 23.
    const int scaled = static_cast<int>(((desc->max + 1) * 30) >> 7);
    EXPECT_EQ(b.panel.display.last(), desc->valueText(scaled));
    EXPECT_TRUE(a.model->displayTimers().isRunning(HxDisplayTimers::PotParamDisp));
}

TEST(HxDeviceModelIsolation, FullRingRefusesNewEventsAndKeepsTheOld)
{
    HxEventRing ring;
    for (int i = 0; i < HxEventRing::capacity; ++i) {
        ASSERT_TRUE(ring.push(static_cast<quint32>(i)));
    }
    // Capture starts after the filling pushes, so the logged line can only come from the refused
    // one.
    LogCapture log(LogCapture::HxlibOn);
    EXPECT_FALSE(ring.push(0x12345678));
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("Event ring full")));
    for (int i = 0; i < HxEventRing::capacity; ++i) {
        ASSERT_EQ(ring.take(), static_cast<quint32>(i));
    }
    EXPECT_TRUE(ring.isEmpty());

    // Before the first preset nothing drains the ring; the first changes stay.
    ModelRig rig(ostrel);
    // Positions 0 to 69 make 70 different events for 64 places: 0 to 63 stay and the rest are
    // refused, which is why the last message sent below ends in 3F (63).
    for (int v = 0; v < 70; ++v) {
        rig.panel.turn(QStringLiteral("pot_1"), v / 127.0, 0, 127);
    }
    EXPECT_EQ(rig.model->eventRing().count(), HxEventRing::capacity);
    // Taking from a copy leaves the model's own ring full for the drain after load(). The first
    // event has kind 1 in its top byte and value 0.
    HxEventRing queued = rig.model->eventRing();
    EXPECT_EQ(queued.take(), 0x01000000u);
    rig.load();
    rig.model->processEvents();
    EXPECT_EQ(rig.sent.size(), HxEventRing::capacity);
    EXPECT_EQ(rig.sent.last(), QStringLiteral("B0 0F 3F"));
}

TEST(HxDeviceModelIsolation, EventKindsAndTheirBounds)
{
    struct Case
    {
        int kind;
        const char* line; // expected log text, null for none
        const char* category;
    };
    const Case cases[] = {
        {8, "No knob 8", "hxlib_errors"},
        {15, "No knob 15", "hxlib_errors"},
        // Every switch kind, 16 to 31, is drained without effect.
        {16, nullptr, nullptr},
        {20, nullptr, nullptr},
        {31, nullptr, nullptr},
        {56, "UNKNOWN 38000000", "hxlib_dbg"},
        {57, "UNKNOWN 39000000", "hxlib_dbg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ModelRig rig(ostrel);
        rig.load();
        LogCapture log(LogCapture::HxlibOn);
        ASSERT_TRUE(rig.model->pushEvent(HxEventRing::make(c.kind, 1, false)));
        // Kinds without an effect still count as processed, so one of them cannot hold up the
        // events behind it.
        EXPECT_TRUE(rig.model->processEvents());
        EXPECT_TRUE(rig.sent.isEmpty());
        EXPECT_TRUE(rig.events.isEmpty());
        if (c.line) {
            EXPECT_TRUE(log.has(c.category, QString::fromLatin1(c.line)))
                << log.lines().join('\n').toStdString();
        } else {
            EXPECT_TRUE(log.lines().filter(QStringLiteral("UNKNOWN")).isEmpty());
            EXPECT_TRUE(log.lines().filter(QStringLiteral("hxlib_errors")).isEmpty());
        }
    }
}

TEST(HxDeviceModelIsolation, DisplayTimerTable)
{
    HxDisplayTimers timers;
    EXPECT_FALSE(timers.anyRunning());
    EXPECT_FALSE(timers.start(12));
    EXPECT_EQ(HxDisplayTimers::name(12), QStringLiteral("huh?"));
    EXPECT_EQ(HxDisplayTimers::name(7), QStringLiteral("TPotParamDisp"));
    ASSERT_TRUE(timers.start(HxDisplayTimers::PotParamDisp));
    // The timer runs for 50 ticks: 49 return nothing and the 50th returns its event.
    for (int i = 0; i < 49; ++i) {
        EXPECT_TRUE(timers.tick().isEmpty());
    }
    EXPECT_EQ(timers.tick(), QVector<quint32>{0x3C000000});
    // An expired timer fires on every tick until it is stopped.
    EXPECT_EQ(timers.tick(), QVector<quint32>{0x3C000000});
    timers.stop(HxDisplayTimers::PotParamDisp);
    EXPECT_FALSE(timers.anyRunning());
    EXPECT_TRUE(timers.tick().isEmpty());
}

TEST(HxDeviceModelIsolation, ArbitraryPedalMessagesStayInsideTheTables)
{
    // Messages as a confused or hostile peer might send them: the model may log
    // and refuse, but it must not read or write past any table (run under ASan).
    const QList<QByteArray> heads = {hexBytes("F0 00 01 55 12 03"),
                                     hexBytes("F0 00 01 55 14 02 01"), QByteArray(1, '\xB0'),
                                     QByteArray(1, '\xC0'), QByteArray(1, '\x90')};
    const QByteArray opcodes = hexBytes("36 61 69 6B 6C 6D 7C");
    for (int product : {drevon, kelvane, ostrel}) {
        SCOPED_TRACE(pedalName(product));
        LogCapture quiet(LogCapture::HxlibOn);
        ModelRig rig(product);
        rig.load();
        // A fixed seed for each product lets a failing sequence be repeated.
        std::mt19937 random(1234u + static_cast<unsigned>(product));
        for (int i = 0; i < 3000; ++i) {
            QByteArray md = heads.at(static_cast<int>(random() % heads.size()));
            if (md.startsWith(hexBytes("F0 00 01 55 12"))) {
                // Byte 5 holds the product number, so the random opcode and data are addressed to
                // this rig's pedal.
                md[5] = static_cast<char>(product);
                md += opcodes.at(static_cast<int>(random() % opcodes.size()));
            }
            // Between 0 and 13 extra bytes give messages cut short as well as overlong ones, with
            // values above 7F that MIDI data bytes do not allow.
            const int extra = static_cast<int>(random() % 14);
            for (int b = 0; b < extra; ++b) {
                md += static_cast<char>(random() % 256);
            }
            if (md.startsWith('\xF0')) {
                md += '\xF7';
            }
            rig.model->midiIn(HxMidiData(md));
            if (i % 7 == 0) {
                rig.ticks(3);
            }
        }
        for (int i = 0; i < 500; ++i) {
            HxCtrlValue v;
            const char* prefixes[] = {"pot", "sw", "enc", "alt", "cmn", "led", "RELAY"};
            // Indexes run from -4 to 35 and the upper bound from 0 to 299, so negative, too large
            // and zero-range controls can all turn up.
            v.setFromName(QStringLiteral("%1_%2_%3")
                              .arg(QString::fromLatin1(prefixes[random() % 7]))
                              .arg(static_cast<int>(random() % 40) - 4)
                              .arg(static_cast<int>(random() % 14)),
                          (random() % 1000) / 1000.0, 0, static_cast<quint32>(random() % 300));
            rig.panel.change(v);
        }
        EXPECT_TRUE(rig.model->eventRing().isEmpty());
    }
}
