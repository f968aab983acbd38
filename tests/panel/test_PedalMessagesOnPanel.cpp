#include "panel/HxDevItem.h"
#include "panel/HxDispItem.h"
#include "panel/HxEncoderItem.h"
#include "panel/HxLedItem.h"
#include "panel/HxStripItem.h"
#include "panel/HxStripSwitchItem.h"
#include "tests/panel/PanelRig.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QSet>

#include <map>
#include <memory>

// What the pedal sends, through its device model, onto the real front panel:
// the frames, lamps and display text a user would see.

namespace {

// The characters the display's cells show, a lit point as a ".".
QString shownText(const HxDispItem& display)
{
    static const std::map<uint32_t, char> characters = [] {
        const HxDispEncoder encoder;
        std::map<uint32_t, char> reverse;
        for (const auto& entry : encoder.map()) {
            reverse.emplace(entry.second, char(entry.first));
        }
        return reverse;
    }();
    QString text;
    for (int i = 0; i < display.cellCount(); ++i) {
        const auto it = characters.find(uint32_t(display.cells().at(i)->index()));
        text += it == characters.end() ? QLatin1Char('?') : QLatin1Char(it->second);
        if (display.points().at(i)->isVisible()) {
            text += QLatin1Char('.');
        }
    }
    return text;
}

QByteArray cc(const char* hex)
{
    return hexBytes(hex);
}

QByteArray withProduct(const char* hex, int product)
{
    QByteArray bytes = hexBytes(hex);
    bytes[5] = char(product);
    return bytes;
}

// The pedal's time report (tap, time knob or MIDI clock), in milliseconds.
QByteArray timeReport(int product, float ms)
{
    return withProduct("F0 00 01 55 12 00 69", product) + floatSeptets(ms) + '\xF7';
}

QByteArray notice(int product, const char* opcodeAndData)
{
    return withProduct("F0 00 01 55 12 00", product) + hexBytes(opcodeAndData) + '\xF7';
}

// A global-settings dump whose time-mode setting asks for the tempo display.
QByteArray tempoGlobals(int product)
{
    const int timeModeAt = product == 1 ? 14 : 9;
    const int tempoMode = product == 1 ? 1 : 0;
    HxMidiData dump(withProduct("F0 00 01 55 12 00 6B 14 00", product) + QByteArray(20, '\0'));
    dump[9 + timeModeAt] = quint8(tempoMode);
    dump.appendNum(dump.checksum(9, 20));
    dump.appendNum(0xF7);
    return dump.bytes();
}

enum class Item
{
    knob,     // a: knob index
    encoder,  // the effect-type encoder
    overlay,  // the effect-type overlay strip
    lamp,     // a: lamp index, b: colour group
    display,  // the character display
    deepEdit, // a: effect type, b: parameter
    expanded, // frame 1 when the deep-edit panels are shown
    heel,     // the SET HEEL button
};

struct Look
{
    Item item;
    int a;
    int b;
    int frame;
    const char* text;
};

struct Case
{
    int product;
    QList<QByteArray> messages;
    QList<Look> looks;
};

int frameOf(const PanelRig& rig, const Look& look)
{
    switch (look.item) {
    case Item::knob:
        return rig.gui->knob(look.a)->index();
    case Item::encoder:
        return rig.gui->encoder()->index();
    case Item::overlay:
        return rig.gui->typeOverlay()->index();
    case Item::lamp:
        EXPECT_EQ(rig.gui->lamp(look.a)->colourGroup(), look.b) << "colour group";
        return rig.gui->lamp(look.a)->index();
    case Item::deepEdit:
        return rig.gui->deepEditControl({look.a, look.b})->index();
    case Item::expanded:
        EXPECT_EQ(rig.gui->window()->expandedStrip()->isVisible(), rig.gui->isExpanded());
        return rig.gui->isExpanded() ? 1 : 0;
    case Item::heel:
        return rig.gui->heelButton()->index();
    case Item::display:
        break;
    }
    return -1;
}

TEST(PedalMessagesOnPanel, ShowTheirFramesLampsAndText)
{
    const Case cases[] = {
        // Knobs on the frame nearest to their value through the taper: 64
        // of 127 stands at 60.8 of 121 frames.
        {1, {cc("B0 09 40")}, {{Item::knob, 2, 0, 61, nullptr}}},
        {1, {cc("B0 10 7F")}, {{Item::knob, 4, 0, 121, nullptr}}},
        {1, {cc("B0 03 00")}, {{Item::knob, 0, 0, 0, nullptr}}},
        {2, {cc("B0 12 7F")}, {{Item::knob, 2, 0, 121, nullptr}}},
        {3, {cc("B0 0E 40")}, {{Item::knob, 7, 0, 61, nullptr}}},
        // An assignable pot moves and names the parameter it carries.
        {2,
         {cc("B0 09 40")},
         {{Item::knob, 4, 0, 61, nullptr}, {Item::display, 0, 0, 0, " F MID"}}},
        {3,
         {cc("B0 10 7F")},
         {{Item::knob, 6, 0, 121, nullptr}, {Item::display, 0, 0, 0, "LENGTH"}}},
        // Effect type: the encoder shows the pedal's value, the overlay the type.
        {1,
         {cc("B0 13 03")},
         {{Item::encoder, 0, 0, 3, nullptr}, {Item::overlay, 0, 0, 1, nullptr}}},
        {3,
         {cc("B0 13 03")},
         {{Item::encoder, 0, 0, 3, nullptr}, {Item::overlay, 0, 0, 3, nullptr}}},
        // A parameter controller sets its deep-edit control and shows its value.
        {1,
         {cc("B0 15 03")},
         {{Item::deepEdit, 0, 2, 3, nullptr}, {Item::display, 0, 0, 0, "TRPLET"}}},
        {2,
         {cc("B0 31 04")},
         {{Item::deepEdit, 0, 1, 4, nullptr}, {Item::display, 0, 0, 0, " RAMP "}}},
        {3,
         {cc("B0 1F 14")},
         {{Item::deepEdit, 0, 0, 127, nullptr}, {Item::display, 0, 0, 0, "-   ]+"}}},
        // On and off notices: the preset's lamp goes dark or lights at half.
        {1, {notice(1, "61 01")}, {{Item::lamp, 1, 0, 0, nullptr}, {Item::lamp, 0, 0, 0, nullptr}}},
        {1, {notice(1, "61 01"), notice(1, "61 00")}, {{Item::lamp, 1, 0, 11, nullptr}}},
        {3, {notice(3, "61 01")}, {{Item::lamp, 2, 0, 0, nullptr}}},
        {3, {notice(3, "61 01"), notice(3, "61 00")}, {{Item::lamp, 2, 0, 11, nullptr}}},
        // Time reports as each pedal shows them, and as a tempo once the
        // pedal's settings ask for it.
        {1, {timeReport(1, 40)}, {{Item::display, 0, 0, 0, "  40mS"}}},
        {1, {timeReport(1, 1500)}, {{Item::display, 0, 0, 0, "1500mS"}}},
        {1, {tempoGlobals(1), timeReport(1, 2000)}, {{Item::display, 0, 0, 0, "30.0B.P.M."}}},
        {2, {timeReport(2, 250)}, {{Item::display, 0, 0, 0, " 4.00Hz"}}},
        {2, {tempoGlobals(2), timeReport(2, 500)}, {{Item::display, 0, 0, 0, "120B.P.M."}}},
        {3, {timeReport(3, 750)}, {{Item::display, 0, 0, 0, " 750mS"}}},
        {3, {timeReport(3, 25000)}, {{Item::display, 0, 0, 0, "+25.0 S"}}},
        // Display modes: name, time, and the deep-edit panels.
        {1, {timeReport(1, 40), notice(1, "7C 01")}, {{Item::display, 0, 0, 0, "DEFAUL"}}},
        {2, {notice(2, "7C 01"), notice(2, "7C 00")}, {{Item::display, 0, 0, 0, " 3.13Hz"}}},
        {3, {notice(3, "7C 02")}, {{Item::expanded, 0, 0, 1, nullptr}}},
        {3, {notice(3, "7C 01")}, {{Item::expanded, 0, 0, 0, nullptr}}},
    };
    for (const Case& c : cases) {
        QStringList hex;
        for (const QByteArray& m : c.messages) {
            hex << QString::fromLatin1(m.toHex(' ').toUpper());
        }
        SCOPED_TRACE(QStringLiteral("%1: %2").arg(c.product).arg(hex.join('|')).toStdString());
        PanelRig rig(c.product);
        for (const QByteArray& m : c.messages) {
            rig.model->midiIn(HxMidiData(m));
        }
        for (const Look& look : c.looks) {
            if (look.item == Item::display) {
                EXPECT_EQ(shownText(*rig.gui->display()).toStdString(), look.text);
            } else {
                EXPECT_EQ(frameOf(rig, look), look.frame) << int(look.item) << " " << look.a;
            }
        }
        // Nothing the pedal moved goes back to it as a change.
        for (const QString& out : rig.sent) {
            EXPECT_FALSE(out.startsWith(QLatin1Char('B'))) << out.toStdString();
        }
    }
}

// The time readout in every time mode of every pedal, over each mode's
// range and the values where its format changes: the whole text stands in
// the six cells, none cut off.
TEST(PedalMessagesOnPanel, TimeReadoutsFitTheSixCells)
{
    struct Time
    {
        int product;
        bool tempo; // the pedal's settings ask for the tempo display
        int type;
        float ms;
        const char* text;
    };
    const Time times[] = {
        // Drevon: milliseconds up to four digits, then seconds.
        {1, false, 0, 1, "   1mS"},
        {1, false, 0, 999.4f, " 999mS"},
        {1, false, 0, 9999.4f, "9999mS"},
        {1, false, 0, 9999.6f, "10.00 S"},
        {1, false, 6, 12979, "12.98 S"},
        {1, false, 6, 30000, "30.00 S"},
        {1, true, 0, 1, "60KB.P.M."},
        {1, true, 0, 500, "120B.P.M."},
        {1, true, 0, 2500, "24.0B.P.M."},
        {1, true, 6, 30000, " 2.0B.P.M."},
        // Kelvane: the rate, or the tempo.
        {2, false, 0, 100, "10.00Hz"},
        {2, false, 0, 250, " 4.00Hz"},
        {2, false, 0, 1000, " 1.00Hz"},
        {2, false, 0, 10000, " 0.10Hz"},
        {2, true, 0, 100, "600B.P.M."},
        {2, true, 0, 10000, " 6.0B.P.M."},
        // Ostrel: milliseconds, seconds, a plus for long tails.
        {3, false, 0, 1, "   1mS"},
        {3, false, 0, 999.6f, "1000mS"},
        {3, false, 0, 1000, " 1.00 S"},
        {3, false, 0, 9999, "10.00 S"},
        {3, false, 0, 19999, " 20.0 S"},
        {3, false, 0, 20000, "+20.0 S"},
        {3, false, 1, 25000, " 25.0 S"},
        {3, false, 1, 50000, "+50.0 S"},
    };
    for (const Time& t : times) {
        SCOPED_TRACE(QStringLiteral("%1 %2 type %3 %4 ms")
                         .arg(QLatin1String(pedalName(t.product)))
                         .arg(t.tempo ? "tempo" : "time")
                         .arg(t.type)
                         .arg(double(t.ms))
                         .toStdString());
        PanelRig rig(t.product);
        const HxMidiData factory = rig.model->presetDescription().defaultPreset();
        ASSERT_TRUE(rig.model->loadPreset(patchedPreset(factory, 9, QByteArray(1, char(t.type)))));
        if (t.tempo) {
            rig.model->midiIn(HxMidiData(tempoGlobals(t.product)));
        }
        rig.model->midiIn(HxMidiData(timeReport(t.product, t.ms)));
        EXPECT_EQ(shownText(*rig.gui->display()).toStdString(), t.text);
    }
}

// Every strip, lamp and cell of the window, by position: what a user sees.
QList<int> panelState(const PanelRig& rig)
{
    QList<int> state;
    for (QGraphicsItem* item : rig.gui->window()->children()) {
        if (auto* strip = qobject_cast<HxStripItem*>(item->toGraphicsObject())) {
            state << strip->index() << (strip->isVisible() ? 1 : 0);
        }
    }
    for (const HxStripItem* cell : rig.gui->display()->cells()) {
        state << cell->index();
    }
    return state;
}

// A program change selects a preset row in the editor, which loads it; on
// its own it moves nothing on the panel.
TEST(PedalMessagesOnPanel, ProgramChangeNamesThePresetAndLeavesThePanel)
{
    struct Row
    {
        int product;
        const char* bank;
        const char* program;
        QList<int> selected; // row, column, preset; empty: refused
    };
    const Row rows[] = {
        {1, "B0 00 01", "C0 47", {99, 1, 199}},
        {2, "B0 00 01", "C0 05", {66, 1, 133}},
        {3, "B0 00 02", "C0 2B", {99, 2, 299}},
        {3, "B0 00 02", "C0 2C", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 %3").arg(r.product).arg(r.bank, r.program).toStdString());
        PanelRig rig(r.product);
        QList<int> selected;
        QObject::connect(rig.model.get(), &HxDeviceBase::programChange, &rig.owner,
                         [&selected](int row, int column, int n) {
                             selected = {row, column, n};
                         });
        const QList<int> before = panelState(rig);
        rig.in(r.bank);
        rig.in(r.program);
        EXPECT_EQ(selected, r.selected);
        EXPECT_EQ(panelState(rig), before);
        EXPECT_TRUE(rig.sent.isEmpty()) << rig.sent.join('|').toStdString();
    }
}

// As when the program ends with pedals open: the scene, with every item of
// the panel, goes first, and the pedal's messages still reach the model.
TEST(PedalMessagesOnPanel, AfterTheSceneIsGoneTheyReachNothingOfThePanel)
{
    for (int product : {1, 2, 3}) {
        SCOPED_TRACE(product);
        auto scene = std::make_unique<QGraphicsScene>();
        PanelRig rig(product, scene.get());
        ASSERT_NE(rig.gui->knob(2), nullptr);
        scene.reset();
        EXPECT_EQ(rig.gui->window(), nullptr);
        EXPECT_EQ(rig.gui->knob(2), nullptr);
        EXPECT_EQ(rig.gui->lamp(1), nullptr);
        EXPECT_EQ(rig.gui->display(), nullptr);
        EXPECT_EQ(rig.gui->encoder(), nullptr);
        EXPECT_EQ(rig.gui->deepEditControl({0, 0}), nullptr);
        // Knobs, the effect type, a parameter, lamps, the display and a
        // whole preset: each would write through an item of the panel.
        for (const QByteArray& m :
             {cc("B0 09 40"), cc("B0 10 7F"), cc("B0 13 03"), cc("B0 15 03"),
              notice(product, "61 01"), notice(product, "61 00"), timeReport(product, 40),
              notice(product, "7C 02"), notice(product, "7C 01")}) {
            rig.model->midiIn(HxMidiData(m));
        }
        EXPECT_TRUE(rig.model->loadPreset(rig.model->presetDescription().defaultPreset()));
        rig.gui->setDisp("FIND");
        rig.gui->toggelExpandedGUI();
        EXPECT_TRUE(rig.values.isEmpty());
    }
}

// Mouse events straight to an item, in its own coordinates.
void mouse(QGraphicsScene& scene, QGraphicsItem* item, QEvent::Type type, const QPointF& at,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QGraphicsSceneMouseEvent event(type);
    event.setButton(Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    event.setPos(at);
    event.setScenePos(item->mapToScene(at));
    event.setModifiers(modifiers);
    scene.sendEvent(item, &event);
}

// A press and a release that move nothing.
void click(QGraphicsScene& scene, QGraphicsItem* item)
{
    const QPointF at = item->boundingRect().center();
    mouse(scene, item, QEvent::GraphicsSceneMousePress, at);
    mouse(scene, item, QEvent::GraphicsSceneMouseRelease, at);
}

// Drags a plain strip up by one and a half of its value steps, which is one.
void dragOneStepUp(QGraphicsScene& scene, HxStripItem* strip)
{
    const int frames = strip->frameCount();
    const double gain = frames == 2 ? 25 : frames == 3 ? 2 : 1;
    const double dy = 1.5 * 300.0 / strip->stepCount() / gain;
    const QPointF at = strip->boundingRect().center();
    mouse(scene, strip, QEvent::GraphicsSceneMousePress, at);
    // The first move anchors the drag.
    mouse(scene, strip, QEvent::GraphicsSceneMouseMove, at);
    mouse(scene, strip, QEvent::GraphicsSceneMouseMove, at - QPointF(0, dy));
    mouse(scene, strip, QEvent::GraphicsSceneMouseRelease, at - QPointF(0, dy));
}

// Whether frame f of the strip stands nearest to value v of its values.
bool isNearestFrame(const HxStripItem& strip, int v, int f)
{
    auto distance = [&](int frame) {
        const double t = double(frame) / (strip.frameCount() - 1);
        const double at = strip.tapers() ? (3 - 2 * t) * t * t : t;
        return std::abs(at * (strip.stepCount() - 1) - v);
    };
    return (f == 0 || distance(f) <= distance(f - 1) + 1e-9) &&
           (f == strip.frameCount() - 1 || distance(f) <= distance(f + 1) + 1e-9);
}

bool isCommonSlot(const PanelRig& rig, int type, int param)
{
    return rig.gui->commonSlotOf(type, param) >= 0;
}

QString ccText(int cc, int value)
{
    return QStringLiteral("B0 %1 %2")
        .arg(cc, 2, 16, QLatin1Char('0'))
        .arg(value, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Every value of every deep-edit parameter of every type: the pedal's value
// is held and shown on the nearest frame with its own text, and nothing goes
// back; a click then sends nothing; a drag of one step sends exactly the next
// value and shows its text.
TEST(PedalMessagesOnPanel, EveryParameterValueRoundTripsThroughItsControl)
{
    for (int product : {1, 2, 3}) {
        PanelRig rig(product);
        rig.gui->toggelExpandedGUI();
        const HxMidiData factory = rig.model->presetDescription().defaultPreset();
        for (int type = 0; type < 12; ++type) {
            ASSERT_TRUE(
                rig.model->loadPreset(patchedPreset(factory, 9, QByteArray(1, char(type)))));
            const HxIEffectDataBuffer* effects = rig.model->effectData();
            QSet<unsigned> controllers;
            for (int p = 0; p <= effects->lastParamIndex(type); ++p) {
                const ParamDesc* desc = effects->paramDesc(type, p);
                HxStripItem* control = rig.gui->deepEditControl({type, p});
                HxDispItem* display = rig.gui->deepEditDisplay({type, p});
                const bool onPot = effects->altParamInfo(0).paramIndex == p ||
                                   effects->altParamInfo(1).paramIndex == p;
                // The first parameter of a shared controller takes it; one on a
                // pot arrives as the pot's controller.
                if (!desc || controllers.contains(desc->controller)) {
                    continue;
                }
                controllers << desc->controller;
                if (!control || onPot) {
                    continue;
                }
                ASSERT_TRUE(display);
                // Ignored by every model; the next controller is never a repeat.
                rig.in("D0 00");
                rig.gui->showEffectPanel(isCommonSlot(rig, type, p) ? 12 : type);
                const bool isSwitch = control->type() == HxStripSwitchItem::Type;
                const int max = int(desc->max);
                for (int v = 0; v <= max; ++v) {
                    SCOPED_TRACE(QStringLiteral("%1 type %2 param %3 value %4 of %5 on %6 frames")
                                     .arg(QLatin1String(pedalName(product)))
                                     .arg(type)
                                     .arg(p)
                                     .arg(v)
                                     .arg(max)
                                     .arg(control->frameCount())
                                     .toStdString());
                    rig.clear();
                    rig.in(ccText(int(desc->controller), v).toLatin1().constData());
                    ASSERT_EQ(control->step(), v);
                    ASSERT_EQ(control->stepCount(), max + 1);
                    ASSERT_TRUE(isNearestFrame(*control, v, control->index()))
                        << "frame " << control->index();
                    const HxGlyphCodes shown = display->shownCodes();
                    display->setText(
                        rig.gui->slotLabel(type, p, desc->valueText(v).toLatin1().constData()));
                    ASSERT_EQ(display->shownCodes(), shown) << desc->valueText(v).toStdString();
                    ASSERT_TRUE(rig.sent.isEmpty()) << rig.sent.join('|').toStdString();
                    if (isSwitch) {
                        // A switch's click is its change.
                        click(*rig.scene, control);
                        ASSERT_EQ(rig.sent, QStringList{ccText(int(desc->controller), 1 - v)});
                        continue;
                    }
                    // The model's own push echoes; the click must add nothing.
                    rig.values.clear();
                    click(*rig.scene, control);
                    ASSERT_TRUE(rig.values.isEmpty());
                    ASSERT_TRUE(rig.sent.isEmpty()) << rig.sent.join('|').toStdString();
                    if (v == max) {
                        continue;
                    }
                    dragOneStepUp(*rig.scene, control);
                    ASSERT_EQ(rig.sent, QStringList{ccText(int(desc->controller), v + 1)});
                    const HxGlyphCodes next = display->shownCodes();
                    display->setText(
                        rig.gui->slotLabel(type, p, desc->valueText(v + 1).toLatin1().constData()));
                    ASSERT_EQ(display->shownCodes(), next);
                }
            }
        }
    }
}

// SET HEEL and SET TOE preview each knob's own heel or toe value on that
// knob, on every pedal, whichever knobs its panel has.
TEST(PedalMessagesOnPanel, HeelAndToePreviewLandOnTheirOwnKnobs)
{
    auto heelOf = [](int knob) { return 10 + 7 * knob; };
    auto toeOf = [](int knob) { return 120 - 9 * knob; };
    for (int product : {1, 2, 3}) {
        PanelRig rig(product);
        QByteArray assignments;
        for (int k = 0; k < 8; ++k) {
            assignments += char(heelOf(k));
            assignments += char(toeOf(k));
        }
        ASSERT_TRUE(rig.model->loadPreset(
            patchedPreset(rig.model->presetDescription().defaultPreset(), 46, assignments)));
        for (bool heel : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 %2")
                             .arg(QLatin1String(pedalName(product)))
                             .arg(heel ? "heel" : "toe")
                             .toStdString());
            (heel ? rig.gui->heelButton() : rig.gui->toeButton())->setIndex(1, true);
            int knobs = 0;
            for (int k = 0; k < 8; ++k) {
                if (HxStripItem* knob = rig.gui->knob(k)) {
                    EXPECT_EQ(knob->step(), heel ? heelOf(k) : toeOf(k)) << "knob " << k;
                    ++knobs;
                }
            }
            EXPECT_EQ(knobs, product == 2 ? 5 : 7);
        }
    }
}

// Preset loads, effect-type changes from the encoder and the pedal's
// expression-pedal parameters push only to controls that exist, so the log
// holds no miss for the parameters without one.
TEST(PedalMessagesOnPanel, PushesReachOnlyParametersWithAControl)
{
    for (int product : {1, 2, 3}) {
        SCOPED_TRACE(pedalName(product));
        PanelRig rig(product);
        const HxMidiData factory = rig.model->presetDescription().defaultPreset();
        LogCapture log;
        for (int type = 0; type < 12; ++type) {
            ASSERT_TRUE(
                rig.model->loadPreset(patchedPreset(factory, 9, QByteArray(1, char(type)))));
            // The expression pedal's on/off and setting.
            rig.in("B0 3C 01");
            rig.in("B0 3C 00");
            rig.gui->encoder()->setIndex((rig.gui->encoder()->index() + 1) % 12, true);
            rig.model->on_encoderDispatchHoldoff();
        }
        for (const QString& line : log.texts()) {
            EXPECT_FALSE(line.contains(QLatin1String("Can't locate control")) ||
                         line.contains(QLatin1String("Invalid Control")) ||
                         line.contains(QLatin1String("SetPanel display")))
                << line.toStdString();
        }
        EXPECT_EQ(rig.sent.filter(QStringLiteral("B0 13")).size(), 12) << "a type change each";
    }
}

// A loaded preset shows every parameter's own text, not a neighbour's: each
// parameter is set to its second value (the one the old mapping lost
// first), the edit buffer kept, the factory preset loaded over it and the
// kept one loaded again.
TEST(PedalMessagesOnPanel, PresetLoadsShowEachParametersOwnText)
{
    for (int product : {1, 2, 3}) {
        PanelRig rig(product);
        const HxMidiData factory = rig.model->presetDescription().defaultPreset();
        for (int type = 0; type < 12; ++type) {
            const HxMidiData typed = patchedPreset(factory, 9, QByteArray(1, char(type)));
            ASSERT_TRUE(rig.model->loadPreset(typed));
            const HxIEffectDataBuffer* effects = rig.model->effectData();
            for (int p = 0; p <= effects->lastParamIndex(type); ++p) {
                const ParamDesc* desc = effects->paramDesc(type, p);
                if (desc && desc->max >= 1) {
                    rig.in("D0 00");
                    rig.in(ccText(int(desc->controller), 1).toLatin1().constData());
                }
            }
            const HxMidiData kept = rig.model->editBuffer();
            ASSERT_TRUE(rig.model->loadPreset(typed));
            ASSERT_TRUE(rig.model->loadPreset(kept));
            for (int p = 0; p <= effects->lastParamIndex(type); ++p) {
                const ParamDesc* desc = effects->paramDesc(type, p);
                HxDispItem* display = rig.gui->deepEditDisplay({type, p});
                if (!desc || !rig.gui->deepEditControl({type, p}) || !display) {
                    continue;
                }
                // A value beyond the parameter's (a preset of another type
                // left it) shows as the last one, as on its control.
                const int stored = rig.model->presetBuffer()->effectParam(p);
                const QString text = desc->valueText(std::min(stored, int(desc->max)));
                SCOPED_TRACE(QStringLiteral("%1 type %2 param %3 %4")
                                 .arg(QLatin1String(pedalName(product)))
                                 .arg(type)
                                 .arg(p)
                                 .arg(text)
                                 .toStdString());
                const HxGlyphCodes shown = display->shownCodes();
                display->setText(rig.gui->slotLabel(type, p, text.toLatin1().constData()));
                EXPECT_EQ(display->shownCodes(), shown);
            }
        }
    }
}

// Every value of every front-panel knob: the 122-frame strip holds the
// pedal's value, shows it on the nearest frame and sends nothing back; a
// click sends nothing; a drag of one step sends the next value; the wheel
// with Shift walks through every value in turn.
TEST(PedalMessagesOnPanel, EveryKnobValueRoundTripsThroughItsKnob)
{
    for (int product : {1, 2, 3}) {
        PanelRig rig(product);
        const HxPedalModelTable& table = rig.model->modelTable();
        for (int k = 0; k < HxPedalModelTable::knobCount; ++k) {
            HxStripItem* knob = rig.gui->knob(k);
            if (!knob) {
                continue;
            }
            const int cc = table.knobControllers[size_t(k)];
            ASSERT_EQ(knob->stepCount(), 128);
            for (int v = 0; v <= 127; ++v) {
                SCOPED_TRACE(QStringLiteral("%1 knob %2 value %3")
                                 .arg(QLatin1String(pedalName(product)))
                                 .arg(k)
                                 .arg(v)
                                 .toStdString());
                rig.clear();
                rig.in(ccText(cc, v).toLatin1().constData());
                ASSERT_EQ(knob->step(), v);
                ASSERT_TRUE(isNearestFrame(*knob, v, knob->index())) << "frame " << knob->index();
                ASSERT_TRUE(rig.sent.isEmpty()) << rig.sent.join('|').toStdString();
                click(*rig.scene, knob);
                ASSERT_TRUE(rig.values.isEmpty());
                ASSERT_TRUE(rig.sent.isEmpty()) << rig.sent.join('|').toStdString();
                if (v < 127) {
                    dragOneStepUp(*rig.scene, knob);
                    ASSERT_EQ(rig.sent, QStringList{ccText(cc, v + 1)});
                }
            }
            rig.in(ccText(cc, 0).toLatin1().constData());
            rig.clear();
            QStringList expected;
            for (int v = 1; v <= 127; ++v) {
                expected << ccText(cc, v);
            }
            for (int notch = 0; notch < 400 && knob->step() < 127; ++notch) {
                QGraphicsSceneWheelEvent wheel(QEvent::GraphicsSceneWheel);
                wheel.setDelta(120);
                wheel.setModifiers(Qt::ShiftModifier);
                wheel.setPos(knob->boundingRect().center());
                rig.scene->sendEvent(knob, &wheel);
            }
            EXPECT_EQ(rig.sent, expected) << pedalName(product) << " knob " << k;
        }
    }
}

} // namespace
