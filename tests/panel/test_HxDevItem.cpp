/*
 * Exercises a panel window in a scene by sending it drag, drop, mouse and hover events directly,
 * then counting the signals it emits. Presets dragged within the program are judged during the
 * event itself, whereas dropped files are read later from the event loop, so those tests have to
 * pump events before they look at the result. Later tests render the scene to compare the title
 * bar of an active and an inactive window, and check the product name chosen for an id.
 */
#include "panel/HxDevItem.h"
#include "panel/HxFrontPanelBuilder.h"
#include "panel/HxPanelDescriptors.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

constexpr HxFidPid_t kelvane = 0x120002;

// Builds a 650 byte message framed by F0 and F7, with the product in byte 5 and zeros in the bytes
// not set here. A window made for 0x120002 takes product 2 and refuses 1 and 3. No checksum is
// computed, so these tests do not depend on one.
QByteArray presetOf(int product)
{
    QByteArray preset(650, '\0');
    preset[0] = char(0xF0);
    preset[1] = 0x00;
    preset[2] = 0x01;
    preset[3] = 0x55;
    preset[4] = 0x12;
    preset[5] = char(product);
    preset[649] = char(0xF7);
    return preset;
}

std::unique_ptr<QMimeData> presetDrag(int product)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The byte array goes first and the point second; a QDataStream has to be read back in the
    // order it was written.
    out << presetOf(product) << QPoint(0, 0);
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("text/hx-preset-text"), data);
    return mime;
}

// The signal handlers capture this, so a fixture must not be copied or moved. The window belongs
// to the scene, which deletes it unless a test has done so before. It is also the context of the
// connections, so they end with it.
struct WindowFixture
{
    QGraphicsScene scene;
    HxDevItem* window;
    std::vector<HxMidiDataList_t> drops;
    QStringList messages;
    int activations = 0;
    int closes = 0;

    WindowFixture()
    {
        HxDevGUIInfo d;
        panelDescriptor(kelvane, QStringLiteral("ESN"), QStringLiteral("Kelvane"), &d);
        window = createDevicePanel(&scene, d);
        QObject::connect(window, &HxDevItem::midiDataListDrop, window,
                         [this](HxMidiDataList_t list, HxDevItem*) { drops.push_back(list); });
        QObject::connect(window, &HxDevItem::statMessage, window,
                         [this](QString m) { messages << m; });
        QObject::connect(window, &HxDevItem::activateMe, window, [this] { ++activations; });
        QObject::connect(window, &HxDevItem::closeMe, window, [this] { ++closes; });
    }
    bool dragMove(const QMimeData* mime)
    {
        QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDragMove);
        event.setMimeData(mime);
        event.setPossibleActions(Qt::CopyAction);
        event.setProposedAction(Qt::CopyAction);
        event.setAccepted(true); // as the scene sends it: an item refuses by ignoring
        // Sending straight to the window skips the scene's own search for the item under the
        // pointer, so no view and no position are needed.
        scene.sendEvent(window, &event);
        return event.isAccepted();
    }
    void drop(const QMimeData* mime)
    {
        QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
        event.setMimeData(mime);
        event.setPossibleActions(Qt::CopyAction);
        event.setProposedAction(Qt::CopyAction);
        scene.sendEvent(window, &event);
    }
    void mouse(QEvent::Type type, QPointF pos)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setPos(pos);
        // The scene does not fill in positions for an event sent directly to an item, so both the
        // item and the scene position are set here.
        event.setScenePos(window->mapToScene(pos));
        event.setButton(Qt::LeftButton);
        // The button that caused the event is given by button(), while buttons() lists those still
        // held down, which is none after a release.
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        scene.sendEvent(window, &event);
    }
    void hover(QPointF pos)
    {
        QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
        event.setPos(pos);
        scene.sendEvent(window, &event);
    }
    void pump(int ms)
    {
        QElapsedTimer t;
        t.start();
        // The clock decides when to stop, not an empty queue, so timers and network replies that
        // come due within ms are still delivered.
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

TEST(HxDevItem, APresetOfItsOwnModelIsAcceptedOnDragAndDrop)
{
    WindowFixture f;
    const auto own = presetDrag(2);
    EXPECT_TRUE(f.dragMove(own.get()));
    // The drag move alone has already activated the window, before anything is dropped.
    EXPECT_EQ(f.activations, 1);
    f.drop(own.get());
    ASSERT_EQ(f.drops.size(), 1u);
    EXPECT_EQ(f.drops[0].first().bytes(), presetOf(2));
}

TEST(HxDevItem, APresetOfAnotherModelIsRefusedOnDragAndDrop)
{
    WindowFixture f;
    const auto other = presetDrag(3);
    EXPECT_FALSE(f.dragMove(other.get()));
    // The drop is sent although the drag was refused, which shows that the drop checks the product
    // again for itself.
    f.drop(other.get());
    EXPECT_TRUE(f.drops.empty());
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("DROP ON Kelvane WAS REJECTED")});
}

