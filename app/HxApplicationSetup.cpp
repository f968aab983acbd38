#include "app/HxApplicationSetup.h"

#include "app/HxMdiEditor.h"
#include "app/HxStartupFonts.h"
#include "app/HxStartupImages.h"
#include "app/HxStartupWorkers.h"
#include "app/MdiMainWindow.h"
#include "cmn/qt/qcmn/HxSharedMetaTypes.h"
#include "diagnostics/HxConArgs.h"
#include "resources/HxPresetBanks.h"
#include "resources/KavriResources.h"

#include <QApplication>
#include <QIcon>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void setApplicationAttributes()
{
#ifdef __GLIBC__
    // Decoded artwork comes and goes in blocks of megabytes; a fixed
    // threshold keeps each in its own mapping, returned to the system when
    // freed, where glibc's sliding one would leave them in the heap.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    HxStartupWorkers::start();
    HxStartupFonts::startConfiguration();
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
}

void configureApplication()
{
    initKavriResources();
    initPresetBankResources();
    // Decoded on other threads while the main window is built.
    HxStartupImages::prefetchFirstWindow();
    QApplication::setWindowIcon(
        HxStartupImages::icon(QString::fromLatin1(HxStartupImages::windowIconPath)));
    registerSharedMetaTypes();
    HxConArgs::registerMetaType();
    HxMdiEditor::registerMetaTypes();

    const QString version = QStringLiteral("1.0.0.3");
    QCoreApplication::setOrganizationName(QStringLiteral("Velmari"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("velmari.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Kavri"));
    QGuiApplication::setApplicationDisplayName(
        QStringLiteral("%1 v%2").arg(QStringLiteral("Velmari Kavri"), version));
    QCoreApplication::setApplicationVersion(version);
    HxStartupFonts::startDatabase();
    // Before any widget, which would otherwise look the default font up in
    // the font configuration, still being read.
    QApplication::setFont(MdiMainWindow::applicationFont());
}

int runMainWindow()
{
    MdiMainWindow window;
    if (window.quitRequested()) {
        return -1;
    }
    window.show();
    // A quit signal that arrived during start-up has closed the window already.
    if (!window.isVisible()) {
        return 0;
    }
    return QApplication::exec();
}
