#include "app/MdiMainWindow.h"

#include "app/HUD.h"
#include "app/HxDataFolders.h"
#include "app/HxDockWidget.h"
#include "app/HxMdiEditor.h"
#include "app/HxResourceLocation.h"
#include "app/HxSplashScreen.h"
#include "app/HxStartupFonts.h"
#include "cmn/qt/qcmn/HxProjTreeView.h"
#include "connection/HxDeviceMgr.h"
#include "diagnostics/HxLogDialog.h"
#include "midilib/HxLog.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxBackgroundAssertLoader.h"
#include "panel/HxGraphicsView.h"
#include "panel/HxImageRegistry.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"
#include "panel/HxPixmapLoader.h"
#include "resources/HxPresetBanks.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPalette>
#include <QPixmapCache>
#include <QResource>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>
#include <QUndoGroup>

#include <cstdlib>

namespace {

// The pixmap cache holds every panel's artwork once, for all open pedals.
constexpr int pixmapCacheLimitKb = 1048576;

} // namespace

MdiMainWindow::MdiMainWindow(QWidget* parent) : QMainWindow(parent)
{
    HxFirmwareFlowHost& firmwareHost = *this;
    m_firmware = std::make_unique<HxFirmwareFlow>(firmwareHost, this);
    HxPresetBackupsHost& backupsHost = *this;
    m_backups = std::make_unique<HxPresetBackups>(backupsHost, this);
    setFocusPolicy(Qt::StrongFocus);
    QApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, false);
    QApplication::setFont(applicationFont());
    setWindowFlags(windowFlags() | Qt::WindowFullscreenButtonHint);
    std::srand(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));

    setupDataPaths();
    m_log = std::make_unique<HxLog>(
        QDir::toNativeSeparators(HxDataFolders::current().appData +
                                 QStringLiteral("/%1.log").arg(QApplication::applicationName())));
    // After the log, which records what the read finds wrong.
    m_collectionRead = HxCollectionsDock::startReading();
    if (!checkResources()) {
        return;
    }
    // Besides the scene's background, decodes nothing until a pedal's window
    // is about to open.
    m_preloader = std::make_unique<HxBackgroundAssertLoader>();
    m_backgroundTile.path = HxImageRegistry::defaultsPath("WindowbgTILE");
    m_preloader->preload({&m_backgroundTile});
    setupStyle();
    computeDefaultGeometry();
    createScene();
    m_deviceCtrl->setPreloader(m_preloader.get());
    setCentralWidget(m_view);
    m_view->setSceneRect(0, 0, width(), height());

    m_undoGroup = new QUndoGroup(this);
    // The docks are the first to lay text out.
    HxStartupFonts::awaitConfiguration();
    createDeviceDetailsDock();
    initPresetBankResources();
    createPresetCollectionsDock();
    createActions();
    createMenus();
    // Taken last, so that its decode had the time the docks took.
    m_view->setBackgroundBrush(QBrush(loadCachedPixmap(m_backgroundTile)));
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &MdiMainWindow::updateMenus);
    updateMenus();
    statusBar()->showMessage(tr("Ready"));
    setUnifiedTitleAndToolBarOnMac(true);
    setMinimumHeight(700);
    setMinimumWidth(1200);
    const QString testMark = QStringLiteral(" -test-");
    if (m_testMode && !QGuiApplication::applicationDisplayName().endsWith(testMark)) {
        QGuiApplication::setApplicationDisplayName(QGuiApplication::applicationDisplayName() +
                                                   testMark);
    }
}

MdiMainWindow::~MdiMainWindow()
{
    // The children outlive the members and the collaborators, and Qt may
    // delete the scene and the panels' manager in either order: nothing they
    // emit as they go (the scene's teardown, a focus-out of the tree) may
    // reach this window, already half gone by then.
    for (QObject* child : findChildren<QObject*>()) {
        child->disconnect(this);
    }
    m_preloader.reset();
    if (!m_resourceFile.isEmpty()) {
        QResource::unregisterResource(m_resourceFile);
    }
}

QFont MdiMainWindow::applicationFont()
{
    return QFont(QStringLiteral("Monospace"), 12, QFont::Normal, false);
}

QRect MdiMainWindow::defaultGeometry(const QRect& screen)
{
    const QSize size(static_cast<int>(screen.width() * 0.8),
                     static_cast<int>(screen.height() * 0.8));
    return QRect(screen.center() - QPoint(size.width() / 2, size.height() / 2), size);
}

bool MdiMainWindow::checkResources()
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        qCDebug(hxlib_dbg) << "Screen" << screen->size();
        if (screen->size().width() >= 2048 || screen->size().height() >= 1536) {
            qCDebug(hxlib_dbg) << "Detected Hight DPI";
            break;
        }
    }
    m_quitRequested = false;
    const QString suffix;
    HxImageRegistry::setSuffix(suffix);
    QPixmapCache::setCacheLimit(pixmapCacheLimitKb);

    const QString fileName = QStringLiteral("res%1.rcc").arg(suffix);
    m_resourceFile = locateResourceFile(fileName, resourceFolders());
    if (m_resourceFile.isEmpty() || !QResource::registerResource(m_resourceFile, QString())) {
        m_resourceFile.clear();
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Resource Missing"),
                        QStringLiteral("There is an issue with the application installation.\n\n") +
                            QStringLiteral("mapRoot: %1").arg(fileName),
                        QMessageBox::Ok);
        box.exec();
        m_quitRequested = true;
    }
    return !m_quitRequested;
}

