/*
 * Tries a file name in each folder in order and returns the first regular file, so a directory of
 * that name is passed over.
 */
#include "app/HxResourceLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString locateResourceFile(const QString& fileName, const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return QString();
}

QStringList resourceFolders()
{
    return {QDir::currentPath(), QCoreApplication::applicationDirPath()};
}
