// The main window's side of finding pedals: the device manager, the scans,
// the firmware gate, and the details dock while no pedal is open.

#include "app/HUD.h"
#include "app/HxDataFolders.h"
#include "app/HxDockWidget.h"
#include "app/HxImgLabel.h"
#include "app/HxMdiEditor.h"
#include "app/HxSplashScreen.h"
#include "app/HxStartupImages.h"
#include "app/MdiMainWindow.h"
#include "cmn/qt/qcmn/HxTableView.h"
#include "connection/HxDeviceMgr.h"
#include "devices/HxPedalRecord.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"

#include <QAction>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A port of a sync box that answers every request: never a pedal.
const QString excludedPort = QStringLiteral("Micro: Sync In - Out All");

constexpr quint8 velmariFamily = 0x12;
constexpr int offlinePictureWidth = HxStartupImages::offlinePictureWidth;

QLabel* translucentLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

QPushButton* panelButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setStyleSheet(QStringLiteral("background-color: rgba(55,55,55,90);"));
    return button;
}

// Builds the picture from the product's description alone, so it needs no connected pedal. The
// object name carries the product name, which tells the pictures apart.
HxImgLabel* offlinePicture(int product)
{
    const HxPresetDescription desc(product, velmariFamily);
    auto* picture = new HxImgLabel;
    picture->setObjectName(QStringLiteral("offline%1").arg(desc.productName));
    picture->setAttribute(Qt::WA_TranslucentBackground);
    // Minimum and maximum width are equal, which fixes the width; the height has only a lower
    // limit and may grow.
    picture->setMinimumSize(offlinePictureWidth, offlinePictureWidth);
    picture->setMaximumWidth(offlinePictureWidth);
    picture->addImage(QStringLiteral("normal"), QPixmap::fromImage(HxStartupImages::take(
                                                    desc.largeImage, offlinePictureWidth)));
    picture->selectImage(QStringLiteral("normal"));
    return picture;
}

} // namespace

void MdiMainWindow::startDeviceScan(bool splashShown)
{
    m_deviceMgr =
        new HxDeviceMgr(m_deviceTiming, m_scanTiming, HxDataFolders::current().appData, this);
    // Only scanComplete is connected at this stage. Announcements of pedals are connected in
    // on_scanComplete, after the firmware chooser has let the scan pass, so no editor opens before
    // that.
    connectDeviceMgrSignals(m_deviceMgr, false);
    const QString version = QCoreApplication::applicationVersion();
    if (splashShown) {
        m_hud->showMessage(tr("Kavri v%1 is Looking for Velmari MIDI devices...").arg(version),
                           1300, 400);
    }
    showSplashMessage(tr("Kavri v%1 is looking for Velmari pedals...").arg(version));
    scanForDevices();
}

void MdiMainWindow::scanForDevices()
{
    const QSet<QString> excluded{excludedPort};
    m_deviceMgr->scanPortsWithNamedExclustion(excluded, excluded);
}

void MdiMainWindow::connectDeviceMgrSignals(HxDeviceMgr* mgr, bool all)
{
    // Unique: every start-up path connects them, and one scan must give one
    // start-up, one announcement one editor.
    connect(mgr, &HxDeviceMgr::scanComplete, this, &MdiMainWindow::on_scanComplete,
            Qt::UniqueConnection);
    if (all) {
        connect(mgr, &HxDeviceMgr::deviceAvailable, this, &MdiMainWindow::on_deviceAvailable,
                Qt::UniqueConnection);
        // This signal bypasses the window and goes straight to the editors' owner, so
        // m_deviceEditors must exist before anyone connects with all set.
        connect(mgr, &HxDeviceMgr::deviceUnavailable, m_deviceEditors.get(),
                &HxDeviceEditors::deviceUnavailable, Qt::UniqueConnection);
    }
}

