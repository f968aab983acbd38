/*
 * Runs the front panel logic of the three products on panels built by PanelRig, with no device
 * attached. A control that moves is turned into a named value, collected in rig.values, and
 * usually into message bytes, collected in rig.sent; bytes passed to rig.in go the other way and
 * must not come back out. The tests also cover state that changes this path, such as heel
 * assignment, an armed assign button, the current effect type and the reading shade. Both lists
 * keep growing, so a test that has prepared the panel clears them before the step it checks.
 */
#include "panel/HxDevItem.h"
#include "panel/HxDispItem.h"
#include "panel/HxEncoderItem.h"
#include "panel/HxFrontPanelBuilder.h"
#include "panel/HxLedItem.h"
#include "panel/HxPanelDescriptors.h"
#include "panel/HxParamMarker.h"
#include "panel/HxStripItem.h"
#include "panel/HxStripSwitchItem.h"
#include "tests/panel/PanelRig.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QImage>
#include <QPainter>

#include <functional>

namespace {

// What one product's panel has to offer. Lamps and assign buttons are counts from 0 upwards, while
// the knobs are listed one by one because their numbers have gaps.
struct Binding
{
    int product;
    int lamps;
    int assignButtons;
    std::vector<int> knobs;
};

TEST(HxMultiDev, FactoriesBindEveryProductsControls)
{
    const Binding cases[] = {
        {1, 2, 0, {0, 1, 2, 3, 4, 6, 7}},
        {2, 2, 2, {0, 1, 2, 4, 6}},
        {3, 3, 2, {0, 1, 2, 4, 6}},
    };
    for (const Binding& c : cases) {
        PanelRig rig(c.product);
        SCOPED_TRACE(c.product);
        ASSERT_NE(rig.gui, nullptr);
        EXPECT_EQ(rig.gui->fidPid(), makeFidPid(0x12, c.product));
        for (int k : c.knobs) {
            ASSERT_NE(rig.gui->knob(k), nullptr) << k;
            // Data slot 2 of an item holds its control name, by which the panel finds it.
            EXPECT_EQ(rig.gui->knob(k)->data(2).toString(), QStringLiteral("pot_%1").arg(k));
        }
        // Goes over all three possible lamps, so a product with two must answer null for the third
        // instead of failing.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rig.gui->lamp(i) != nullptr, i < c.lamps) << i;
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(rig.gui->assignButton(i) != nullptr, i < c.assignButtons) << i;
        }
        ASSERT_NE(rig.gui->display(), nullptr);
        EXPECT_EQ(rig.gui->display()->data(2).toString(), QStringLiteral("disp_0"))
            << "the front display, not a deep-edit one";
        EXPECT_NE(rig.gui->encoder(), nullptr);
        EXPECT_NE(rig.gui->typeOverlay(), nullptr);
        EXPECT_NE(rig.gui->heelButton(), nullptr);
        EXPECT_NE(rig.gui->toeButton(), nullptr);
    }
}

// One control move with the value and the messages it must give. A potIndex of -1 means that the
// knob is not one of the assignable pots.
struct Change
{
    int product;
    int knob;  // -1: the encoder
    int frame; // knob frame or encoder step
    const char* name;
    int raw;
    int potIndex;
    QStringList sent;
};

// A control whose index lies beyond its table is left unbound, with a warning.
TEST(HxMultiDev, ControlsBeyondTheirTablesAreNotBound)
{
    // The panel is put together by hand here, because the extra controls must be in the window
    // before setup() looks for them.
    QGraphicsScene scene;
    HxDevGUIInfo d;
    ASSERT_TRUE(panelDescriptor(0x120001, QStringLiteral("SN1"), QStringLiteral("Drevon"), &d));
    HxDevItem* window = createDevicePanel(&scene, d);
    // The limit itself is already out of range: with 8 pots the last is pot_7, and with 2 lamps
    // the last is led_1.
    new HxStripItem(&scene, window, QStringLiteral("pot_8"));
    auto* thirdLamp = new HxLedItem(&scene, window);
    thirdLamp->setData(2, QStringLiteral("led_2"));
    // Has to exist before setup(), which writes the warnings.
    LogCapture log;
    HxMultiDev gui(d, window, std::make_shared<HxEffectPanelMap::element_type>());
    gui.setup();
    const QString lines = log.texts().join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("pot id out of range: max= 8  is  8")))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("led id out of range: max= 2  is  2")));
    // An unbound control is refused by name as well, while led_1, the last one in range, is
    // accepted.
    EXPECT_FALSE(gui.setCtrlValueByName(QStringLiteral("pot_8"), 64));
    EXPECT_FALSE(gui.setCtrlValueByName(QStringLiteral("led_2"), 3));
    EXPECT_TRUE(gui.setCtrlValueByName(QStringLiteral("led_1"), 3));
}

