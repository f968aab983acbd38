#include "devices/HxDeviceFactory.h"
#include "devices/HxDeviceFamily12.h"
#include "devices/HxFam12GlobalParams.h"
#include "panel/HxDevItem.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"
#include "panel/HxParamMarker.h"
#include "panel/HxStripItem.h"
#include "tests/devices/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>

#include <memory>
#include <vector>

namespace {

QByteArray notice(int product, const char* opcodeAndData)
{
    QByteArray bytes = hexBytes("F0 00 01 55 12 00");
    bytes[5] = char(product);
    return bytes + hexBytes(opcodeAndData) + '\xF7';
}

// One pedal of the stage: its front panel under the manager, wired to its
// own device model as the editor wires them.
struct Pedal
{
    int product = 0;
    QPointer<HxMultiDev> gui;
    std::unique_ptr<HxDeviceBase> model;
    HxDeviceFamily12* family() const { return static_cast<HxDeviceFamily12*>(model.get()); }
    std::unique_ptr<HxFam12GlobalParams> globals;
    QList<HxCtrlValue> values;
    // Items of the window, the deep-edit panels and the markers.
    std::vector<QPointer<QObject>> items;
};

// Three pedals on one scene under one manager, in every state that leaves
// items about: one active, one expanded with a marker shown, one under the
// reading shade, and one already closed and waiting for the event loop.
struct Stage
{
    std::unique_ptr<QGraphicsScene> scene = std::make_unique<QGraphicsScene>();
    std::unique_ptr<QGraphicsView> view = std::make_unique<QGraphicsView>(scene.get());
    std::unique_ptr<HxMultiDevCtrl> ctrl;
    std::vector<std::unique_ptr<Pedal>> pedals;
    QPointer<HxDevItem> closedWindow;
    int activeChanges = 0;

    Stage()
    {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(scene.get(), &activate);
        ctrl = std::make_unique<HxMultiDevCtrl>(view.get(), scene.get());
        for (int product = 1; product <= 3; ++product) {
            pedals.push_back(open(product));
        }
        std::unique_ptr<Pedal> closing = open(2);
        closedWindow = closing->gui->window();
        EXPECT_TRUE(ctrl->closeDevice(closing->gui));
        QObject::connect(ctrl.get(), &HxMultiDevCtrl::activeItemChanged, ctrl.get(),
                         [this] { ++activeChanges; });

        ctrl->focusDevice(pedals[0]->gui);
        HxMultiDev* expanded = pedals[1]->gui;
        expanded->toggelExpandedGUI();
        expanded->setControlValue({0, 0}, 1, 10, true, false);
        EXPECT_TRUE(expanded->isExpanded());
        pedals[2]->gui->setReadingShadeHidden(false);
        EXPECT_TRUE(pedals[2]->gui->hasReadingShade());
        ctrl->arrange(HxMultiDevCtrl::alignRow);
        // A value the model sets reports itself like a user's.
        for (const auto& p : pedals) {
            p->values.clear();
        }
    }

    std::unique_ptr<Pedal> open(int product)
    {
        auto pedal = std::make_unique<Pedal>();
        pedal->product = product;
        pedal->gui = ctrl->createDevice(modelConnection(product, allFeatures),
                                        QStringLiteral("SN%1").arg(product));
        EXPECT_TRUE(pedal->gui);
        pedal->model = createDeviceModel(modelConnection(product, allFeatures));
        pedal->globals =
            std::make_unique<HxFam12GlobalParams>(pedal->family()->presetDescription());
        pedal->model->attachFrontPanel(pedal->gui);
        pedal->model->attachGlobalParams(pedal->globals.get());
        pedal->model->initUi();
        Pedal* p = pedal.get();
        QObject::connect(pedal->gui, &HxIFrontPanel::newControlValue, pedal->gui,
                         [p](HxCtrlValue& v) { p->values << v; });
        for (QGraphicsItem* item : pedal->gui->window()->childItems()) {
            if (auto* object = dynamic_cast<QObject*>(item)) {
                pedal->items.emplace_back(object);
            }
        }
        EXPECT_TRUE(pedal->model->loadPreset(pedal->family()->presetDescription().defaultPreset()));
        pedal->values.clear();
        return pedal;
    }

    int liveItems() const
    {
        int n = 0;
        for (const auto& p : pedals) {
            for (const QPointer<QObject>& item : p->items) {
                n += item ? 1 : 0;
            }
        }
        return n;
    }