// Decides what follows a scan. An empty one ends with a message, one taken by the firmware chooser
// ends here too, and otherwise the device signals are connected and the ports opened, which leads
// to on_deviceAvailable and the editors.
void MdiMainWindow::on_scanComplete(HxDeviceConnectionList_t conList)
{
    const int n = conList.size();
    if (n == 0) {
        const QString text = tr("Device scan complete, nothing detected.");
        if (m_splash->isVisible()) {
            showSplashMessage(text);
            // The splash is the timer's context object, so the fade is dropped if the splash is
            // destroyed within the six seconds.
            QTimer::singleShot(6000, m_splash, [this] { HxSplashScreen::fadeOut(m_splash, 400); });
        } else {
            m_hud->showMessage(text, 6000, 400);
        }
        // Nothing was opened and only scanComplete is connected, so a later scan can start from
        // this state.
        return;
    }
    m_deviceMgr->removeAllDataInRecivers();
    for (const HxDeviceConnection& con : conList) {
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("%1 fw v%2")
                                            .arg(con.deviceName())
                                            .arg(con.midiIdentity().versionNumber());
    }
    // When the chooser takes the scan, the device signals stay unconnected and the ports are not
    // opened from here.
    if (m_firmware->chooserTakesScan(conList)) {
        return;
    }
    // Must come before openPorts(), or an announcement made while the ports open would be missed.
    // It asks for scanComplete a second time, which the unique connection turns into nothing.
    connectDeviceMgrSignals(m_deviceMgr, true);
    // For one pedal the text reads "1 device detected", for three "3 devices detected".
    showSplashMessage(tr("Device scan complete. %1 %2 detected, connecting...")
                          .arg(n)
                          .arg(n == 1 ? tr("device") : tr("devices")));
    m_deviceMgr->openPorts();
}

// Starts over from nothing: the editors are closed while the ports are still open, then the ports
// are closed, and only then does the new scan begin.
void MdiMainWindow::detectDevices()
{
    m_hud->showMessage(tr("Looking for \nVelmari MIDI \nDevices"), 1300, 400);
    // Gives the message a chance to be painted before the closing keeps this thread busy.
    QCoreApplication::processEvents();
    closeAllDevices();
    m_deviceMgr->closePorts();
    m_deviceMgr->removeAllDataInRecivers();
    // Delivers what the closing has queued while the old connections still stand; scanAgain() cuts
    // them next.
    QCoreApplication::processEvents();
    scanAgain();
}

void MdiMainWindow::scanAgain()
{
    // The pedals are announced again once the new scan's gate is passed.
    disconnect(m_deviceMgr, &HxDeviceMgr::scanComplete, nullptr, nullptr);
    disconnect(m_deviceMgr, &HxDeviceMgr::deviceAvailable, nullptr, nullptr);
    disconnect(m_deviceMgr, &HxDeviceMgr::deviceUnavailable, nullptr, nullptr);
    connectDeviceMgrSignals(m_deviceMgr, false);
    scanForDevices();
}

// Swaps the content of the details dock and settles what becomes of the widget taken out.
// m_dockEditor must still name the old panel's editor on entry, as that decides between handing
// the panel back and deleting it.
void MdiMainWindow::setDockContent(QWidget* widget)
{
    QWidget* previous = m_deviceDetailsDock->widget();
    if (previous == widget) {
        return;
    }
    // Remembered because show() below would otherwise open a dock the user had closed;
    // setVisible() puts the earlier state back.
    const bool visible = m_deviceDetailsDock->isVisible();
    m_deviceDetailsDock->setWidget(widget);
    if (widget) {
        widget->show();
    }
    m_deviceDetailsDock->show();
    m_deviceDetailsDock->setVisible(visible);
    if (!previous) {
        return;
    }
    // An editor's side panel goes back to its editor, which deletes it with
    // itself. A hardware-not-found panel is ours; it may be the one whose
    // button or picture is being clicked, so it goes later.
    if (m_dockEditor && previous == m_dockEditor->sidePanel()) {
        previous->hide();
        previous->setParent(m_dockEditor);
    } else {
        previous->deleteLater();
    }
    // Cleared only after the test above has used it. A caller that docks an editor's panel sets
    // the new value once this method has returned.
    m_dockEditor = nullptr;
}

void MdiMainWindow::showHardwareNotFound(bool show)
{
    if (show) {
        // Each call builds a new panel, so it always differs from the docked widget and the swap
        // goes through; a panel of this kind already in the dock is deleted later.
        setDockContent(hardwareNotFoundPanel());
    } else {
        updateMenus();
    }
}

void MdiMainWindow::fillDeviceDetails(HxMdiEditor* editor)
{
    QWidget* side = editor ? editor->sidePanel() : nullptr;
    // Returning when the panel is already docked also keeps the column widths the user may have
    // set.
    if (!side || m_deviceDetailsDock->widget() == side) {
        return;
    }
    const QRect geometry = side->geometry();
    // Narrowed by one pixel before the move and given the saved width after it: a panel 300 wide
    // goes to 299 and back to 300. Unless the dock has resized it in between, setting the old
    // width is then a real change of size.
    side->setGeometry(geometry.adjusted(0, 0, -1, 0));
    setDockContent(side);
    // Has to follow setDockContent(), which resets m_dockEditor when it takes a widget out.
    m_dockEditor = editor;
    side->setGeometry(side->geometry().x(), side->geometry().y(), geometry.width(),
                      side->geometry().height());
    HxTableView* table = editor->tableView();
    // A table without a model counts as having no columns, which skips the division below.
    const int columns = table->model() ? table->model()->columnCount() : 0;
    if (columns > 0) {
        // Integer division shares the width evenly and leaves the remainder free: 302 pixels over
        // 3 columns give 100 each, with 2 left.
        const int width = table->viewport()->width() / columns;
        for (int column = 0; column < columns; ++column) {
            table->setColumnWidth(column, width);
        }
    }
}