TEST(HxMultiDev, ControlChangesBecomeTheModelsMessages)
{
    // Knobs have 122 frames for 128 values, so the two numbers differ: frame 60 reads as 63 (3F)
    // and the last frame, 121, as 127 (7F). An encoder step goes out unchanged.
    const Change cases[] = {
        // A frame reads back as the value nearest to where it stands.
        {1, 2, 60, "pot_2", 63, -1, {"B0 09 3F"}},
        {1, 4, 121, "pot_4", 127, -1, {"B0 10 7F"}}, // no assignable pots on the Drevon
        {2, 2, 60, "pot_2", 63, -1, {"B0 12 3F"}},
        {2, 4, 121, "pot_4", 127, 0, {"B0 09 7F"}},
        {2, -1, 7, "enc_0", 7, -1, {"B0 13 07"}},
        {3, 2, 60, "pot_2", 63, -1, {"B0 12 3F"}},
        {3, 4, 121, "pot_4", 127, 0, {"B0 09 7F"}},
        {3, -1, 7, "enc_0", 7, -1, {"B0 13 07"}},
    };
    for (const Change& c : cases) {
        PanelRig rig(c.product);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.product).arg(c.name).toStdString());
        HxStripItem* item = c.knob >= 0 ? rig.gui->knob(c.knob) : rig.gui->encoder();
        item->setIndex(c.frame, true);
        ASSERT_FALSE(rig.values.isEmpty());
        // The first value is the one from the move itself; a type change may add others after it.
        const HxCtrlValue& v = rig.values.first();
        EXPECT_EQ(v.ctrlName, QString::fromLatin1(c.name));
        EXPECT_EQ(v.rawValue(), c.raw);
        EXPECT_EQ(v.potIndex, c.potIndex);
        EXPECT_EQ(v.isP1, c.potIndex == 0);
        // The values the model pushes back into the deep-edit panel after a
        // type change are not sent again.
        EXPECT_EQ(rig.sent, c.sent);
    }
}

// Sends the event directly to the item, past the scene's search for the topmost item. It therefore
// reaches a control even if something covers it, unlike wheelOver and pressOver.
void press(QGraphicsScene& scene, QGraphicsItem* item, QEvent::Type type)
{
    QGraphicsSceneMouseEvent event(type);
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    event.setScenePos(item->sceneBoundingRect().center());
    event.setPos(item->boundingRect().center());
    scene.sendEvent(item, &event);
}

// One action on a fresh panel with the first value it must emit and the exact messages that
// follow, in order.
struct Operation
{
    int product;
    const char* what;
    std::function<void(PanelRig&)> act;
    const char* name; // the value the panel emits
    int raw;
    QStringList sent;
};

