// The main window's folders and the settings it keeps itself.
#include "app/MdiMainWindow.h"

#include "app/HxDataFolders.h"
#include "app/HxDockWidget.h"
#include "app/HxLastPathSetting.h"

#include <QSettings>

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
    if (!settings.contains(QStringLiteral("geometry"))) {
        setGeometry(QRect(m_defaultPos, m_defaultSize));
        return;
    }
    restoreState(settings.value(QStringLiteral("windowState")).toByteArray(), 0);
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    if (dockWidgetArea(m_collectionsDock) == Qt::NoDockWidgetArea) {
        addDockWidget(Qt::LeftDockWidgetArea, m_collectionsDock);
    }
    if (dockWidgetArea(m_deviceDetailsDock) == Qt::NoDockWidgetArea) {
        addDockWidget(Qt::RightDockWidgetArea, m_deviceDetailsDock);
    }
}

void MdiMainWindow::writeSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("windowState"), saveState(0));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.beginGroup(QStringLiteral("DeviceEsnSpecific"));
    settings.endGroup();
}
