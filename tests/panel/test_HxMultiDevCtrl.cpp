/*
 * Tests the controller's bookkeeping: which device is active, in what order the windows rotate,
 * and what remains after closing. Each test but the last uses a CtrlRig, which holds scene, view
 * and controller and records each reported change of the active device. Closed windows are deleted
 * through posted events, so a test that checks for their end calls flushDeletes() first. The last
 * test builds the parts itself, in order to destroy the scene before the controller.
 */
#include "panel/HxDevItem.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"
#include "tests/devices/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>

namespace {

struct CtrlRig
{
    // The order of these three matters: the view takes the scene and the controller takes both,
    // and destruction runs the other way, with the controller going before the scene it uses.
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    HxMultiDevCtrl ctrl{&view, &scene};
    // Devices in the order they were reported; a null entry means that no device is active any
    // more.
    QList<HxMultiDev*> reported;
    CtrlRig()
    {
        // Panels activate only in an active scene, as under a focused window.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&scene, &activate);
        QObject::connect(&ctrl, &HxMultiDevCtrl::activeItemChanged, &ctrl,
                         [this](HxMultiDev* d) { reported << d; });
    }
    // Returns null for a product the controller does not know. The serial becomes part of the
    // device's key, so tests give each device its own.
    HxMultiDev* open(int product, int serial)
    {
        return ctrl.createDevice(modelConnection(product, allFeatures),
                                 QStringLiteral("SN%1").arg(serial));
    }
};

// No event loop is running in these tests, so posted deletions would otherwise stay pending.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(HxMultiDevCtrl, CreatesOnlyKnownPedalsAndAddsEachOnce)
{
    CtrlRig rig;
    HxMultiDev* drevon = rig.open(1, 1);
    ASSERT_NE(drevon, nullptr);
    EXPECT_NE(rig.open(2, 2), nullptr);
    EXPECT_NE(rig.open(3, 3), nullptr);
    EXPECT_EQ(rig.open(4, 4), nullptr);
    // Adding a device that is already listed must not add a second entry, so the count stays at
    // three.
    rig.ctrl.addDevice(drevon);
    EXPECT_EQ(rig.ctrl.devices().size(), 3);
    EXPECT_EQ(HxMultiDevCtrl::devMapKey(drevon),
              QStringLiteral("SN1") + drevon->descriptor().deviceName);
}

TEST(HxMultiDevCtrl, NextAndPreviousRotateTheWindows)
{
    CtrlRig rig;
    HxMultiDev* a = rig.open(1, 1);
    HxMultiDev* b = rig.open(2, 2);
    HxMultiDev* c = rig.open(3, 3);
    rig.ctrl.focusDevice(a);
    EXPECT_EQ(rig.ctrl.activeDevice(), a);
    rig.ctrl.activateNextSubWindow();
    EXPECT_EQ(rig.ctrl.activeDevice(), b);
    // The active window leads the list. Next moves the front to the back, turning a, b, c into b,
    // c, a; previous undoes exactly that.
    EXPECT_EQ(rig.ctrl.rotation(), (QList<HxDevItem*>{b->window(), c->window(), a->window()}));
    EXPECT_GT(b->window()->zValue(), a->window()->zValue());
    rig.ctrl.activatePreviousSubWindow();
    EXPECT_EQ(rig.ctrl.activeDevice(), a);
    EXPECT_EQ(rig.ctrl.rotation(), (QList<HxDevItem*>{a->window(), b->window(), c->window()}));
    // Drops the earlier reports, so the checks below see only what the following calls cause.
    rig.reported.clear();
    rig.ctrl.focusDevice(a);
    EXPECT_TRUE(rig.reported.isEmpty()) << "already active";
    // Activity follows the scene's selection: with nothing selected, a single null is reported.
    rig.scene.clearSelection();
    EXPECT_EQ(rig.reported, (QList<HxMultiDev*>{nullptr}));
    EXPECT_EQ(rig.ctrl.activeDevice(), nullptr);
}

TEST(HxMultiDevCtrl, ClosingTheActiveWindowActivatesTheFirstLeft)
{
    CtrlRig rig;
    HxMultiDev* a = rig.open(1, 1);
    HxMultiDev* b = rig.open(2, 2);
    rig.ctrl.focusDevice(b);
    // Taken before closing, while the device can still be asked for its key.
    const QString key = HxMultiDevCtrl::devMapKey(b);
    EXPECT_EQ(rig.ctrl.closeActiveSubWindow(), key);
    EXPECT_EQ(rig.ctrl.activeDevice(), a);
    rig.ctrl.setClosingAll();
    EXPECT_EQ(rig.ctrl.closeActiveSubWindow(), HxMultiDevCtrl::devMapKey(a));
    EXPECT_EQ(rig.ctrl.activeDevice(), nullptr);
    // With no window left there is no key to return, and the string is empty.
    EXPECT_EQ(rig.ctrl.closeActiveSubWindow(), QString());
    rig.ctrl.focusLastActive();
}

// As after a rescan: the pedals opened after closing them all close one by
// one again, each handing the activity on.
TEST(HxMultiDevCtrl, AfterClosingAllAClosedWindowActivatesTheFirstLeftAgain)
{
    CtrlRig rig;
    rig.open(1, 1);
    // This state must end with closeAllSubWindows(). If it lasted, closing a window opened later
    // would not hand the activity to the remaining one.
    rig.ctrl.setClosingAll();
    rig.ctrl.closeAllSubWindows();
    HxMultiDev* a = rig.open(2, 2);
    HxMultiDev* b = rig.open(3, 3);
    rig.ctrl.focusDevice(b);
    EXPECT_EQ(rig.ctrl.closeActiveSubWindow(), HxMultiDevCtrl::devMapKey(b));
    EXPECT_EQ(rig.ctrl.activeDevice(), a);
}

TEST(HxMultiDevCtrl, ClosedWindowsAreDeletedAndNeverTouchedAgain)
{
    CtrlRig rig;
    QList<QPointer<HxDevItem>> windows;
    QList<QPointer<HxMultiDev>> devices;
    // Products go round 1, 2, 3, and each serial is new, so no two keys are alike. Even rounds
    // close their device at once, which leaves 50 for closeAllSubWindows().
    for (int i = 0; i < 100; ++i) {
        HxMultiDev* dev = rig.open(1 + i % 3, i);
        ASSERT_NE(dev, nullptr);
        windows << dev->window();
        devices << dev;
        // Fills the focus history with windows that are soon closed, so that focusLastActive()
        // below has stale entries to deal with.
        rig.ctrl.pushFocusHistory();
        rig.ctrl.focusDevice(dev);
        if (i % 2 == 0) {
            EXPECT_TRUE(rig.ctrl.closeDevice(dev));
        }
    }
    rig.ctrl.closeAllSubWindows();
    // Pending work on the closed windows finds nothing to touch.
    rig.ctrl.focusLastActive();
    rig.ctrl.activateNextSubWindow();
    EXPECT_EQ(rig.ctrl.currentDevice(), nullptr);
    flushDeletes();
    int alive = 0;
    for (int i = 0; i < 100; ++i) {
        // Counts windows and devices separately, as a device could outlive its window or the other
        // way round.
        alive += (windows.at(i) ? 1 : 0) + (devices.at(i) ? 1 : 0);
    }
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(rig.scene.items().isEmpty());
}

// As when the program ends with pedals still open: the main window deletes
// its scene, with every window in it, before the manager and the devices.
TEST(HxMultiDevCtrl, ASceneDeletedBeforeItsDevicesLeavesNothingToTouch)
{
    // Held by pointers so that the test, not the scope, sets the order of destruction.
    auto scene = std::make_unique<QGraphicsScene>();
    QGraphicsView view(scene.get());
    auto ctrl = std::make_unique<HxMultiDevCtrl>(&view, scene.get());
    QList<QPointer<HxMultiDev>> devices;
    for (int product = 1; product <= 3; ++product) {
        devices << ctrl->createDevice(modelConnection(product, allFeatures),
                                      QStringLiteral("SN%1").arg(product));
    }
    // Starts a glide and does not wait for it, so the scene goes while its windows are still being
    // moved.
    ctrl->arrange(HxMultiDevCtrl::alignRow);
    scene.reset();
    ctrl->arrange(HxMultiDevCtrl::alignLast);
    ctrl->activateNextSubWindow();
    // The devices must be gone as soon as the controller is: no posted deletions are flushed
    // before the check.
    ctrl.reset();
    for (const QPointer<HxMultiDev>& d : devices) {
        EXPECT_TRUE(d.isNull());
    }
}

} // namespace
