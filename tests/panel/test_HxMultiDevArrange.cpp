/*
 * Checks where the controller puts device windows in a view: side by side in a row, one large
 * below a small one, one maximised over the rest, or on a carousel. Most tests open panels through
 * a SceneRig, ask for an arrangement, wait with settle() until the glide has ended, and compare
 * what each window shows with the rectangle from rig.arranged(). Others close, expand or report
 * activity on a window while work is still queued, and pump the event loop to see what follows.
 * The expect helpers hold the geometry rules shared by several tests.
 */
#include "devices/HxDeviceFactory.h"
#include "devices/HxDeviceFamily12.h"
#include "devices/HxFam12GlobalParams.h"
#include "panel/HxStripItem.h"
#include "tests/panel/SceneRig.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPointer>

#include <functional>
#include <memory>

namespace {

// Absolute slack in scene units for positions and sizes that went through scaling. Where a window
// must not have moved at all, the tests compare with EXPECT_EQ instead.
constexpr double tolerance = 1e-6;

// Keeps the order of the devices, so windows.at(i) belongs to devices.at(i); tests that index both
// lists rely on this.
QList<HxDevItem*> windowsOf(const QList<HxMultiDev*>& devices)
{
    QList<HxDevItem*> list;
    for (HxMultiDev* d : devices) {
        list << d->window();
    }
    return list;
}

// Off any round number, so a glide that misses its end by a rounding shows.
void scatter(const QList<HxDevItem*>& windows)
{
    // Every window gets a place of its own: the first lands on (0.1, 0.3), the third on (74.7,
    // 23.7).
    for (int i = 0; i < windows.size(); ++i) {
        windows.at(i)->setPos(0.1 + 37.3 * i, 0.3 + 11.7 * i);
    }
}

// Expects the windows in the order given, from left to right. The list must not be empty, since
// its size divides the width and its first element is read at the end.
void expectSideBySide(const SceneRig& rig, const QList<HxDevItem*>& windows)
{
    const QRectF r = rig.arranged();
    // All cells are equally wide: an arranged width of 1200 shared by three windows gives 400
    // each, at the full height.
    const QSizeF cell(r.width() / windows.size(), r.height());
    double x = r.left();
    // Windows are placed by what they show, not by the hidden layout.
    for (HxDevItem* w : windows) {
        const QRectF shown = w->shownSceneRect();
        EXPECT_NEAR(shown.top(), r.top(), tolerance) << "exactly on its target";
        EXPECT_NEAR(shown.left(), x, tolerance);
        const QSizeF size = shown.size();
        EXPECT_LE(size.width(), cell.width() + tolerance);
        EXPECT_LE(size.height(), cell.height() + tolerance);
        // Together with the two upper limits above, this asks for the largest size that still
        // fits: one dimension meets the cell and the other stays within it.
        EXPECT_TRUE(std::abs(size.width() - cell.width()) < tolerance ||
                    std::abs(size.height() - cell.height()) < tolerance)
            << "fitted to its cell";
        // Advances by the width shown, not by the cell's. A window limited by its height may show
        // only 300 in a cell of 400, and the next one is then expected at 300, with no gap between
        // them.
        x += size.width();
    }
    EXPECT_NEAR(windows.first()->shownSceneRect().left(), r.left(), tolerance);
}

TEST(HxMultiDevArrange, RowGlidesEveryProductIntoEqualCellsAndEndsExactlyThere)
{
    // A wide view and a squarer one, each with one, three and five windows, so that the cells
    // range from wide to narrow and a fit by width as well as by height can occur.
    const QSize views[] = {{1200, 400}, {900, 700}};
    for (const QSize& size : views) {
        for (int count : {1, 3, 5}) {
            SceneRig rig(size);
            const QList<HxDevItem*> windows = windowsOf(rig.openSeveral(count));
            scatter(windows);
            // Taken from the last window, which scatter() moved furthest from the origin when
            // there are several.
            const QPointF before = windows.last()->pos();
            rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
            EXPECT_EQ(rig.ctrl->arrangementMode(), HxMultiDevCtrl::alignRow);
            EXPECT_TRUE(rig.ctrl->isAnimating()) << "the windows glide";
            // No events have run since arrange(), so the window must still be at its old place:
            // the call only starts the glide.
            EXPECT_EQ(windows.last()->pos(), before);
            ASSERT_TRUE(rig.settle());
            expectSideBySide(rig, windows);
            // Arranging again from there finds the same places.
            rig.ctrl->arrange(HxMultiDevCtrl::alignLast);
            ASSERT_TRUE(rig.settle());
            expectSideBySide(rig, windows);
        }
    }
}

// Rendered after a row arrangement in a wide view, the compact panels'
// artwork runs from the top of the visible area to its bottom: the hidden
// extended artwork takes no room.
TEST(HxMultiDevArrange, CompactWindowsFillTheRowsHeight)
{
    // A wide, low view, so that the height and not the width should limit two panels side by side.
    SceneRig rig({1800, 400});
    rig.openSeveral(2);
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(rig.settle());
    const QRectF visible = rig.arranged();
    QImage image(visible.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so any pixel with alpha above zero was drawn by the scene.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Source and target have the same size, so one scene unit becomes one pixel and image rows can
    // be read as heights in the view.
    rig.scene.render(&p, QRectF(QPointF(0, 0), visible.size()), visible);
    // The painter has to let go of the image before its pixels are read.
    p.end();
    // Row numbers of the topmost and the lowest drawn row; -1 stands for none found.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                // Set once, by the first row with a drawn pixel, while last is overwritten by each
                // later one. One such pixel settles a row, hence the break.
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    ASSERT_GE(first, 0) << "nothing drawn";
    // Counts both end rows. In an image 400 high, rows 6 to 393 make 388 rows, or 0.97, which just
    // passes. Empty rows in between are not noticed; only the extent is measured.
    EXPECT_GE(double(last - first + 1) / image.height(), 0.97) << first << ".." << last;
}

// The mode starts as the row, so the test asks for a different one; a mode stored in spite of the
// empty device list would show.
TEST(HxMultiDevArrange, WithoutDevicesNothingChangesNotEvenTheMode)
{
    SceneRig rig;
    const QRectF sceneRect = rig.scene.sceneRect();
    rig.ctrl->arrange(HxMultiDevCtrl::alignFocus);
    EXPECT_EQ(rig.ctrl->arrangementMode(), HxMultiDevCtrl::alignRow);
    EXPECT_EQ(rig.scene.sceneRect(), sceneRect);
    EXPECT_FALSE(rig.ctrl->isAnimating());
}

// Follows both windows through the focus layout: the one without focus goes to the upper third,
// the focused one to the larger slot below, and after a change of focus they trade sizes.
TEST(HxMultiDevArrange, FocusLayoutPutsTheFocusedWindowBelowTheOther)
{
    SceneRig rig({1200, 900});
    const QList<HxDevItem*> windows = windowsOf(rig.openSeveral(2));
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(rig.settle());
    rig.ctrl->focusDevice(rig.ctrl->devices().at(1));
    // Keyboard focus is set apart from the active device, because the test also checks that it
    // survives the arrangement.
    windows.at(1)->setFocus();
    ASSERT_TRUE(windows.at(1)->hasFocus());

    rig.ctrl->arrange(HxMultiDevCtrl::alignFocus);
    ASSERT_TRUE(rig.settle());
    const QRectF r = rig.arranged();
    const QRectF upper(r.left(), r.top(), r.width(), r.height() / 3);
    // The lower two thirds, widened by 40 on each side, 25 upwards and 50 downwards. With an
    // arranged area of 1200 by 900 at the origin, the upper slot covers 0 to 300 and this one 275
    // to 950, from -40 to 1240 across, so the two slots overlap by 25.
    const QRectF main =
        QRectF(r.left(), upper.bottom(), r.width(), r.height() * 2 / 3).adjusted(-40, -25, 40, 50);
    const QRectF small = windows.at(0)->shownSceneRect();
    // Each window is checked against the top edge and the horizontal centre of its slot; the space
    // left over by the fit may lie at the sides or below.
    EXPECT_NEAR(small.top(), upper.top(), tolerance);
    EXPECT_NEAR(small.center().x(), upper.center().x(), tolerance);
    EXPECT_LE(small.height(), upper.height() + tolerance);
    const QRectF large = windows.at(1)->shownSceneRect();
    EXPECT_NEAR(large.top(), main.top(), tolerance);
    EXPECT_NEAR(large.center().x(), main.center().x(), tolerance);
    EXPECT_LE(large.width(), main.width() + tolerance);
    EXPECT_GT(large.width(), small.width());
    EXPECT_TRUE(windows.at(1)->hasFocus());

    // Next moves the focus on and the layout follows it.
    rig.ctrl->activateNextSubWindow();
    ASSERT_TRUE(rig.settle());
    EXPECT_GT(windows.at(0)->shownSceneRect().width(), windows.at(1)->shownSceneRect().width());
}

// With four windows the focus layout leaves everything in place and starts no glide. They are
// scattered first, so that falling back to some other layout would be seen as a move.
TEST(HxMultiDevArrange, FocusLayoutOfFourMovesNoWindow)
{
    SceneRig rig;
    const QList<HxDevItem*> windows = windowsOf(rig.openSeveral(4));
    scatter(windows);
    QList<QRectF> before;
    for (HxDevItem* w : windows) {
        // Compared exactly later on, without the tolerance, since nothing may have been
        // recomputed.
        before << w->sceneBoundingRect();
    }
    rig.ctrl->arrange(HxMultiDevCtrl::alignFocus);
    EXPECT_FALSE(rig.ctrl->isAnimating());
    for (int i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows.at(i)->sceneBoundingRect(), before.at(i));
    }
}

// The current window must fill the arranged area in one dimension and sit at the centre of the
// view. The others are fitted to 0.8 of the area: for 1000 by 600 they are 800 wide or 480 high.
// Of their position only the horizontal centre is checked.
void expectMaximised(const SceneRig& rig, HxDevItem* current, const QList<HxDevItem*>& others)
{
    const QRectF r = rig.arranged();
    const QPointF centre = rig.viewCentre();
    const QRectF big = current->shownSceneRect();
    EXPECT_TRUE(std::abs(big.width() - r.width()) < tolerance ||
                std::abs(big.height() - r.height()) < tolerance);
    EXPECT_NEAR(big.center().x(), centre.x(), tolerance);
    EXPECT_NEAR(big.center().y(), centre.y(), tolerance);
    for (HxDevItem* w : others) {
        const QRectF rect = w->shownSceneRect();
        EXPECT_TRUE(std::abs(rect.width() - 0.8 * r.width()) < tolerance ||
                    std::abs(rect.height() - 0.8 * r.height()) < tolerance);
        EXPECT_NEAR(rect.center().x(), centre.x(), tolerance);
    }
}

TEST(HxMultiDevArrange, MaximisePlacesAtOnceTheActiveOverTheViewAndTheOthersSmaller)
{
    SceneRig rig({1000, 600});
    const QList<HxMultiDev*> devices = rig.openSeveral(2);
    const QList<HxDevItem*> windows = windowsOf(devices);
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(rig.settle());
    // The active device decides which window is maximised, so it is chosen before the arrangement.
    rig.ctrl->focusDevice(devices.at(1));
    rig.ctrl->arrange(HxMultiDevCtrl::alignMaximise);
    EXPECT_FALSE(rig.ctrl->isAnimating()) << "placed without a glide";
    // Checked without settle(): the geometry has to be final when arrange() returns.
    expectMaximised(rig, windows.at(1), {windows.at(0)});
    EXPECT_EQ(rig.ctrl->activeDevice(), devices.at(1));
}

TEST(HxMultiDevArrange, DoubleClickMaximisesThatWindowAfterAMoment)
{
    SceneRig rig({1000, 600});
    const QList<HxMultiDev*> devices = rig.openSeveral(3);
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(rig.settle());
    HxDevItem* clicked = devices.at(2)->window();
    const QRectF before = clicked->sceneBoundingRect();
    // Emitted directly in place of a real double click. The request is carried out later, so the
    // window must not have moved on the next line.
    emit clicked->requestMaximize(clicked);
    EXPECT_EQ(clicked->sceneBoundingRect(), before) << "not yet";
    // Waits for the activation only. The geometry is read right after it with no further wait, so
    // the window must be placed by the time its device is active.
    ASSERT_TRUE(pumpUntil([&] { return rig.ctrl->activeDevice() == devices.at(2); }, 2000));
    const QRectF r = rig.arranged();
    const QRectF big = clicked->shownSceneRect();
    EXPECT_TRUE(std::abs(big.width() - r.width()) < tolerance ||
                std::abs(big.height() - r.height()) < tolerance);
    EXPECT_NEAR(big.center().x(), r.center().x(), tolerance);
    EXPECT_NEAR(big.center().y(), r.center().y(), tolerance);
}

TEST(HxMultiDevArrange, MaximiseChosenAgainMovesOnToTheNextWindow)
{
    SceneRig rig({1000, 600});
    const QList<HxMultiDev*> devices = rig.openSeveral(3);
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(rig.settle());
    rig.ctrl->focusDevice(devices.at(0));
    rig.ctrl->arrange(HxMultiDevCtrl::alignMaximise);
    // Unlike the arrange() call before it, which keeps the active device, asking here for the mode
    // already in force passes the activity from the first device to the second.
    rig.ctrl->arrangeAroundActive(HxMultiDevCtrl::alignMaximise);
    EXPECT_EQ(rig.ctrl->activeDevice(), devices.at(1));
    HxDevItem* next = devices.at(1)->window();
    expectMaximised(rig, next, {devices.at(0)->window(), devices.at(2)->window()});
}

// An expanded panel that reaches out of the view has the view arranged
// again; folding it back never does.
TEST(HxMultiDevArrange, AnExpansionOutOfTheViewArrangesAgain)
{
    SceneRig rig({1200, 400});
    const QList<HxMultiDev*> devices = rig.openSeveral(2);
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(rig.settle());
    HxDevItem* w = devices.at(0)->window();
    // Uses the window's shape, mapped to the scene, and allows it 10 units above and below the
    // view. The nudge of 5 below therefore still counts as inside, though the panel already filled
    // the height.
    const auto insideView = [&] {
        const QRectF shape = w->mapRectToScene(w->shape().boundingRect());
        return rig.view.sceneRect().adjusted(0, -10, 0, 10).contains(shape);
    };
    // Dragged down a little, still whole in the view, which the compact
    // layout fills from top to bottom.
    w->setPos(w->pos() + QPointF(0, 5));
    ASSERT_TRUE(insideView());
    devices.at(0)->toggelExpandedGUI();
    ASSERT_FALSE(insideView()) << "the expanded layout reaches below the view";
    // Both conditions are needed: the window may get inside the view while the glide is still
    // running.
    EXPECT_TRUE(pumpUntil([&] { return insideView() && !rig.ctrl->isAnimating(); }, 2000));

    const QRectF expanded = w->sceneBoundingRect();
    devices.at(0)->toggelExpandedGUI();
    // A condition that is never true makes the pump run for its full time, which gives an unwanted
    // arrangement the chance to start before the checks.
    pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(rig.ctrl->isAnimating());
    EXPECT_EQ(w->sceneBoundingRect(), expanded);
}

// The two windows left must share the whole width again, so the cells are halves now and no longer
// thirds.
TEST(HxMultiDevArrange, ClosingTheCurrentWindowArrangesTheRestAgain)
{
    SceneRig rig;
    const QList<HxMultiDev*> devices = rig.openSeveral(3);
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(rig.settle());
    rig.ctrl->focusDevice(devices.at(0));
    rig.ctrl->closeActiveSubWindow();
    ASSERT_TRUE(rig.settle());
    expectSideBySide(rig, {devices.at(1)->window(), devices.at(2)->window()});
}

// A window closed while its glide, a delayed maximise or a focus request is
// pending is never touched again, deleted at once or not yet.
TEST(HxMultiDevArrange, ClosingWhileAnythingIsPendingNeverTouchesTheWindowAgain)
{
    SceneRig rig({1200, 900});
    const QList<HxMultiDev*> devices = rig.openSeveral(5);
    scatter(windowsOf(devices));
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(rig.ctrl->isAnimating());
    // Lets the event loop run once, so the windows are closed after the glide was started and
    // given a chance to move them.
    QCoreApplication::processEvents();

    QPointer<HxDevItem> deleted = devices.at(1)->window();
    rig.ctrl->closeDevice(devices.at(1));
    // Carries out the posted deletion now, while the glide of the other windows goes on; the
    // guarded pointer turns null when the object is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(deleted.isNull());

    // This window is closed without flushing its deletion, so it still exists while the glide runs
    // on. Its place and transform must stay as they were at the closing.
    QPointer<HxDevItem> kept = devices.at(3)->window();
    rig.ctrl->closeDevice(devices.at(3));
    const QPointF frozen = kept->pos();
    const QTransform frozenTransform = kept->transform();
    ASSERT_TRUE(rig.settle());
    ASSERT_FALSE(kept.isNull()) << "deleted only through the event loop";
    EXPECT_EQ(kept->pos(), frozen);
    EXPECT_EQ(kept->transform(), frozenTransform);

    // A maximise asked for, and a focus request on activity, then the window
    // goes before either runs.
    HxDevItem* maximised = devices.at(0)->window();
    // Queues the maximise. The focus layout comes next because activity has an effect only there
    // and in the maximised layout; without it the focus request below would test nothing.
    emit maximised->requestMaximize(maximised);
    rig.ctrl->arrange(HxMultiDevCtrl::alignFocus);
    rig.ctrl->focusOnActivity(devices.at(4)->window());
    rig.ctrl->closeDevice(devices.at(0));
    rig.ctrl->closeDevice(devices.at(4));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Waits a fixed time, so that the delayed requests for the closed windows come due while the
    // test is still watching.
    pumpUntil([] { return false; }, 300);
    ASSERT_TRUE(rig.settle());
    // Devices 1, 3, 0 and 4 were closed in that order, which leaves only the third one.
    EXPECT_EQ(rig.ctrl->devices(), (QList<HxMultiDev*>{devices.at(2)}));
}

TEST(HxMultiDevArrange, ActivityBringsAWindowForwardOnlyInFocusAndMaximisedLayouts)
{
    SceneRig rig({1200, 900});
    const QList<HxMultiDev*> devices = rig.openSeveral(2);
    rig.ctrl->focusDevice(devices.at(0));
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    rig.ctrl->focusOnActivity(devices.at(1)->window());
    // The request may be handled later, so events are pumped for a while before concluding that
    // the row ignored it.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(rig.ctrl->activeDevice(), devices.at(0)) << "the row ignores activity";

    devices.at(0)->window()->setFocus();
    rig.ctrl->arrange(HxMultiDevCtrl::alignFocus);
    ASSERT_TRUE(rig.settle());
    ASSERT_GT(devices.at(0)->window()->sceneBoundingRect().width(),
              devices.at(1)->window()->sceneBoundingRect().width());
    // Several requests for the same window in quick succession must end like a single one, with
    // that window large.
    for (int i = 0; i < 3; ++i) {
        rig.ctrl->focusOnActivity(devices.at(1)->window());
    }
    // The widths change during the glide, so they count only once it has stopped.
    EXPECT_TRUE(pumpUntil(
        [&] {
            return !rig.ctrl->isAnimating() &&
                   devices.at(1)->window()->sceneBoundingRect().width() >
                       devices.at(0)->window()->sceneBoundingRect().width();
        },
        1000))
        << "in the main slot";
}

// What the pedal reports is set on its panel by its device model; none of it
// is the user's input: in the row the active window stays, and no window is
// selected, focused or blocked from the activity the focus layout follows.
TEST(HxMultiDevArrange, ValuesTheModelSetsOnAPanelNeverMoveTheActivity)
{
    SceneRig rig({1200, 900});
    HxMultiDev* drevon = rig.open(1, 1);
    HxMultiDev* ostrel = rig.open(3, 2);
    ASSERT_TRUE(drevon && ostrel);
    // The cast shares ownership with the base pointer and gives null if the factory made a model
    // of another family, which the next check catches.
    const std::shared_ptr<HxDeviceFamily12> model = std::dynamic_pointer_cast<HxDeviceFamily12>(
        std::shared_ptr<HxDeviceBase>(createDeviceModel(modelConnection(3, allFeatures))));
    ASSERT_TRUE(model);
    ostrel->setPresetDescription(model->presetDescription());
    model->attachFrontPanel(ostrel);
    model->initUi();
    HxFam12GlobalParams globals(model->presetDescription());
    model->attachGlobalParams(&globals);
    ASSERT_TRUE(model->loadPreset(model->presetDescription().defaultPreset()));
    rig.ctrl->focusDevice(drevon);
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.ctrl->activeDevice(), drevon);