// The controls beyond knobs and the encoder: deep-edit knobs and switches of
// the effect and common panels, the footswitches, the encoder's push button,
// and a knob while its heel is being set.
TEST(HxMultiDev, EveryKindOfControlBecomesItsMessage)
{
    // Builds an action to be run later. The copies made by [=] are needed, since the arguments are
    // gone by the time the action is called with its rig.
    auto deepEdit = [](int type, int param, int frame) {
        return [=](PanelRig& rig) {
            rig.gui->deepEditControl({type, param})->setIndex(frame, true);
        };
    };
    // A frame is scaled to the control's own range: frame 64 of 0 to 127 over values 0 to 18 is 64
    // * 18 / 127 = 9.07, so 9, and frame 127 gives 18, hex 12. In the names the parameter comes
    // before the type, so parameter 1 of type 0 is alt_1_0. A footswitch or encoder push sends two
    // messages, 00 and then 7F.
    const Operation cases[] = {
        // Own knob of the Drevon's first type: 128 frames over 19 values.
        {1, "deep-edit knob", deepEdit(0, 0, 64), "alt_0_0", 9, {"B0 26 09"}},
        {1, "deep-edit knob at the end", deepEdit(0, 0, 127), "alt_0_0", 18, {"B0 26 12"}},
        // A common-panel control, named by its parameter and the current type.
        {1, "common control", deepEdit(0, 2, 3), "cmn_2_0", 3, {"B0 15 03"}},
        {2, "deep-edit stepped knob", deepEdit(0, 1, 4), "alt_1_0", 4, {"B0 31 04"}},
        {3, "deep-edit knob", deepEdit(0, 0, 127), "alt_0_0", 20, {"B0 1F 14"}},
        {3, "common switch", deepEdit(0, 4, 1), "cmn_4_0", 1, {"B0 16 01"}},
        {1,
         "footswitch",
         [](PanelRig& rig) {
             press(*rig.scene, rig.gui->lamp(0), QEvent::GraphicsSceneMousePress);
         },
         "led_0.btn",
         0,
         {"B0 50 00", "B0 50 7F"}},
        {3,
         "third footswitch",
         [](PanelRig& rig) {
             press(*rig.scene, rig.gui->lamp(2), QEvent::GraphicsSceneMousePress);
         },
         "led_2.btn",
         11,
         {"B0 51 00", "B0 51 7F"}},
        {2,
         "encoder push",
         [](PanelRig& rig) {
             press(*rig.scene, rig.gui->encoder(), QEvent::GraphicsSceneMouseDoubleClick);
             // Releases the button at once instead of waiting for the encoder's own timer.
             rig.gui->encoder()->buttonUp();
         },
         "enc_0.btn",
         11,
         {"B0 53 00", "B0 53 7F"}},
        // While SET HEEL is on, a knob sets its heel value instead of going out.
        {3,
         "knob under heel assignment",
         [](PanelRig& rig) {
             rig.gui->heelButton()->setIndex(1, true);
             // Drops anything that switching the mode produced, so that the first value found is
             // the knob's.
             rig.clear();
             // Frame 100 reads as 117. Plain proportion would give 105, so do not work out knob
             // values that way.
             rig.gui->knob(2)->setIndex(100, true);
         },
         "pot_2",
         117,
         {}},
    };
    for (const Operation& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.product).arg(c.what).toStdString());
        // Each case gets its own panel, since an effect type or a mode left by one action would
        // change the messages of the next.
        PanelRig rig(c.product);
        c.act(rig);
        ASSERT_FALSE(rig.values.isEmpty());
        const HxCtrlValue& v = rig.values.first();
        EXPECT_EQ(v.ctrlName.toStdString(), c.name);
        EXPECT_EQ(v.rawValue(), c.raw);
        EXPECT_EQ(rig.sent, c.sent) << rig.sent.join('|').toStdString();
    }
    // Repeats the move on another panel to see where the value went when no message was sent.
    PanelRig heel(3);
    heel.gui->heelButton()->setIndex(1, true);
    heel.gui->knob(2)->setIndex(100, true);
    EXPECT_EQ(heel.gui->expAssignmentData().at(4), 117) << "knob 2's heel byte";
}

