/*
 * Drives the main window inside the test process: default geometry, the search for the artwork
 * file, start and end, overlay and splash, stored settings, log viewer, zoom choice and artwork
 * decoding. The MainWindow fixture sets up folders and a working folder with the artwork before a
 * test makes its window. show() merely queues the start-up work, so a test must run the event
 * loop, itself or through showStarted, before it looks at the overlay, splash or device manager.
 * Tests of stored choices make several windows in turn, with the settings as the link between
 * them.
 */
#include "app/HUD.h"
#include "app/HxApplicationSetup.h"
#include "app/HxDataFolders.h"
#include "app/HxDockWidget.h"
#include "app/HxResourceLocation.h"
#include "app/HxSplashScreen.h"
#include "app/MdiMainWindow.h"
#include "connection/HxDeviceMgr.h"
#include "diagnostics/HxLogDialog.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxFrontPanelBuilder.h"
#include "panel/HxGraphicsView.h"
#include "panel/HxImageTable.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"
#include "panel/HxPixmapLoader.h"
#include "resources/KavriResources.h"

#include "tests/app/AppTestSupport.h"
#include "tests/devices/ModelConnection.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

namespace {

// The built-in images (splash, pedal pictures), as main registers them.
const bool builtInImagesRegistered = (initKavriResources(), true);

// Closes the first modal box that opens and keeps its title and text.
struct ModalBoxWatcher
{
    QString title;
    QString text;
    QTimer timer;

    // The box runs its own event loop inside the call under test, so the test cannot reach it
    // directly. A timer still fires in that loop, which is why the watcher must exist before the
    // call.
    ModalBoxWatcher()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No box is open yet, or another kind of dialog is: look again at the next tick.
            if (!box) {
                return;
            }
            // Title and text are copied before accept(), because the box may be gone once its loop
            // ends.
            title = box->windowTitle();
            text = box->text();
            timer.stop();
            box->accept();
        });
        timer.start();
    }
};

} // namespace

TEST(MainWindowGeometry, DefaultIsFourFifthsOfTheScreenCentred)
{
    // For 801 by 601, four fifths are 640.8 by 480.8, cut to 640 by 480. The centre (400, 300)
    // less half of that gives (80, 60). The third screen begins at x = 1920, which shows that the
    // screen's own origin is counted in.
    const struct
    {
        QRect screen;
        QRect window;
    } cases[] = {
        // QRect's centre of an even size is the pixel left of and above the middle.
        {{0, 0, 1920, 1080}, {959 - 768, 539 - 432, 1536, 864}},
        {{0, 0, 2048, 1152}, {1023 - 819, 575 - 460, 1638, 921}},
        {{1920, 0, 1280, 1024}, {2559 - 512, 511 - 409, 1024, 819}},
        {{0, 0, 801, 601}, {80, 60, 640, 480}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MdiMainWindow::defaultGeometry(c.screen), c.window) << c.screen.width();
    }
}

TEST(ResourceLocation, TheFirstFolderHoldingTheFileWins)
{
    QTemporaryDir working;
    QTemporaryDir beside;
    // The order is the point here. The file is first put in the later folder, which shows that the
    // search goes on, and then in the earlier one too, which shows that the earlier one wins.
    const QStringList folders = {working.path(), beside.path()};
    EXPECT_TRUE(locateResourceFile(QStringLiteral("res.rcc"), folders).isEmpty());

    QFile::copy(QStringLiteral(KAVRI_RES_RCC), beside.filePath(QStringLiteral("res.rcc")));
    EXPECT_EQ(locateResourceFile(QStringLiteral("res.rcc"), folders),
              beside.filePath(QStringLiteral("res.rcc")));

    QFile::copy(QStringLiteral(KAVRI_RES_RCC), working.filePath(QStringLiteral("res.rcc")));
    EXPECT_EQ(locateResourceFile(QStringLiteral("res.rcc"), folders),
              working.filePath(QStringLiteral("res.rcc")));

    // A folder of that name is not the file.
    QTemporaryDir odd;
    // The name exists but is a directory, so a test for mere existence would wrongly accept it.
    QDir(odd.path()).mkdir(QStringLiteral("res.rcc"));
    EXPECT_TRUE(locateResourceFile(QStringLiteral("res.rcc"), {odd.path()}).isEmpty());

    EXPECT_EQ(resourceFolders(),
              QStringList({QDir::currentPath(), QCoreApplication::applicationDirPath()}));
}