TEST(HxDevItem, PlainTextIsRefused)
{
    WindowFixture f;
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(f.dragMove(&text));
    f.drop(&text);
    EXPECT_TRUE(f.drops.empty());
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("DROP ON Kelvane WAS REJECTED")});
}

// Dropped files are read from the event loop through the reader the window
// is given; a firmware image passes whatever its family, other pedals' data
// does not.
TEST(HxDevItem, DroppedFilesPassWhenTheyAreFirmwareOrThisModelsPresets)
{
    // Two short messages framed by F0 and F7 are followed by 1200 filler bytes. Byte 4 is 0x42
    // here, where presetOf writes 0x12.
    QByteArray firmware = QByteArray::fromHex("F00001554211F7F00001554201F7");
    firmware.append(QByteArray(1200, '\x10'));
    const struct
    {
        QByteArray message;
        bool passes;
    } cases[] = {{firmware, true}, {presetOf(2), true}, {presetOf(1), false}};
    for (const auto& c : cases) {
        WindowFixture f;
        // This reader stands in for the real one, so the path below is never opened. The reference
        // to c is valid because the window goes at the end of the same loop pass.
        f.window->setDropReader([&c](const QMimeData& mime) {
            EXPECT_TRUE(mime.hasUrls());
            return HxMidiDataList_t{HxMidiData(c.message)};
        });
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/some.syx"))});
        // The drag is accepted in all three cases, even for the preset of product 1. During a drag
        // the window goes by the URLs alone; the contents are judged once the reader has returned
        // them.
        EXPECT_TRUE(f.dragMove(&files));
        f.drop(&files);
        EXPECT_TRUE(f.drops.empty()) << "read from the event loop, not inside the drop";
        // The refused case needs the full pump too, since an early look would find no drop in any
        // case.
        f.pump(150);
        EXPECT_EQ(f.drops.size(), c.passes ? 1u : 0u);
    }
}

TEST(HxDevItem, ADroppedPresetFileIsReadByThePresetLibrary)
{
    QTemporaryDir dir;
    const HxPresetDescription description(2, 0x12);
    // No reader is set in this test, so the window's own one opens the file. Product 2 matches the
    // window and the checksum is filled in.
    const HxMidiData preset = description.withChecksum(description.defaultPreset());
    QFile file(dir.filePath(QStringLiteral("kelvane.syx")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(preset.bytes());
    // Closing flushes the bytes to disk before the window reads them.
    file.close();

    WindowFixture f;
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(file.fileName())});
    f.drop(&files);
    // Waits at most 100 rounds of 20 ms, about two seconds, and stops as soon as the drop arrives.
    for (int i = 0; i < 100 && f.drops.empty(); ++i) {
        f.pump(20);
    }
    ASSERT_EQ(f.drops.size(), 1u);
    EXPECT_EQ(f.drops[0].first().bytes(), preset.bytes());
}