TEST(HxMultiDev, ChangesThatSendNothingOrOnlyActivate)
{
    PanelRig rig(3);
    QList<HxDevItem*> activated;
    QObject::connect(rig.gui, &HxMultiDev::activateMe, &rig.owner,
                     [&activated](HxDevItem* item) { activated << item; });
    // A click that moves nothing only brings the pedal's window forward.
    rig.gui->changeHandler(0.5, QStringLiteral("pot_2"), rig.gui->knob(2), false);
    EXPECT_EQ(activated, QList<HxDevItem*>{rig.gui->window()});
    EXPECT_TRUE(rig.values.isEmpty());

    // The value button, the tabs switch and SET HEEL / SET TOE change the
    // panel, not the pedal.
    rig.gui->valueButton()->setIndex(1, true);
    rig.gui->tabsSwitch()->setIndex(1, true);
    rig.gui->heelButton()->setIndex(1, true);
    rig.gui->toeButton()->setIndex(1, true);
    // Switching on SET TOE has switched SET HEEL off.
    EXPECT_EQ(rig.gui->heelButton()->index(), 0) << "one assignment mode at a time";
    // Leaves the assignment mode, so that the changes below are not taken as heel or toe values.
    rig.gui->toeButton()->setIndex(0, true);
    // A common-panel button carries no parameter; a switch there does.
    rig.gui->deepEditCtrlChangeHandler(1.0, QString(), rig.gui->heelButton(), true);
    // The text after << is evaluated just when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(rig.values.isEmpty()) << rig.values.first().ctrlName.toStdString();
    HxStripItem* commonSwitch = rig.gui->deepEditControl({0, 4});
    // Makes sure that this parameter is a switch, as the call below is meant to show the
    // difference between a switch and a plain button.
    ASSERT_EQ(commonSwitch->type(), HxStripSwitchItem::Type);
    rig.gui->deepEditCtrlChangeHandler(1.0, QString(), commonSwitch, true);
    ASSERT_EQ(rig.values.size(), 1);
    EXPECT_EQ(rig.values.first().ctrlName, QStringLiteral("cmn_4_0"));
    EXPECT_TRUE(rig.gui->isExpanded());
    EXPECT_TRUE(rig.gui->isCommonTab());
}

TEST(HxMultiDev, EncoderStepsWrapAroundTheOffsetAndItsButtonToggles)
{
    PanelRig rig(2);
    // The type is the step less the offset 5, taken round the 12 types: step 4 gives 4 - 5 + 12 =
    // 11, and step 5 gives 0.
    rig.gui->encoder()->setIndex(4, true);
    EXPECT_EQ(rig.gui->currentType(), 11);
    rig.gui->encoder()->setIndex(5, true);
    EXPECT_EQ(rig.gui->currentType(), 0);
    // The two encoder moves have left values behind that would spoil the count of pushes.
    rig.clear();
    for (int push = 0; push < 2; ++push) {
        press(*rig.scene, rig.gui->encoder(), QEvent::GraphicsSceneMouseDoubleClick);
        rig.gui->encoder()->buttonUp();
    }
    // Each push gives one value, and the second push returns to 0 what the first had set to 11.
    ASSERT_EQ(rig.values.size(), 2);
    EXPECT_EQ(rig.values.at(0).rawValue(), 11);
    EXPECT_EQ(rig.values.at(1).rawValue(), 0);
}

TEST(HxMultiDev, UpdatesOfMissingDeepEditItemsAreLogged)
{
    PanelRig rig(1);
    LogCapture log;
    // There is no control for parameter 40 of type 3. Both calls must come back with a line in the
    // log and without touching an item.
    rig.gui->setControlValue({3, 40}, 1, 2, false, false);
    rig.gui->setPanelDisplay({3, 40}, QStringLiteral("TEXT"));
    const QString lines = log.texts().join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Can't locate control with key:")))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("SetPanel display index-out-of-range")));
}

TEST(HxMultiDev, PedalControlChangeMovesTheKnobWithoutEcho)
{
    PanelRig rig(2);
    rig.in("B0 12 7F");
    EXPECT_EQ(rig.gui->knob(2)->index(), 121) << "the last value on the last frame";
    rig.in("B0 12 00");
    EXPECT_EQ(rig.gui->knob(2)->index(), 0);
    // A change that came from the pedal must not be sent back, or pedal and panel would keep
    // answering each other.
    EXPECT_TRUE(rig.sent.isEmpty());
    EXPECT_TRUE(rig.values.isEmpty());
    // A name that is not bound to a control gives false.
    EXPECT_FALSE(rig.gui->setCtrlValueByName(QStringLiteral("pot_9"), 1));
}