TEST(MainWindowStart, WithoutTheResourceFileItSaysSoAndEndsWithMinusOne)
{
    AppTestFolders folders;
    WorkingFolder working(false);
    // The program's own folder is searched too. With a copy there the window would start and its
    // event loop would hold the test.
    ASSERT_FALSE(
        QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/res.rcc")));
    ModalBoxWatcher box;
    EXPECT_EQ(runMainWindow(), -1);
    EXPECT_EQ(box.title, QStringLiteral("Application Resource Missing"));
    EXPECT_EQ(box.text, QStringLiteral("There is an issue with the application installation.\n\n"
                                       "mapRoot: res.rcc"));
    // Widgets of earlier tests may still be around, so the check looks for a main window and not
    // for an empty list alone.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().cbegin(),
                             QApplication::topLevelWidgets().cend(),
                             [](QWidget* w) { return qobject_cast<MdiMainWindow*>(w); }));
    // The folders made before the check stay.
    EXPECT_TRUE(QFileInfo(folders.path(QStringLiteral("appdata/updates"))).isDir());
}

TEST(MainWindowStart, RunsAndEndsWithZeroWhenClosed)
{
    AppTestFolders folders;
    WorkingFolder working(true);
    // runMainWindow does not return until the window is closed, so the close has to come from a
    // timer inside its event loop.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // The overlay appears with the start-up work, so waiting for it keeps the window from
            // being closed before that has run.
            if (auto* window = qobject_cast<MdiMainWindow*>(widget); window && window->hud()) {
                window->close();
            }
        }
    });
    closer.start();
    EXPECT_EQ(runMainWindow(), 0);
    // The last window's close may leave a quit request behind for a loop that
    // has ended; the next test's window must not get it.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("geometry")));
}

namespace {

struct MainWindow : ::testing::Test
{
    // Both are made before the test body and outlive the window declared in it, so the window can
    // still write its settings and log while it is destroyed.
    AppTestFolders folders;
    WorkingFolder working{true};
};

} // namespace

TEST_F(MainWindow, ConstructionMakesFoldersLogAndTheEmptyShell)
{
    MdiMainWindow window;
    ASSERT_FALSE(window.quitRequested());

    const HxDataFolders& made = HxDataFolders::current();
    EXPECT_EQ(made.appData, folders.path(QStringLiteral("appdata")));
    for (const QString& folder : {made.userData, made.backup, made.updates, made.downloads}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    }
    qCWarning(hxlib_errors) << "a line for the log file";
    EXPECT_TRUE(QFileInfo::exists(folders.path(QStringLiteral("appdata/KavriTests.log"))));

    EXPECT_EQ(window.centralWidget(), window.view());
    EXPECT_EQ(window.view()->scene(), window.scene());
    EXPECT_EQ(window.view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Ready"));
    EXPECT_EQ(window.minimumSize(), QSize(1200, 700));
    EXPECT_EQ(window.sizeHint(), window.defaultSize());
    // Position and size are asked for separately but must together make up the rectangle computed
    // for the primary screen.
    EXPECT_EQ(QRect(window.defaultPos(), window.defaultSize()),
              MdiMainWindow::defaultGeometry(QGuiApplication::primaryScreen()->geometry()));
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Monospace"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(53, 53, 53));
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Text),
              QColor(90, 90, 90, 210));

    const struct
    {
        HxDockWidget* dock;
        const char* title;
        const char* objectName;
        Qt::DockWidgetArea area;
    } docks[] = {
        {window.deviceDetailsDock(), "Device Details", "DeviceDetailsDock",
         Qt::RightDockWidgetArea},
        {window.collectionsDock(), "Preset Collections", "presetCollectionDoc",
         Qt::LeftDockWidgetArea},
    };
    for (const auto& d : docks) {
        ASSERT_NE(d.dock, nullptr);
        EXPECT_EQ(d.dock->windowTitle(), QString::fromLatin1(d.title));
        EXPECT_EQ(d.dock->objectName(), QString::fromLatin1(d.objectName));
        EXPECT_EQ(window.dockWidgetArea(d.dock), d.area);
        // One allowed area and no movable or floatable feature: the user can close the dock but
        // not drag it elsewhere.
        EXPECT_EQ(d.dock->allowedAreas(), d.area);
        EXPECT_EQ(d.dock->features(), QDockWidget::DockWidgetClosable);
        // A dock with a title bar widget of its own no longer draws windowTitle() itself, so the
        // label has to carry the same text.
        auto* titleBar = qobject_cast<QLabel*>(d.dock->titleBarWidget());
        ASSERT_NE(titleBar, nullptr);
        EXPECT_EQ(titleBar->text(), QString::fromLatin1(d.title));
    }
    EXPECT_EQ(window.hud(), nullptr) << "the overlay comes with the first show";
    EXPECT_EQ(window.splash(), nullptr);
}

