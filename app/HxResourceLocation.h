#pragma once

#include <QString>
#include <QStringList>

/// The first of \a folders that holds \a fileName, as a path; empty when none does.
QString locateResourceFile(const QString& fileName, const QStringList& folders);

/// Where the front-panel artwork file is looked for: the working folder, then
/// the folder of the executable, so Kavri starts from anywhere.
QStringList resourceFolders();