// The window closes while the drop is still being handled: in the flash
// that starts the drop, or while the dropped URL's download waits for a slow
// server. Nothing is handed on, and nothing of the window is touched.
TEST(HxDevItem, AWindowClosedWhileItsDropIsHandledGetsNothingAndIsNotTouched)
{
    const HxPresetDescription description(2, 0x12);
    TestHttpServer server;
    ASSERT_TRUE(server.start());
    TestHttpServer::Route slow;
    slow.body = description.withChecksum(description.defaultPreset()).bytes();
    // The reply takes 400 ms and the window closes after 150 ms, so the close falls inside the
    // wait for the download.
    slow.delayMs = 400;
    server.serve(QStringLiteral("/slow.syx"), slow);

    const struct
    {
        const char* when;
        int closeAfterMs; // -1: in the events the drop's flash lets run
        const char* logged;
    } cases[] = {{"in the flash", -1, "Drop not taken: the pedal's window closed"},
                 {"while the download waits", 150,
                  "Dropped files not handed on: the pedal's window closed while they were read"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        LogCapture log;
        WindowFixture f;
        // Declared after the fixture and so destroyed before it. A close that has not run yet is
        // cancelled with its context and cannot reach a fixture that is gone.
        QObject context;
        auto close = [&f] {
            // Deleting the item also takes it out of the scene, so the scene does not delete it a
            // second time.
            delete f.window;
            f.window = nullptr;
        };
        if (c.closeAfterMs < 0) {
            // The queued call runs the next time events are processed. The drop does that itself
            // during its flash, so the window is gone before the drop has finished.
            QMetaObject::invokeMethod(&context, close, Qt::QueuedConnection);
        } else {
            QTimer::singleShot(c.closeAfterMs, &context, close);
        }
        QMimeData files;
        files.setUrls({server.qurl(QStringLiteral("/slow.syx"))});
        f.drop(&files);
        // The log line marks the end of the handling, so the checks below wait for it rather than
        // for a fixed time.
        for (int i = 0; i < 100 && !log.has(QLatin1String(c.logged)); ++i) {
            f.pump(20);
        }
        EXPECT_EQ(f.window, nullptr);
        EXPECT_TRUE(f.drops.empty());
        EXPECT_TRUE(log.has(QLatin1String(c.logged)));
    }
}

TEST(HxDevItem, ReleasingOnTheCloseButtonClosesDraggingOffDoesNot)
{
    WindowFixture f;
    // The close button's place follows from the bar's geometry, which therefore has to be set
    // before closeRect is read.
    f.window->titleBar()->setGeometry(f.window->shape().boundingRect());
    const QPointF close = f.window->titleBar()->closeRect().center();
    const QPointF away = close + QPointF(-600, 300);

    f.hover(close);
    f.mouse(QEvent::GraphicsSceneMousePress, close);
    f.mouse(QEvent::GraphicsSceneMouseMove, away);
    f.mouse(QEvent::GraphicsSceneMouseRelease, away);
    EXPECT_EQ(f.closes, 0);

    // The second round starts after an abandoned press; a count of exactly 1 shows that nothing
    // was left over from it.
    f.hover(close);
    f.mouse(QEvent::GraphicsSceneMousePress, close);
    f.mouse(QEvent::GraphicsSceneMouseRelease, close);
    EXPECT_EQ(f.closes, 1);
}

TEST(HxDevItem, DraggingWorksInASceneWithoutAView)
{
    WindowFixture f;
    f.mouse(QEvent::GraphicsSceneMousePress, {1000, 500});
    f.mouse(QEvent::GraphicsSceneMouseMove, {1100, 600});
    f.mouse(QEvent::GraphicsSceneMouseRelease, {1100, 600});
    // The press, the move and the release together activate the window once.
    EXPECT_EQ(f.activations, 1);
}

TEST(HxDevItem, TheWindowKnowsItsProductAndOutline)
{
    WindowFixture f;
    EXPECT_EQ(f.window->productName(), QStringLiteral("Kelvane"));
    // 65548 is QGraphicsItem::UserType, 65536, plus 12. The number has to stay unique among the
    // item types for casts by type to work.
    EXPECT_EQ(f.window->type(), 65548);
    // The shape leaves out the margins of the outline.
    const QRectF outline = f.window->shapeRect();
    // The margin is 100 at the left, right and bottom, and none at the top.
    EXPECT_EQ(f.window->shape().boundingRect(), outline.adjusted(100, 0, -100, -100));
    EXPECT_TRUE(f.window->boundingRect().contains(outline));
}

} // namespace

