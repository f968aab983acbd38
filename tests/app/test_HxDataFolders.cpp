/*
 * Checks how the application's folders are worked out and created. fromSettings fills a
 * HxDataFolders from QSettings, falling back to the platform's standard locations where nothing is
 * stored, and create then makes the directories on disk. Paths are compared as plain strings, so
 * slashes count.
 */
#include "app/HxDataFolders.h"

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStandardPaths>

TEST(MakePath, JoinsThreePartsWithSlashes)
{
    EXPECT_EQ(makePath(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")),
              QStringLiteral("x/y/z"));
    // An empty part is not skipped: it leaves two slashes in a row.
    EXPECT_EQ(makePath(QStringLiteral("x"), QString(), QStringLiteral("z")),
              QStringLiteral("x//z"));
}

TEST(DataFolders, StoredLocationsAreUsedAsStoredAndEveryFolderIsMade)
{
    AppTestFolders test;
    const QString appData = test.path(QStringLiteral("appdata"));
    const QString user = test.path(QStringLiteral("user"));

    HxDataFolders folders = HxDataFolders::fromSettings();
    EXPECT_EQ(folders.appData, appData);
    EXPECT_EQ(folders.userData, user);
    EXPECT_EQ(folders.backup, user + QStringLiteral("/Backup/Pedals"));
    // updates and downloads end in a slash while backup does not, so code that appends a file name
    // has to treat them differently.
    EXPECT_EQ(folders.updates, appData + QStringLiteral("/updates/"));
    EXPECT_EQ(folders.downloads, appData + QStringLiteral("/downloads/"));
    folders.create();
    for (const QString& folder :
         {folders.appData, folders.userData, folders.backup, folders.updates, folders.downloads}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    }

    // A stored backup folder is not derived from the user data folder.
    const QString elsewhere = test.path(QStringLiteral("elsewhere/backups"));
    QSettings().setValue(QStringLiteral("backup/location"), elsewhere);
    folders = HxDataFolders::fromSettings();
    EXPECT_EQ(folders.backup, elsewhere);
    folders.create();
    EXPECT_TRUE(QFileInfo(elsewhere).isDir());
}

TEST(DataFolders, AbsentLocationsComeFromThePlatformFolders)
{
    // With every key gone, backup is derived in two steps: from the documents folder to userData,
    // then from userData to backup.
    QSettings().clear();
    const HxDataFolders folders = HxDataFolders::fromSettings();
    EXPECT_EQ(folders.appData, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    EXPECT_EQ(folders.userData,
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                  QStringLiteral("/Velmari/Kavri"));
    EXPECT_EQ(folders.backup, folders.userData + QStringLiteral("/Backup/Pedals"));
    EXPECT_TRUE(folders.stagingIndex.isEmpty());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("appData/location")))
        << "reading the folders writes nothing back";
}