TEST(DockTitleBar, ColourIsTheWindowColourLighter)
{
    // A fifth lighter: 60 becomes 72, which is 48 in hex, and 53 becomes 63.6, rounded to 64,
    // which is 40. The alpha value comes first in the text and is kept: 128 is 80 in hex.
    EXPECT_EQ(HxDockWidget::titleBarColour(QColor(60, 60, 60)), QStringLiteral("#ff484848"));
    EXPECT_EQ(HxDockWidget::titleBarColour(QColor(53, 53, 53, 128)), QStringLiteral("#80404040"));
}

TEST_F(MainWindow, FirstShowBringsOverlayAndSplashOnce)
{
    MdiMainWindow window;
    window.show();
    // The window is up before the start-up work, which the event loop runs next.
    EXPECT_EQ(window.hud(), nullptr);
    EXPECT_EQ(window.deviceMgr(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return window.hud() != nullptr; }));
    ASSERT_NE(window.splash(), nullptr);
    EXPECT_TRUE(window.splash()->isVisible());
    // The splash was shown, so the overlay repeats that the scan has begun.
    const QString version = QCoreApplication::applicationVersion();
    EXPECT_EQ(window.splash()->message(),
              QStringLiteral("Kavri v%1 is looking for Velmari pedals...").arg(version));
    EXPECT_EQ(window.hud()->message(),
              QStringLiteral("Kavri v%1 is Looking for Velmari MIDI devices...").arg(version));
    EXPECT_EQ(window.hud()->parentWidget(), &window);
    ASSERT_NE(window.deviceMgr(), nullptr);

    // The pointers are kept to compare after a second show: a repeated start-up would make a new
    // overlay or device manager.
    HUD* hud = window.hud();
    window.hide();
    EXPECT_FALSE(window.splash()->isVisible());
    HxDeviceMgr* mgr = window.deviceMgr();
    window.show();
    // Runs what the second show may have queued; without it the comparison would pass before a
    // repeated start-up had its turn.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.hud(), hud);
    EXPECT_EQ(window.deviceMgr(), mgr);

    // The connection check window it keeps stays out of sight.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.connectionCheck().owner(), &window);
    EXPECT_FALSE(window.connectionCheck().view().isVisible());
}

TEST_F(MainWindow, AWindowHiddenBeforeItsStartUpRanStartsAtItsNextShow)
{
    MdiMainWindow window;
    window.show();
    // No events run between show and hide, so the queued start-up meets a hidden window. It must
    // not count as done then, or the next show would bring neither overlay nor splash.
    window.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.hud(), nullptr);
    EXPECT_EQ(window.splash(), nullptr) << "no splash over a hidden window";
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return window.hud() != nullptr; }));
    EXPECT_TRUE(window.splash()->isVisible());
}

TEST_F(MainWindow, APressOnTheWindowFadesTheSplash)
{
    MdiMainWindow window;
    showStarted(window);
    ASSERT_TRUE(window.splash()->isVisible());
    // The press is sent to the window itself and not to the splash, which has a click handler of
    // its own.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    EXPECT_EQ(window.focusArea(), 1);
    EXPECT_TRUE(processEventsUntil([&] { return window.splash()->isHidden(); }));

    // From now on the overlay carries the messages.
    EXPECT_FALSE(window.showSplashMessage(QStringLiteral("Loading...")));
}

