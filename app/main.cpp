/*
 * Sets the attributes before QApplication exists, configures it, then runs the main window.
 */
#include "app/HxApplicationSetup.h"
#include "app/HxQuitOnSignal.h"

#include <QApplication>

int main(int argc, char** argv)
{
    setApplicationAttributes();
    QApplication app(argc, argv);
    configureApplication();
    HxQuitOnSignal quitOnSignal;
    return runMainWindow();
}