TEST(HxMultiDev, EffectTypeMovesEncoderAndOverlay)
{
    PanelRig rig(3);
    rig.gui->setEffectType(3, false);
    // The encoder stands at type + offset, here 3 + 5 = 8, and the overlay shows the same step.
    EXPECT_EQ(rig.gui->encoder()->index(), 8);
    EXPECT_EQ(rig.gui->typeOverlay()->index(), 8);
    EXPECT_EQ(rig.gui->getVisiblePanelId(), 3);
    rig.gui->tabsSwitch()->setIndex(1, true);
    EXPECT_TRUE(rig.gui->isCommonTab());
    rig.gui->setEffectType(4, false);
    // On the common tab the overlay and the visible panel both go to 12, whichever type is set;
    // from the offset alone the overlay would be at 9.
    EXPECT_EQ(rig.gui->typeOverlay()->index(), 12);
    EXPECT_EQ(rig.gui->getVisiblePanelId(), 12);
    // Types run from 0 to 11, so 12 is the first invalid one. It is ignored and type 4 stays.
    rig.gui->setEffectType(12, false);
    EXPECT_EQ(rig.gui->currentType(), 4) << "no such effect type";
}

TEST(HxMultiDev, LampsAreBoundedAndMapColours)
{
    PanelRig rig(1);
    HxLedItem* lamp = rig.gui->lamp(0);
    rig.gui->setLed(0, 12, 1.0);
    EXPECT_EQ(lamp->colourGroup(), 1);
    // A brightness of 1.0 is the last frame within the colour group, not the last of the whole
    // strip.
    EXPECT_EQ(lamp->index(), lamp->frameCount() - 1);
    for (int led : {-1, 2, 99}) {
        rig.gui->setLed(led, 8, 0.5);
        // A lamp number that does not exist comes back as the result, while a pulse that starts
        // gives 0. This panel has lamps 0 and 1.
        EXPECT_EQ(rig.gui->pulseLed(led, 0, 100), led);
    }
    EXPECT_EQ(rig.gui->pulseLed(1, 0, 100), 0);
    rig.gui->setLedsOff();
    EXPECT_EQ(lamp->index(), 0);
}

// The first parameter of the type whose marker says it can go on a pot.
int assignableParam(const HxMultiDev& gui, int type)
{
    for (int p = 0; p < 40; ++p) {
        // Both conditions are needed: the caller moves the control, so a parameter marked
        // assignable but without an item is of no use to it.
        if (gui.isAssignable(type, p) && gui.deepEditControl({type, p})) {
            return p;
        }
    }
    return -1;
}

TEST(HxMultiDev, AssignButtonHandsTheNextParameterToItsPot)
{
    for (int product : {2, 3}) {
        SCOPED_TRACE(product);
        PanelRig rig(product);
        rig.gui->encoder()->setIndex(7, true); // type 2 with encoder offset 5
        const int param = assignableParam(*rig.gui, 2);
        ASSERT_GE(param, 0);
        rig.gui->assignButton(1)->setIndex(1, true);
        EXPECT_EQ(rig.gui->knobAssigner().state(), HxKnobAssigner::armed);
        // Removes the messages of the type change, so a match below must come from the control's
        // move.
        rig.clear();
        HxStripItem* control = rig.gui->deepEditControl({2, param});
        // Goes to an index other than the present one, because setting the same index again would
        // not count as a change.
        control->setIndex(control->index() == 0 ? 1 : 0, true);
        // Product and parameter go in as two hex digits each; product 2 and parameter 3 give F0 00
        // 01 55 12 02 6E 01 03 F7. QString::arg writes hex digits in lower case, hence toUpper().
        const QString assign = QStringLiteral("F0 00 01 55 12 %1 6E 01 %2 F7")
                                   .arg(product, 2, 16, QLatin1Char('0'))
                                   .arg(param, 2, 16, QLatin1Char('0'))
                                   .toUpper();
        EXPECT_TRUE(rig.sent.contains(assign)) << rig.sent.join(QLatin1Char('|')).toStdString();
        // One parameter uses up the assignment, so the next move is an ordinary change again.
        EXPECT_EQ(rig.gui->knobAssigner().state(), HxKnobAssigner::idle);
        EXPECT_EQ(rig.gui->assignButton(1)->index(), 0) << "the button's lamp goes out";
    }
}