TEST_F(MainWindow, FirstStartTakesTheDefaultGeometryAndSettingsComeBack)
{
    // Lives outside the block so that it outlasts the first window. The second one then has just
    // the stored settings to go by.
    QRect placed;
    {
        MdiMainWindow window;
        window.readSettings();
        EXPECT_EQ(window.pos(), window.defaultPos());
        window.setGeometry(120, 90, 1300, 760);
        // Taken out before the settings are written, so that the stored layout has no place for
        // this dock.
        window.removeDockWidget(window.collectionsDock());
        // Read back instead of repeating the numbers above, since the platform may adjust what was
        // asked for.
        placed = window.geometry();
        window.writeSettings();
    }
    QSettings settings;
    EXPECT_TRUE(settings.contains(QStringLiteral("windowState")));
    EXPECT_FALSE(settings.childGroups().contains(QStringLiteral("DeviceEsnSpecific")))
        << "the group is opened and closed, holding nothing";

    MdiMainWindow again;
    again.readSettings();
    EXPECT_EQ(again.geometry(), placed);
    // A dock the stored layout does not place goes back to its own side.
    EXPECT_EQ(again.dockWidgetArea(again.collectionsDock()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(again.dockWidgetArea(again.deviceDetailsDock()), Qt::RightDockWidgetArea);
}

TEST_F(MainWindow, RendersTheEmptyShell)
{
    MdiMainWindow window;
    showStarted(window);
    const QImage splash = window.splash()->grab().toImage();
    EXPECT_FALSE(splash.isNull());
    EXPECT_LE(splash.width(), window.width());
    window.splash()->hide();
    QCoreApplication::processEvents();
    const QImage shot = window.grab().toImage();
    // KAVRI_APP_SHOT=/tmp/kavri.png keeps both pictures for a person to look at.
    const QString out = qEnvironmentVariable("KAVRI_APP_SHOT");
    if (!out.isEmpty()) {
        shot.save(out);
        // The copy is needed because replace() changes the string it is called on. /tmp/kavri.png
        // gives /tmp/kavri-splash.png for the second picture.
        splash.save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-splash.png")));
    }
    // grab() works in device pixels, so on a scaled screen the picture is larger than the window
    // by that ratio.
    ASSERT_EQ(shot.size(), window.size() * shot.devicePixelRatio());
    // The window's dark palette, and a status line with text on it.
    const QRect status = window.statusBar()->geometry();
    // Counts light pixels along the middle row of the status bar, in its first 200 pixels. More
    // than 3 means that strokes of text cross the row, whatever the font.
    int lit = 0;
    for (int x = status.left(); x < status.left() + 200; ++x) {
        lit += qGray(shot.pixel(x, status.center().y())) > 120 ? 1 : 0;
    }
    EXPECT_GT(lit, 3) << "\"Ready\" is drawn";
    EXPECT_LT(qGray(shot.pixel(window.width() / 2, window.height() / 2)), 90);
}

TEST_F(MainWindow, TheLogViewerComesBackAsTheLastCloseLeftIt)
{
    {
        MdiMainWindow window;
        showStarted(window);
        EXPECT_EQ(window.logDialog(), nullptr) << "hidden at the first start";
        window.close();
        EXPECT_FALSE(QSettings().childGroups().contains(QStringLiteral("logdialog")))
            << "a viewer never opened leaves no keys";
    }
    // Set by hand, as if an earlier run had ended with the viewer open.
    QSettings().setValue(QStringLiteral("logdialog/visible"), true);
    {
        MdiMainWindow window;
        showStarted(window);
        ASSERT_NE(window.logDialog(), nullptr);
        EXPECT_TRUE(window.logDialog()->isVisible());
        window.close();
        // Closing the window hides the viewer as well, yet the stored value checked below stays
        // true. The state therefore has to be taken before the viewer is hidden.
        EXPECT_FALSE(window.logDialog()->isVisible());
    }
    EXPECT_TRUE(QSettings().value(QStringLiteral("logdialog/visible")).toBool());
    EXPECT_TRUE(QSettings().contains(QStringLiteral("logdialog/geometry")));
    {
        MdiMainWindow window;
        showStarted(window);
        // Hidden by request before the close, in contrast to the viewer that goes down with the
        // window, so false is stored.
        window.showLogDialog(false);
        window.close();
    }
    EXPECT_FALSE(QSettings().value(QStringLiteral("logdialog/visible")).toBool());
}

TEST_F(MainWindow, TheDiagnosticsCheckFollowsTheLogViewer)
{
    QSettings().setValue(QStringLiteral("logdialog/visible"), true);
    MdiMainWindow window;
    QAction* diagnostics = nullptr;
    // The action is found by its text, and before the window is shown, so it must exist from
    // construction on.
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("Diagnostics")) {
            diagnostics = action;
        }
    }
    ASSERT_NE(diagnostics, nullptr);
    showStarted(window);
    ASSERT_NE(window.logDialog(), nullptr);
    ASSERT_TRUE(window.logDialog()->isVisible());
    // If the check were out of step with the viewer, the first use would merely bring the two
    // together and the user would see nothing happen.
    EXPECT_TRUE(diagnostics->isChecked()) << "shown at start, so checked";
    // One use each way.
    diagnostics->trigger();
    EXPECT_FALSE(window.logDialog()->isVisible());
    diagnostics->trigger();
    EXPECT_TRUE(window.logDialog()->isVisible());
    // Closed by its own button: unchecked, and one use shows it again.
    window.logDialog()->reject();
    EXPECT_FALSE(window.logDialog()->isVisible());
    // Closing the viewer directly does not pass through the action, so the viewer has to report
    // back for the check to be cleared.
    EXPECT_FALSE(diagnostics->isChecked());
    diagnostics->trigger();
    EXPECT_TRUE(window.logDialog()->isVisible());
    window.close();
}