    // The default preset under another name, so that the later load brings in a preset that
    // differs from the current one.
    const HxMidiData other = model->presetDescription().renamePreset(
        model->presetDescription().defaultPreset(), QStringLiteral("OTHER"));
    // Each entry is one way for a value to reach the panel. All but the last go through the model;
    // the last calls the panel directly. The lambdas capture by reference and are run while the
    // test's locals still exist.
    const struct
    {
        const char* name;
        std::function<void()> push;
    } pushes[] = {
        {"a knob", [&] { model->midiIn(HxMidiData(hexBytes("B0 0E 40"))); }},
        {"a parameter", [&] { model->midiIn(HxMidiData(hexBytes("B0 1F 14"))); }},
        {"a lamp", [&] { model->midiIn(HxMidiData(hexBytes("F0 00 01 55 12 03 61 01 F7"))); }},
        {"a preset load", [&] { model->loadPreset(other); }},
        {"the heel button", [&] { ostrel->updateHeelToeButtons(0, 13); }},
    };
    for (const auto& p : pushes) {
        SCOPED_TRACE(p.name);
        p.push();
        // Runs whatever the push may have queued, so that a late change of focus or selection
        // would be caught too.
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.ctrl->activeDevice(), drevon);
        EXPECT_FALSE(ostrel->window()->isSelected());
        EXPECT_FALSE(ostrel->window()->hasFocus());
        EXPECT_FALSE(ostrel->window()->focusBlock());
    }

    // The focus layout still follows the pedal's activity, unblocked by what was pushed.
    rig.ctrl->arrange(HxMultiDevCtrl::alignFocus);
    ASSERT_TRUE(rig.settle());
    // Ends in 00 where the lamp message above had 01, so it does not repeat what was already sent.
    model->midiIn(HxMidiData(hexBytes("F0 00 01 55 12 03 61 00 F7")));
    rig.ctrl->focusOnActivity(ostrel->window());
    EXPECT_TRUE(pumpUntil([&] { return ostrel->window()->isSelected(); }, 1000));

    // The user's own turn of a knob does make its window the active one.
    rig.ctrl->focusDevice(drevon);
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_EQ(rig.ctrl->activeDevice(), drevon);
    HxStripItem* knob = ostrel->knob(7);
    ASSERT_GT(knob->frameCount(), 0);
    // Picks a target at least 50 steps away, so the knob really turns: from 61 it goes to 10, from
    // 60 to 110.
    knob->setIndex(knob->index() > 60 ? 10 : 110, true);
    EXPECT_EQ(rig.ctrl->activeDevice(), ostrel);
}