TEST(HxMultiDev, TwoPedalsInOneSceneKeepTheirOwnState)
{
    QGraphicsScene scene;
    PanelRig kelvane(2, &scene);
    PanelRig ostrel(3, &scene);
    kelvane.gui->assignButton(0)->setIndex(1, true);
    kelvane.gui->setEffectType(6, false);
    // Everything so far was done to the first panel; the second must still be idle and at type 0.
    EXPECT_EQ(ostrel.gui->knobAssigner().state(), HxKnobAssigner::idle);
    EXPECT_EQ(ostrel.gui->currentType(), 0);
    kelvane.gui->assignButton(0)->setIndex(1, true);
    ostrel.gui->toggelExpandedGUI();
    EXPECT_TRUE(ostrel.gui->isExpanded());
    EXPECT_FALSE(kelvane.gui->isExpanded());
    EXPECT_EQ(kelvane.gui->knobAssigner().state(), HxKnobAssigner::armed);
}

TEST(HxMultiDev, MarkersAreFoundByTheSlotTheyMark)
{
    for (int product : {1, 2, 3}) {
        SCOPED_TRACE(product);
        PanelRig rig(product);
        rig.gui->toggelExpandedGUI();
        for (int type = 0; type < 12; ++type) {
            rig.gui->setEffectType(type, false);
            for (int p = 0; p < 24; ++p) {
                // Parameter numbers have gaps, so a missing control skips just this number and
                // does not end the search.
                if (!rig.gui->deepEditControl({type, p})) {
                    continue;
                }
                rig.gui->setControlValue({type, p}, 0, 0, true, false);
                // Not every parameter brings up a marker, so the check applies where one is shown.
                if (HxParamMarker* m = rig.gui->shownMarker(0)) {
                    // If commonSlotOf gives 0 or more, that is the slot expected; a negative
                    // result means the parameter's own number. For p = 20 and a result of 2, own
                    // is 18 and the slot is 20 - 18 = 2; for a result of -1, own is 21 and the
                    // slot stays 20.
                    const int own = p - rig.gui->commonSlotOf(type, p);
                    EXPECT_EQ(m->data(14).toInt(), p >= own ? p - own : p);
                }
            }
        }
    }
}

TEST(HxMultiDev, ReadingShadeIsMadeOnce)
{
    PanelRig rig(3);
    rig.gui->setReadingShadeHidden(false);
    // Asking twice must not lay a second shade over the first, as a single removal would then
    // leave one in place.
    rig.gui->setReadingShadeHidden(false);
    EXPECT_TRUE(rig.gui->hasReadingShade());
    int shades = 0;
    for (QGraphicsItem* child : rig.gui->window()->childItems()) {
        // Counts plain rectangles among the window's direct children, so another rectangle item
        // added there would upset this count.
        shades += child->type() == QGraphicsRectItem::Type ? 1 : 0;
    }
    EXPECT_EQ(shades, 1);
    rig.gui->setReadingShadeHidden(true);
    rig.gui->setReadingShadeHidden(true);
    EXPECT_FALSE(rig.gui->hasReadingShade());
}

// What the scene does with a wheel turn over a control: it goes to the
// topmost item under the pointer that takes it.
void wheelOver(QGraphicsScene& scene, QGraphicsItem* item)
{
    QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
    // Gives the scene position alone, since the scene finds the receiving item from it.
    event.setScenePos(item->sceneBoundingRect().center());
    event.setDelta(120);
    event.setOrientation(Qt::Vertical);
    QCoreApplication::sendEvent(&scene, &event);
}

// Sends a whole click through the scene, so an item lying on top receives it instead of the one
// named. On release the button is already up, so buttons is empty while button still names it.
void pressOver(QGraphicsScene& scene, QGraphicsItem* item)
{
    for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
        QGraphicsSceneMouseEvent event(type);
        event.setButton(Qt::LeftButton);
        event.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
        event.setScenePos(item->sceneBoundingRect().center());
        QCoreApplication::sendEvent(&scene, &event);
    }
}