TEST_F(MainWindow, ZoomAndPanFollowTheStoredChoice)
{
    {
        MdiMainWindow window;
        showStarted(window);
        EXPECT_FALSE(window.zoomAndPanEnabled());
        EXPECT_TRUE(QSettings().contains(QStringLiteral("pref/general/zoomPan")))
            << "written again at every start";
        // No settings call follows: the choice must be stored by this call or by the window's end
        // for the next window to find it.
        window.enableZoomAndPan(true);
        EXPECT_TRUE(window.zoomAndPanEnabled());
    }
    MdiMainWindow window;
    showStarted(window);
    EXPECT_TRUE(window.zoomAndPanEnabled());
    window.enableZoomAndPan(false);
    EXPECT_FALSE(window.zoomAndPanEnabled());
    EXPECT_FALSE(QSettings().value(QStringLiteral("pref/general/zoomPan")).toBool());
}

namespace {

// In the pixmap cache, or kept as bands for a large strip shown a frame at a time.
bool cached(const HxImageEntry* entry)
{
    // The null check matters because a null pixmap found under the key is no decoded picture.
    QPixmap pixmap;
    return (QPixmapCache::find(entry->key, &pixmap) && !pixmap.isNull()) || heldAsBands(*entry);
}

} // namespace

TEST_F(MainWindow, ArtworkIsDecodedForAPedalsWindowAndHiddenArtworkNotAtAll)
{
    // Both stores are shared by the whole process, so artwork left by earlier tests would count as
    // decoded here.
    QPixmapCache::clear();
    clearStripBands();
    MdiMainWindow window;
    showStarted(window);
    // One more turn of the event loop, so that a decode queued by the start-up would show in the
    // checks below.
    QCoreApplication::processEvents();
    for (const HxImageEntry& entry : imageTable()) {
        EXPECT_FALSE(cached(&entry)) << entry.path.toStdString() << ": nothing before a pedal";
    }
    EXPECT_EQ(pendingPreloads(), 0);
    EXPECT_FALSE(window.view()->backgroundBrush().texture().isNull()) << "the background tile";

    // Product 3 goes with the id 0x120003 used below; 0x120001 belongs to another pedal.
    HxMultiDev* panel =
        window.deviceCtrl()->createDevice(modelConnection(3, allFeatures), QStringLiteral("SN3"));
    ASSERT_NE(panel, nullptr);
    EXPECT_GT(pendingPreloads(), 0) << "what the window shows is on its way";
    // What is drawn does not matter, and a small image will do: rendering the panel's window makes
    // its items ask for their pixmaps, which takes the preloads.
    QImage shown(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&shown);
    window.view()->scene()->render(&painter, shown.rect(), panel->window()->sceneBoundingRect());
    painter.end();
    for (const HxImageEntry* entry : frontPanelShownImages(0x120003)) {
        EXPECT_TRUE(cached(entry)) << entry->path.toStdString();
    }
    EXPECT_EQ(pendingPreloads(), 0) << "every preload taken";
    // The deep edit and extended panels are not in view yet, so their artwork must not cost a
    // decode.
    EXPECT_FALSE(cached(productImageEntry(imgDeepEditPanels, 0x120003)));
    EXPECT_FALSE(cached(productImageEntry(imgExtendedPanels, 0x120003)));
    EXPECT_FALSE(cached(productImageEntry(imgNormalPanels, 0x120001))) << "no other pedal's";
}

TEST_F(MainWindow, ThePreloaderStopsWithTheWindow)
{
    // With the cache emptied, the artwork has to be decoded anew, so there is work under way when
    // the window goes.
    QPixmapCache::clear();
    {
        MdiMainWindow window;
        // Decodes begun for the window may still be on their way when the
        // window goes, which must stop them before the artwork file is released.
        ASSERT_NE(window.deviceCtrl()->createDevice(modelConnection(1, allFeatures),
                                                    QStringLiteral("SN1")),
                  nullptr);
    }
    EXPECT_EQ(pendingPreloads(), 0);
    EXPECT_TRUE(QPixmap(imageTable()[imgNormalPanels].path).isNull())
        << "the artwork file is released with the window";
}