namespace {

QImage renderWindow(QGraphicsScene& scene, const QRectF& rect)
{
    // The image is as large as the scene rectangle, so one scene unit becomes one pixel. Filling
    // it with black keeps unpainted parts from counting as bright.
    QImage image(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    scene.render(&p, QRectF(QPointF(0, 0), rect.size()), rect);
    return image;
}

// Pixels near white in the second picture that were not in the first.
int newlyBright(const QImage& before, const QImage& after, const QRect& area)
{
    int count = 0;
    // bottom() and right() of a QRect are the last pixels inside it, hence <=. The area must lie
    // within both images, as pixel() gives no valid colour outside them.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += QColor(after.pixel(x, y)).lightness() > 200 &&
                             QColor(before.pixel(x, y)).lightness() <= 200
                         ? 1
                         : 0;
        }
    }
    return count;
}

} // namespace

// The active window's title bar shows above the panel's artwork: its bar,
// the pedal's name and the close button; an inactive window shows none.
TEST(HxDevItem, TheActiveWindowShowsItsTitleAndCloseButton)
{
    WindowFixture f;
    f.window->titleBar()->setTitle(QStringLiteral("Kelvane"));
    // A panel set on an inactive scene stays inactive until the scene is activated. There is no
    // view here to do that, so the event is sent by hand.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&f.scene, &activate);
    const QRectF area = f.window->sceneBoundingRect();
    // Activating the scene may activate a panel with it, so the panel is cleared before the first
    // picture is taken.
    f.scene.setActivePanel(nullptr);
    ASSERT_EQ(f.scene.activePanel(), nullptr);
    const QImage inactive = renderWindow(f.scene, area);
    f.scene.setActivePanel(f.window);
    ASSERT_EQ(f.scene.activePanel(), f.window);
    const QImage active = renderWindow(f.scene, area);

    const HxItemTitleBar& bar = *f.window->titleBar();
    // renderWindow puts the top left of area at pixel (0, 0), so this shift turns scene
    // coordinates into image pixels.
    const QPoint offset = (-area.topLeft()).toPoint();
    ASSERT_FALSE(bar.closeIcon().isNull());
    const QRect close = bar.closeRect().toRect().translated(offset);
    EXPECT_GT(newlyBright(inactive, active, close), 100) << "the close icon's cross";
    const QRect title =
        QRectF(bar.textRect().left(), bar.textRect().top(), 400, bar.textRect().height())
            .toRect()
            .translated(offset);
    EXPECT_GT(newlyBright(inactive, active, title), 50) << "the title";
}

// A window of a product Kavri does not know goes by its own name rather than
// passing for one of the pedals.
TEST(HxDevItem, AWindowNamesItsPedalAndAnUnknownProductNoPedal)
{
    // The whole id counts, not just its low part: 0x130003 ends like 0x120003 but keeps the
    // descriptor's own name.
    const struct
    {
        HxFidPid_t fidPid;
        const char* name;
    } cases[] = {{0x120001, "Drevon"},  {0x120002, "Kelvane"}, {0x120003, "Ostrel"},
                 {0x120004, "Pedal X"}, {0x130003, "Pedal X"}, {0x000000, "Pedal X"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fidPid);
        HxDevGUIInfo d;
        d.fidPid = c.fidPid;
        d.deviceName = QStringLiteral("Pedal X");
        HxDevItem window;
        window.setDescriptor(d);
        EXPECT_EQ(window.productName(), QString::fromLatin1(c.name));
    }
}