// While presets are read the shade takes every input; once it is gone the
// controls answer again.
TEST(HxMultiDev, TheReadingShadeSwallowsInput)
{
    PanelRig rig(3);
    HxStripItem* knob = rig.gui->knob(1);
    rig.gui->setReadingShadeHidden(false);
    wheelOver(*rig.scene, knob);
    pressOver(*rig.scene, rig.gui->lamp(0));
    pressOver(*rig.scene, knob);
    EXPECT_TRUE(rig.values.isEmpty()) << rig.values.first().ctrlName.toStdString();
    EXPECT_TRUE(rig.sent.isEmpty()) << rig.sent.join('|').toStdString();

    rig.gui->setReadingShadeHidden(true);
    // The same wheel turn must now move the knob. This shows that the shade stopped the earlier
    // one, and not an event that would have missed the knob anyway.
    const int before = knob->index();
    wheelOver(*rig.scene, knob);
    EXPECT_NE(knob->index(), before);
    EXPECT_FALSE(rig.values.isEmpty());
}

TEST(HxMultiDev, KelvaneLabelsAndSlots)
{
    PanelRig rig(2);
    // The leading X is dropped for slot 1 of type 3; slots 0 and 9 of that type keep the label as
    // given.
    EXPECT_EQ(rig.gui->slotLabel(3, 1, "XLEVEL"), QStringLiteral("LEVEL"));
    EXPECT_EQ(rig.gui->slotLabel(3, 0, "XLEVEL"), QStringLiteral("XLEVEL"));
    EXPECT_EQ(rig.gui->slotLabel(3, 9, "XLEVEL"), QStringLiteral("XLEVEL"));
    EXPECT_EQ(rig.gui->remapSlot(12, 2), 2);
    // Slots 2 and 3 both end up at 2 here, so a remapped slot cannot be turned back into the
    // original one.
    EXPECT_EQ(rig.gui->remapSlot(12, 3), 2);
    EXPECT_EQ(rig.gui->remapSlot(5, 5), 4);
    EXPECT_EQ(rig.gui->remapSlot(4, 5), 5);
    // A product without a panel has no factory, so the result must be checked before it is called.
    EXPECT_EQ(frontPanelFactory(0x120004), nullptr);
}

} // namespace

// Each layout puts the lamps where its artwork has their bezels: the
// expanded one in the deep-edit bay, the normal one above the footswitches.
TEST(HxMultiDev, LampsMoveWithTheLayout)
{
    for (int product : {1, 2, 3}) {
        SCOPED_TRACE(product);
        PanelRig rig(product);
        // Sets every lamp the panel has to one level and draws the scene at one pixel per unit, so
        // that scene coordinates can be used directly as pixel positions.
        auto shot = [&](int level) {
            for (int i = 0; i < 3; ++i) {
                if (HxLedItem* l = rig.gui->lamp(i)) {
                    l->setIdx(level);
                }
            }
            QImage image(2100, 1800, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter p(&image);
            rig.scene->render(&p, QRectF(0, 0, 2100, 1800), QRectF(0, 0, 2100, 1800));
            return image;
        };
        // Where a lamp shows: its light changes the picture there.
        auto lampAt = [&](const QPointF& place) {
            // The place is the lamp's corner; 30 pixels right and down of it is the point that
            // gets compared.
            const QPoint centre = (place + QPointF(30, 30)).toPoint();
            const int lit = QColor(shot(23).pixel(centre)).lightness();
            const int dark = QColor(shot(0).pixel(centre)).lightness();
            // The artwork is the same in both pictures and cancels out, so a difference of more
            // than 40 can come just from a lamp at this place.
            return lit - dark > 40;
        };
        const double x[3] = {290, 1040, 1790};
        // Normal, expanded and normal again, so the way back is checked too.
        for (int step = 0; step < 3; ++step) {
            const bool expanded = step == 1;
            if (step > 0) {
                rig.gui->toggelExpandedGUI();
            }
            ASSERT_EQ(rig.gui->isExpanded(), expanded);
            // Stops at the first missing lamp, which for products 1 and 2 is the third.
            for (int i = 0; i < 3 && rig.gui->lamp(i); ++i) {
                EXPECT_EQ(lampAt({x[i], expanded ? 1446.0 : 1006.0}), true) << "lamp " << i;
                // The place of the other layout must not light up, or a lamp would have been left
                // behind there.
                EXPECT_EQ(lampAt({x[i], expanded ? 1006.0 : 1446.0}), false) << "lamp " << i;
            }
        }
    }
}
