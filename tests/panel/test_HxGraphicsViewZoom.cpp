/*
 * Runs the zoom filter on a real view and reads the outcome from the view's transform and from the
 * scene points under given pixels. Each test holds a set of modifiers through the fixture, then
 * sends wheel, click or drag events to the viewport, where the filter acts on them. The modifier
 * state belongs to the application and outlives a view, so the fixture clears it at its end.
 */
#include "panel/HxGraphicsViewZoom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

// A view of a large scene with the filter armed by Ctrl+Shift, as the main
// window sets it. Modifiers reach the application through key events.
struct ZoomFixture
{
    QGraphicsScene scene{0, 0, 4000, 3000};
    QGraphicsView view{&scene};
    HxGraphicsViewZoom* zoom = new HxGraphicsViewZoom(&view);
    int sceneWheels = 0;

    ZoomFixture()
    {
        view.resize(800, 600);
        // Without scroll bars the viewport keeps its size at any scale, so a zoom cannot shift the
        // points the tests read.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scene.addRect(0, 0, 4000, 3000);
        zoom->setModifiers(Qt::ControlModifier | Qt::ShiftModifier);
        view.show();
        // Starting in the middle leaves room to scroll in every direction, which the drag and the
        // zoom about a point need.
        view.centerOn(2000, 1500);
    }
    // Without this the next test would begin with the modifiers of this one still held.
    ~ZoomFixture() { hold(Qt::NoModifier); }

    // The Shift key just carries the event; the mods passed with it are what the application
    // should record, so Ctrl alone can be held too. The assertion stops a test from going on with
    // other modifiers than it asked for.
    void hold(Qt::KeyboardModifiers mods)
    {
        if (mods == Qt::NoModifier) {
            QTest::keyRelease(view.viewport(), Qt::Key_Shift, mods);
        } else {
            QTest::keyPress(view.viewport(), Qt::Key_Shift, mods);
        }
        ASSERT_EQ(QApplication::keyboardModifiers(), mods);
    }
    // The horizontal factor stands for the whole scale, as the view is neither rotated nor
    // stretched.
    double scale() const { return view.transform().m11(); }
    // Sends the modifiers the application holds at this moment, so hold() has to come first.
    bool wheel(QPoint at, int delta)
    {
        QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, QApplication::keyboardModifiers(), Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(view.viewport(), &event);
        return event.isAccepted();
    }
    void moveTo(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton,
                         QApplication::keyboardModifiers());
        QApplication::sendEvent(view.viewport(), &move);
    }
};

TEST(HxGraphicsViewZoom, OneWheelNotchWithTheModifiersZoomsByTheBase)
{
    ZoomFixture f;
    QSignalSpy zoomed(f.zoom, &HxGraphicsViewZoom::zoomed);
    f.hold(Qt::ControlModifier | Qt::ShiftModifier);
    f.wheel({400, 300}, 120);
    // One notch is a delta of 120, and each unit multiplies the scale by 1.0015.
    EXPECT_NEAR(f.scale(), std::pow(1.0015, 120), 1e-9);
    EXPECT_NEAR(f.scale(), 1.197, 1e-3);
    EXPECT_EQ(zoomed.count(), 1);
}

TEST(HxGraphicsViewZoom, OnlyTheExactModifiersArmIt)
{
    // The match is exact: nothing held and Ctrl alone are too little, and Ctrl+Shift with Alt
    // added is too much.
    for (Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
          Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier}) {
        ZoomFixture f;
        f.hold(mods);
        f.wheel({400, 300}, 120);
        EXPECT_DOUBLE_EQ(f.scale(), 1.0) << int(mods);
    }
}

TEST(HxGraphicsViewZoom, ClicksZoomAndARightDragPans)
{
    ZoomFixture f;
    f.hold(Qt::ControlModifier | Qt::ShiftModifier);
    const Qt::KeyboardModifiers mods = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::mouseClick(f.view.viewport(), Qt::RightButton, mods, {400, 300});
    // A click counts as a delta of 200: the right button shrinks to 1.0015 to the power -200,
    // about 0.741, and the left button multiplies that back to 1.
    EXPECT_NEAR(f.scale(), std::pow(1.0015, -200), 1e-9);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, mods, {400, 300});
    EXPECT_NEAR(f.scale(), 1.0, 1e-9);

    const QPointF centreBefore = f.view.mapToScene(f.view.viewport()->rect().center());
    QTest::mousePress(f.view.viewport(), Qt::RightButton, mods, {400, 300});
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 250), Qt::RightButton, Qt::RightButton, mods);
    QApplication::sendEvent(f.view.viewport(), &move);
    QTest::mouseRelease(f.view.viewport(), Qt::RightButton, mods, {300, 250});
    EXPECT_NEAR(f.scale(), 1.0, 1e-9) << "a drag does not zoom";
    const QPointF centreAfter = f.view.mapToScene(f.view.viewport()->rect().center());
    // The pointer goes 100 pixels left and 50 up, and the scene goes with it, so the centre lands
    // 100 further right and 50 further down. At scale 1 a pixel is one scene unit.
    EXPECT_NEAR(centreAfter.x() - centreBefore.x(), 100, 2);
    EXPECT_NEAR(centreAfter.y() - centreBefore.y(), 50, 2);
}

TEST(HxGraphicsViewZoom, TheScenePointUnderTheMouseStaysThere)
{
    ZoomFixture f;
    f.moveTo({600, 150});
    const QPointF under = f.view.mapToScene(QPoint(600, 150));
    f.hold(Qt::ControlModifier | Qt::ShiftModifier);
    // Two notches bring the scale to about 1.43. The view scrolls by whole pixels, hence the
    // tolerance of 3 units below.
    f.wheel({600, 150}, 240);
    const QPointF after = f.view.mapToScene(QPoint(600, 150));
    EXPECT_NEAR(after.x(), under.x(), 3);
    EXPECT_NEAR(after.y(), under.y(), 3);
}

TEST(HxGraphicsViewZoom, ZoomStaysWithinWhatTheViewCanShow)
{
    ZoomFixture f;
    // Fifty doublings go far past any useful scale, so the loop is sure to end at the limit; the
    // fifty halvings do the same downwards.
    for (int i = 0; i < 50; ++i) {
        f.zoom->zoom(2.0);
    }
    EXPECT_DOUBLE_EQ(f.scale(), HxGraphicsViewZoom::maximumScale);
    for (int i = 0; i < 50; ++i) {
        f.zoom->zoom(0.5);
    }
    EXPECT_DOUBLE_EQ(f.scale(), f.zoom->minimumScale());
    // The whole scene fits in a quarter of the viewport at the least.
    const QSizeF viewport = f.view.viewport()->size();
    const QRectF scene = f.scene.itemsBoundingRect();
    // The tighter of the two directions decides. With 800 by 600 against 4000 by 3000 the scene
    // fits at about 0.2, so the limit is about 0.05.
    EXPECT_DOUBLE_EQ(
        f.scale(),
        std::min(viewport.width() / scene.width(), viewport.height() / scene.height()) / 4);
}

} // namespace