void MdiMainWindow::setupStyle()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(53, 53, 53));
    palette.setColor(QPalette::WindowText, QColor(170, 170, 170));
    palette.setColor(QPalette::Base, QColor(25, 25, 25));
    palette.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    palette.setColor(QPalette::ToolTipBase, QColor(190, 190, 190, 210));
    palette.setColor(QPalette::ToolTipText, QColor(5, 5, 5));
    palette.setColor(QPalette::Text, QColor(190, 190, 190, 210));
    palette.setColor(QPalette::Button, QColor(63, 63, 63));
    palette.setColor(QPalette::ButtonText, QColor(190, 190, 190, 210));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(90, 90, 90, 210));
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, QColor(QStringLiteral("#99ffe1")));
    palette.setColor(QPalette::LinkVisited, QColor(QStringLiteral("#E3F2FD")));
    palette.setColor(QPalette::Highlight, QColor(QStringLiteral("#40990010")));
    palette.setColor(QPalette::HighlightedText, Qt::darkGray);
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    QApplication::setPalette(palette);
}

void MdiMainWindow::computeDefaultGeometry()
{
    const QRect geometry = defaultGeometry(QGuiApplication::primaryScreen()->geometry());
    m_defaultSize = geometry.size();
    m_defaultPos = geometry.topLeft();
}

void MdiMainWindow::createScene()
{
    m_view = new HxGraphicsView(this);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setDragMode(QGraphicsView::NoDrag);
    m_view->setCacheMode(QGraphicsView::CacheBackground);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setRenderHint(QPainter::SmoothPixmapTransform);
    m_view->setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    m_view->setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_AcceptTouchEvents);

    m_scene = new QGraphicsScene(this);
    m_scene->setStickyFocus(false);
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_view->setScene(m_scene);
    m_view->setTransform(QTransform());
    m_deviceCtrl = new HxMultiDevCtrl(m_view, m_scene, this);
    connect(m_deviceCtrl, &HxMultiDevCtrl::closeMe, this, &MdiMainWindow::on_closeMe);
    connect(m_deviceCtrl, &HxMultiDevCtrl::activeItemChanged, this,
            &MdiMainWindow::activeDeviceChanged);
    createDeviceEditors();
    // Before the view takes its new size, so the last arrangement fits it.
    connect(
        m_view, &HxGraphicsView::viewResize, m_deviceCtrl,
        [this] { m_deviceCtrl->arrange(HxMultiDevCtrl::alignLast); }, Qt::DirectConnection);
    fitSceneToView();
}

void MdiMainWindow::createDeviceEditors()
{
    HxDeviceEditorsHost& host = *this;
    m_deviceEditors = std::make_unique<HxDeviceEditors>(host, this, m_deviceCtrl);
    HxDeviceEditors* editors = m_deviceEditors.get();
    connect(editors, &HxDeviceEditors::menusChanged, this, &MdiMainWindow::updateMenus);
    connect(editors, &HxDeviceEditors::editorAction, this,
            [this](HxMdiEditor* editor, HxMdiEditorAction action,
                   const HxPresetDataLocations& locations) {
                execEditorAction(editor, action, locations);
            });
    connect(editors, &HxDeviceEditors::presetsToCollection, this,
            [this](const QString& name, HxMdiEditor* editor) {
                addCollectionFromEditor(name, editor);
            });
    connect(editors, &HxDeviceEditors::firmwareDropped, this,
            &MdiMainWindow::installDroppedFirmware);
    connect(editors, &HxDeviceEditors::detailsPressed, this, &MdiMainWindow::deviceDetailsFocuse);
}

void MdiMainWindow::fitSceneToView()
{
    const QRectF visible =
        m_view->mapToScene(m_view->viewport()->rect()).boundingRect().adjusted(-5, -5, 5, 5);
    m_scene->setSceneRect(visible);
    m_view->fitInView(visible, Qt::KeepAspectRatio);
}

void MdiMainWindow::createDeviceDetailsDock()
{
    m_deviceDetailsDock = new HxDockWidget(QStringLiteral("Device Details"), this);
    m_deviceDetailsDock->setMouseTracking(true);
    m_deviceDetailsDock->setFeatures(QDockWidget::DockWidgetClosable);
    HxDockWidget::setDockTitleBar(m_deviceDetailsDock, QStringLiteral("Device Details"));
    m_deviceDetailsDock->setObjectName(QStringLiteral("DeviceDetailsDock"));
    m_deviceDetailsDock->setAllowedAreas(Qt::RightDockWidgetArea);
    // Filled before it joins the window, so that its contents are laid out once.
    m_deviceDetailsDock->setWidget(hardwareNotFoundPanel());
    addDockWidget(Qt::RightDockWidgetArea, m_deviceDetailsDock);
    connect(m_deviceDetailsDock, &QDockWidget::topLevelChanged, this,
            &MdiMainWindow::detailsDockFloated);
}