// Recomputes the expected place by hand for a single window, then steps the carousel back by one.
TEST(HxMultiDevArrange, TheCarouselTurnsTheWindowsOnATiltedEllipse)
{
    SceneRig rig;
    HxDevItem* w = rig.openSeveral(1).first()->window();
    rig.ctrl->setIndex(0.25);
    const QRectF bounds = w->sceneBoundingRect();
    const QPointF onEllipse(bounds.width() / 1.2, 0); // a quarter turn
    // The point is turned by -20 degrees about the origin and then shifted by 200 left and up. For
    // a width of 600, (500, 0) becomes about (469.8, -171.0) and then (269.8, -371.0).
    const QPointF tilted = QTransform().rotate(-20).map(onEllipse) - QPointF(200, 200);
    EXPECT_NEAR(w->pos().x(), tilted.x(), tolerance);
    EXPECT_NEAR(w->pos().y(), tilted.y(), tolerance);

    rig.ctrl->cycleAlignment(-1, HxMultiDevCtrl::alignRow);
    // The smaller scale applies as soon as the turn starts, before any events have run.
    EXPECT_EQ(w->scale(), 0.7);
    ASSERT_TRUE(rig.settle());
    // One step back from 0.25. Both numbers are exact in binary, so the comparison needs no
    // tolerance.
    EXPECT_EQ(rig.ctrl->index(), -0.75);
}

} // namespace