void MdiMainWindow::deviceDetailsFocuse(HxMultiDev* gui)
{
    if (m_focusArea == 4) {
        return;
    }
    // m_focusArea is left as it was, so a later call with a device is still acted on.
    if (!gui) {
        qCDebug(hxlib_dbg) << "DETAILS NULL";
        updateMenus();
        return;
    }
    // The scene is asked to follow the dock only if it was not the area last in use (3) and shows
    // another panel as active. Otherwise just the area changes.
    if (m_focusArea != 3 && m_scene->activePanel() != gui->window()) {
        m_deviceCtrl->focusDevice(gui);
        updateMenus();
    }
    // Once this is 4, further calls return at the top until another area is recorded.
    m_focusArea = 4;
}

QWidget* MdiMainWindow::hardwareNotFoundPanel()
{
    // Made in the dock: one made apart is styled again when it moves in.
    auto* panel = new QWidget(m_deviceDetailsDock);
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("background-color: #a8030303;"));
    panel->setMaximumWidth(500);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(6);

    // Kept as a member because detailsDockFloated takes its width. Adding it to the layout makes
    // the panel its parent, so it is destroyed with the panel.
    m_hardwareNotFoundLabel =
        translucentLabel(QStringLiteral("<center><h2>Hardware Not Found</h2>You can...<center>"));
    layout->addWidget(m_hardwareNotFoundLabel, 0, Qt::AlignHCenter);
    QPushButton* detect =
        panelButton(QStringLiteral("Detect Hardware"), QStringLiteral("detectHardwareButton"));
    // The first panel is built before the actions: look them up at the click.
    connect(detect, &QPushButton::clicked, this, [this] { m_detectDevicesAct->trigger(); });
    layout->addWidget(detect, 0, Qt::AlignHCenter);
    layout->addWidget(translucentLabel(QStringLiteral(
                          "<br><center><hr><br>Verify Kavri has detected your <br>MIDI "
                          "interface.<br><br>Check the list!<center>")),
                      0, Qt::AlignHCenter);
    QPushButton* adapters = panelButton(QStringLiteral("View MIDI Adapter List"),
                                        QStringLiteral("midiAdapterListButton"));
    connect(adapters, &QPushButton::clicked, this, [this] { m_preferencesAct->trigger(); });
    layout->addWidget(adapters, 0, Qt::AlignHCenter);
    layout->addStretch(0);

    // Starts without a parent; addLayout() further down makes it part of the panel's layout, and
    // its widgets then become children of the panel.
    auto* offline = new QVBoxLayout;
    offline->addWidget(translucentLabel(QStringLiteral(
                           "<br><center><hr><h2>OR</h2>Explore an <big><i>offline</i></big> "
                           "device</center>")),
                       0, Qt::AlignHCenter);
    auto* pictures = new QHBoxLayout;
    const auto& pedals = pedalRecords();
    for (int index = 0; index < int(pedals.size()); ++index) {
        HxImgLabel* picture = offlinePicture(pedals[index]->product.productId);
        // The index is captured by value and used at the click, so m_offlineActs must hold its
        // actions in the order of pedalRecords(): the picture at index 1 triggers the action at
        // index 1.
        connect(picture, &HxImgLabel::clicked, this,
                [this, index] { m_offlineActs.at(index)->trigger(); });
        pictures->addWidget(picture);
    }
    offline->addLayout(pictures);
    layout->addLayout(offline);
    // The stretch above has factor 0, so spare height gathers here, below the pictures.
    layout->addStretch(2);
    return panel;
}

void MdiMainWindow::detailsDockFloated(bool floating)
{
    if (!m_hardwareNotFoundLabel) {
        return;
    }
    if (floating) {
        // A floating dock takes the label's width and half the main window's height, so a window
        // 900 high gives a dock 450 high.
        m_deviceDetailsDock->resize(m_hardwareNotFoundLabel->width(), height() / 2);
    } else {
        m_hardwareNotFoundLabel->setFrameStyle(0);
    }
    m_hardwareNotFoundLabel->updateGeometry();
}
