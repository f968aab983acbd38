// The main window's folders and the settings it keeps itself.
#include "app/MdiMainWindow.h"

#include "app/HxDataFolders.h"
#include "app/HxDockWidget.h"
#include "app/HxLastPathSetting.h"
#include "diagnostics/HxLogDialog.h"
#include "panel/HxGraphicsView.h"
#include "panel/HxGraphicsViewZoom.h"

#include <QAction>
#include <QIcon>

#include <QSettings>

// Sets up the data folders and keeps the window layout, the log dialog's state and the zoom choice
// in QSettings. The folders have to be set up before startDeviceScan, which reads the current
// ones. The docks must exist before readSettings, which puts back any that the stored layout
// leaves out.
void MdiMainWindow::setupDataPaths()
{
    const HxDataFolders folders = HxDataFolders::fromSettings();
    folders.create();
    HxLastPathSetting::setDefaultFolder(folders.userData);
    HxDataFolders::setCurrent(folders);
}

void MdiMainWindow::readSettings()
{
    const QSettings settings;
    // A missing "geometry" key stands for no saved layout; the default position and size apply and
    // windowState is not read.
    if (!settings.contains(QStringLiteral("geometry"))) {
        setGeometry(QRect(m_defaultPos, m_defaultSize));
        return;
    }
    restoreState(settings.value(QStringLiteral("windowState")).toByteArray(), 0);
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    // A restored state can leave a dock without an area, and it would then have no place in the
    // window. It is put back on its usual side, left here and right for the details.
    if (dockWidgetArea(collectionsDock()) == Qt::NoDockWidgetArea) {
        addDockWidget(Qt::LeftDockWidgetArea, collectionsDock());
    }
    if (dockWidgetArea(m_deviceDetailsDock) == Qt::NoDockWidgetArea) {
        addDockWidget(Qt::RightDockWidgetArea, m_deviceDetailsDock);
    }
}

void MdiMainWindow::writeSettings()
{
    QSettings settings;
    // The version, 0, must equal the one given to restoreState(), which refuses a state saved
    // under another number.
    settings.setValue(QStringLiteral("windowState"), saveState(0));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.beginGroup(QStringLiteral("DeviceEsnSpecific"));
    settings.endGroup();
}

void MdiMainWindow::showLogDialog(bool show)
{
    if (!m_logDialog) {
        // Hiding a dialog that was never made needs no work, so it is built at the first request
        // to show it.
        if (!show) {
            return;
        }
        // It has no parent widget, so m_logDialog alone owns it.
        m_logDialog = std::make_unique<HxLogDialog>(nullptr, m_log.get());
        m_logDialog->setWindowIcon(QIcon(QStringLiteral(":/images/res/hxpm_256x256x32.png")));
        // Closed by its own button or Escape: the Diagnostics check follows.
        connect(m_logDialog.get(), &QDialog::finished, m_showLogAct,
                [this] { m_showLogAct->setChecked(false); });
        QSettings settings;
        settings.beginGroup(QStringLiteral("logdialog"));
        // With nothing stored the byte array is empty, restoreGeometry() fails and the dialog
        // keeps its default size.
        m_logDialog->restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
        m_logDialog->show();
        return;
    }
    if (show) {
        m_logDialog->show();
        m_logDialog->raise();
    } else {
        m_logDialog->hide();
    }
}

void MdiMainWindow::restoreLogDialog()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("logdialog"));
    const bool visible = settings.value(QStringLiteral("visible"), false).toBool();
    showLogDialog(visible);
    m_showLogAct->setChecked(visible);
}

void MdiMainWindow::saveLogDialogState()
{
    // A dialog that was never built leaves the stored geometry and visibility as they are.
    if (!m_logDialog) {
        return;
    }
    QSettings settings;
    settings.beginGroup(QStringLiteral("logdialog"));
    settings.setValue(QStringLiteral("geometry"), m_logDialog->saveGeometry());
    // Read before hide() below; the other way round the stored value would always be false.
    settings.setValue(QStringLiteral("visible"), m_logDialog->isVisible());
    m_logDialog->hide();
}

void MdiMainWindow::enableZoomAndPan(bool enable)
{
    // Acts only on a change, so repeated calls with the same value do not stack up zoom handlers
    // on the view.
    if (enable && !m_viewZoom) {
        m_viewZoom = new HxGraphicsViewZoom(m_view);
        m_viewZoom->setModifiers(Qt::ShiftModifier | Qt::ControlModifier);
    } else if (!enable && m_viewZoom) {
        // Deleting it removes it as the view's event filter.
        delete m_viewZoom;
    }
    // Written on every call, so restoreZoomPan() stores the value it has just read, and a first
    // start stores false.
    QSettings().setValue(QStringLiteral("pref/general/zoomPan"), enable);
}

void MdiMainWindow::restoreZoomPan()
{
    enableZoomAndPan(QSettings().value(QStringLiteral("pref/general/zoomPan"), false).toBool());
}
