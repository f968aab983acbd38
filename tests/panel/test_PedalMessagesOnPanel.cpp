#include "panel/HxDevItem.h"
#include "panel/HxDispItem.h"
#include "panel/HxEncoderItem.h"
#include "panel/HxLedItem.h"
#include "panel/HxStripItem.h"
#include "tests/panel/PanelRig.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>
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
        // Knobs through their taper: 64 is step 63 of 127 on 122 frames.
        {1, {cc("B0 09 40")}, {{Item::knob, 2, 0, 60, nullptr}}},
        {1, {cc("B0 10 7F")}, {{Item::knob, 4, 0, 120, nullptr}}},
        {1, {cc("B0 03 00")}, {{Item::knob, 0, 0, 0, nullptr}}},
        {2, {cc("B0 12 7F")}, {{Item::knob, 2, 0, 120, nullptr}}},
        {3, {cc("B0 0E 40")}, {{Item::knob, 7, 0, 60, nullptr}}},
        // An assignable pot moves and names the parameter it carries.
        {2,
         {cc("B0 09 40")},
         {{Item::knob, 4, 0, 60, nullptr}, {Item::display, 0, 0, 0, " F MID"}}},
        {3,
         {cc("B0 10 7F")},
         {{Item::knob, 6, 0, 120, nullptr}, {Item::display, 0, 0, 0, "LENGTH"}}},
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

// The pedal's value v of a parameter with m + 1 values lands on frame
// trunc((N - 1) v / m) of its N-frame control: on a stepped control
// (N = m + 1) exactly frame v. Every value of every parameter of every type.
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

TEST(PedalMessagesOnPanel, EveryParameterValueLandsOnItsFrame)
{
    for (int product : {1, 2, 3}) {
        PanelRig rig(product);
        const HxMidiData factory = rig.model->presetDescription().defaultPreset();
        for (int type = 0; type < 12; ++type) {
            ASSERT_TRUE(
                rig.model->loadPreset(patchedPreset(factory, 9, QByteArray(1, char(type)))));
            const HxIEffectDataBuffer* effects = rig.model->effectData();
            QSet<unsigned> controllers;
            for (int p = 0; p <= effects->lastParamIndex(type); ++p) {
                const ParamDesc* desc = effects->paramDesc(type, p);
                HxStripItem* control = rig.gui->deepEditControl({type, p});
                const bool onPot = effects->altParamInfo(0).paramIndex == p ||
                                   effects->altParamInfo(1).paramIndex == p;
                // The first parameter of a shared controller takes it.
                if (!desc || controllers.contains(desc->controller)) {
                    continue;
                }
                controllers << desc->controller;
                if (!control || onPot) {
                    continue;
                }
                const int frames = control->frameCount();
                for (int v = 0; v <= int(desc->max); ++v) {
                    rig.in(QStringLiteral("B0 %1 %2")
                               .arg(desc->controller, 2, 16, QLatin1Char('0'))
                               .arg(v, 2, 16, QLatin1Char('0'))
                               .toLatin1()
                               .constData());
                    ASSERT_EQ(control->index(), (frames - 1) * v / int(desc->max))
                        << pedalName(product) << " type " << type << " param " << p << " value "
                        << v << " of " << desc->max << " on " << frames << " frames";
                }
            }
        }
    }
}

} // namespace
