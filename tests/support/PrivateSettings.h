#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Names the application and points its settings and standard folders away
// from the user's own, so a run never touches them. The settings, and a home
// folder of the run's own (the desktop's marker folders are looked for in
// it), live in the returned folder, for as long as it does; so test programs
// run side by side never see each other's.
inline std::unique_ptr<QTemporaryDir> usePrivateSettings(const QString& applicationName)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmari"));
    QCoreApplication::setApplicationName(applicationName);
    QStandardPaths::setTestModeEnabled(true);
    auto dir = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir->path());
    const QString home = dir->path() + QStringLiteral("/home");
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    return dir;
}