    // Everything the pedal or the editor may still say to a front panel.
    void talkToThePanels()
    {
        for (const auto& p : pedals) {
            HxDeviceFamily12* model = p->family();
            for (const QByteArray& m : {hexBytes("B0 09 40"), hexBytes("B0 13 03"),
                                        notice(p->product, "61 01"), notice(p->product, "7C 02")}) {
                model->midiIn(HxMidiData(m));
            }
            EXPECT_TRUE(model->loadPreset(model->presetDescription().defaultPreset()));
            if (HxMultiDev* gui = p->gui) {
                gui->setDisp("GONE");
                gui->setLed(0, 8, 0.5);
                gui->setEffectType(4, false);
                gui->setControlValue({4, 0}, 1, 10, true, true);
                gui->toggelExpandedGUI();
                gui->setReadingShadeHidden(true);
                gui->setReadingShadeHidden(false);
                gui->saveDisplay();
                gui->restoreDisplay();
            }
            // A panel whose window is gone reports nothing.
            if (!p->gui || !p->gui->window()) {
                EXPECT_TRUE(p->values.isEmpty()) << p->product;
            }
        }
        if (ctrl) {
            ctrl->arrange(HxMultiDevCtrl::alignLast);
            ctrl->activateNextSubWindow();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// As when the main window's children go in the order they were made: the
// scene, with every window and item of it, before the manager and the panels.
TEST(SceneOwnership, TheSceneGoesFirstAndTakesEveryItemWithIt)
{
    Stage stage;
    ASSERT_GT(stage.liveItems(), 0);
    stage.view.reset();
    stage.scene.reset();
    EXPECT_EQ(stage.liveItems(), 0);
    EXPECT_TRUE(stage.ctrl->devices().isEmpty());
    for (const auto& p : stage.pedals) {
        ASSERT_TRUE(p->gui);
        EXPECT_EQ(p->gui->window(), nullptr);
        EXPECT_EQ(p->gui->knob(2), nullptr);
        EXPECT_EQ(p->gui->display(), nullptr);
        EXPECT_EQ(p->gui->deepEditControl({0, 0}), nullptr);
        EXPECT_EQ(p->gui->shownMarker(0), nullptr);
        EXPECT_FALSE(p->gui->hasReadingShade());
    }
    stage.talkToThePanels();
    stage.ctrl.reset();
    EXPECT_TRUE(stage.closedWindow.isNull());
    for (const auto& p : stage.pedals) {
        EXPECT_TRUE(p->gui.isNull());
        EXPECT_EQ(p->model->frontPanel(), nullptr);
    }
    stage.talkToThePanels();
}

// As when a window is torn down by its manager: the manager goes first,
// closing its windows, and the scene is left with nothing of them.
TEST(SceneOwnership, TheManagerGoesFirstAndTakesItsWindowsOutOfTheScene)
{
    Stage stage;
    ASSERT_GT(stage.liveItems(), 0);
    ASSERT_TRUE(stage.closedWindow);
    EXPECT_EQ(stage.closedWindow->scene(), nullptr) << "a closed window leaves the scene at once";
    const int changesBefore = stage.activeChanges;
    stage.ctrl.reset();
    EXPECT_EQ(stage.activeChanges, changesBefore);
    EXPECT_TRUE(stage.closedWindow.isNull());
    EXPECT_EQ(stage.liveItems(), 0);
    EXPECT_TRUE(stage.scene->items().isEmpty());
    for (const auto& p : stage.pedals) {
        EXPECT_TRUE(p->gui.isNull());
        EXPECT_EQ(p->model->frontPanel(), nullptr);
    }
    stage.talkToThePanels();
    stage.scene.reset();
}

// A pedal's panel that goes without its manager, as the editor's test rigs
// and a failed start leave it: its window stays the scene's until the scene
// goes, and nothing of it is touched again.
TEST(SceneOwnership, APanelDeletedAloneLeavesItsWindowToTheScene)
{
    Stage stage;
    Pedal& p = *stage.pedals[1];
    const QPointer<HxDevItem> window = p.gui->window();
    delete p.gui.data();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->scene(), stage.scene.get());
    EXPECT_EQ(stage.ctrl->devices().size(), 2);
    stage.talkToThePanels();
    stage.scene.reset();
    EXPECT_TRUE(window.isNull());
    stage.ctrl.reset();
}

} // namespace
