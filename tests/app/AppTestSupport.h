#pragma once

#include "tests/app/PresetEdit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>

// Short and settable: KAVRI_APP_TEST_TIMEOUT_MS for slow machines.
inline int appTestTimeoutMs()
{
    const int fromEnv = qEnvironmentVariableIntValue("KAVRI_APP_TEST_TIMEOUT_MS");
    return fromEnv > 0 ? fromEnv : 5000;
}

inline bool processEventsUntil(const std::function<bool()>& done,
                               int timeoutMs = appTestTimeoutMs())
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Shows the main window and runs its start-up work at once, as the event
// loop would next, so that a test goes on from a started window.
template <typename Window> void showStarted(Window& window)
{
    window.show();
    window.completeAppInit();
}

// Every folder the main window makes, inside one temporary folder, and a
// settings store emptied for the test.
struct AppTestFolders
{
    QTemporaryDir root;

    AppTestFolders()
    {
        QSettings().clear();
        QSettings settings;
        settings.setValue(QStringLiteral("appData/location"), path(QStringLiteral("appdata")));
        settings.setValue(QStringLiteral("userDataBase/location"), path(QStringLiteral("user")));
    }
    ~AppTestFolders() { QSettings().clear(); }

    QString path(const QString& name) const { return root.filePath(name); }
};

// Runs the test's code in a working folder that holds the artwork file
// res.rcc (or none), and goes back afterwards.
struct WorkingFolder
{
    QTemporaryDir dir;
    QString previous = QDir::currentPath();

    explicit WorkingFolder(bool withResourceFile)
    {
        if (withResourceFile) {
            QFile::link(QStringLiteral(KAVRI_RES_RCC), dir.filePath(QStringLiteral("res.rcc")));
        }
        QDir::setCurrent(dir.path());
    }
    ~WorkingFolder() { QDir::setCurrent(previous); }
};