void MdiMainWindow::completeAppInit()
{
    // A window hidden again before the event loop came here waits for its
    // next show.
    if (m_hud || !isVisible()) {
        return;
    }
    restoreLogDialog();
    readSettings();
    restoreZoomPan();
    m_scene->setSceneRect(m_view->rect());
    m_view->fitInView(m_scene->sceneRect(), Qt::KeepAspectRatio);

    m_hud = new HUD(this);
    m_hud->reposition(-1);
    QCoreApplication::processEvents();
    // A quit signal handled just now has closed the window: no splash or
    // scan for it.
    if (!isVisible()) {
        return;
    }

    createSplash();
    const bool splashShown = showSplashMessage(tr("Connecting to MIDI system..."));
    if (!splashShown) {
        m_hud->showMessage(tr("Kavri is starting up and will connect to the MIDI system..."), 5000,
                           400);
    }
    startDeviceScan(splashShown);
    setStyleSheet(QStringLiteral("QMainWindow::separator { width: 15; height: 15px; }"));
    // Once the tree shows its collections at their final size.
    QTimer::singleShot(500, this, [this] {
        collectionTree()->resizeColumnToContents(0);
        collectionTree()->resizeColumnToContents(1);
    });
}

void MdiMainWindow::createSplash()
{
    m_splash = new HxSplashScreen(this, QPixmap(QStringLiteral(":/images/res/kavri_splash.png")));
    HxSplashScreen::fitToWindow(m_splash, this);
    m_splash->show();
    // It comes after the window is up: the window keeps the keyboard.
    activateWindow();
    showSplashMessage(
        tr("Version %1 is Looking for devices...").arg(QCoreApplication::applicationVersion()));
}

bool MdiMainWindow::showSplashMessage(const QString& text)
{
    m_splash->showMessage(text, Qt::AlignLeft, QColor(QStringLiteral("#E0F5F5F5")));
    QCoreApplication::processEvents();
    return m_splash->isVisible();
}

void MdiMainWindow::fadeOutVisibleSplash()
{
    if (m_splash && m_splash->isVisible()) {
        HxSplashScreen::fadeOut(m_splash, 400);
    }
}

void MdiMainWindow::closeEvent(QCloseEvent* event)
{
    const int answer = askUnsavedChanges();
    if (answer == QMessageBox::Cancel || answer == QMessageBox::Save) {
        event->ignore();
        return;
    }
    QList<HxDeviceConnection> closed;
    for (HxMdiEditor* editor : editors()) {
        closed << editor->connection();
    }
    // Each editor first hands its changed presets to the collection tree.
    closeAllDevices();
    writeSettings();
    // The tree holds the only copy of its changes (and of what the editors
    // handed it): a save that fails keeps the window unless they are given up.
    if (!collectionsSavedForClose()) {
        m_deviceEditors->reopenEditors(closed);
        event->ignore();
        return;
    }
    // Blocks until the worker has closed them; a pedal that stopped answering
    // costs at most the worker's own time-outs.
    if (m_deviceMgr) {
        m_deviceMgr->closePorts();
    }
    if (!m_deviceCtrl->devices().isEmpty()) {
        event->ignore();
        return;
    }
    saveLogDialogState();
    event->accept();
}

void MdiMainWindow::closeOnSignal()
{
    m_closingOnSignal = true;
    close();
    m_closingOnSignal = false;
}

void MdiMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // From the event loop, so that the window is up before the start-up work.
    if (!m_hud) {
        QTimer::singleShot(0, this, &MdiMainWindow::completeAppInit);
    }
}

void MdiMainWindow::hideEvent(QHideEvent* event)
{
    if (m_splash) {
        m_splash->close();
    }
    QMainWindow::hideEvent(event);
}

void MdiMainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        m_deviceCtrl->handleKey(event->key());
    }
    fadeOutVisibleSplash();
    QMainWindow::keyPressEvent(event);
}

void MdiMainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) {
        return;
    }
    // A panel can become active only while the scene is: a pedal opened
    // before the window was first activated becomes active now, not at a
    // click on its panel.
    QTimer::singleShot(0, this, [this] {
        if (m_deviceCtrl && !m_deviceCtrl->activeDevice() && m_dockEditor &&
            editors().values().contains(m_dockEditor)) {
            m_deviceCtrl->focusDevice(m_dockEditor->frontPanel());
        }
    });
}

void MdiMainWindow::mousePressEvent(QMouseEvent* event)
{
    fadeOutVisibleSplash();
    m_focusArea = 1;
    QMainWindow::mousePressEvent(event);
}

void MdiMainWindow::moveEvent(QMoveEvent* event)
{
    fadeOutVisibleSplash();
    QMainWindow::moveEvent(event);
}

void MdiMainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    fadeOutVisibleSplash();
    if (m_hud) {
        m_hud->reposition(-1);
    }
    if (m_view) {
        fitSceneToView();
    }
}
