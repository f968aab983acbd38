/*
 * Checks how a named item remembers the last used path. A stored path lives in QSettings under
 * ItemValues and the item's name; with nothing stored, value builds a path in the default folder
 * from the lower-cased name and the extension. The default folder is static, so the fixture sets
 * it before a test builds its items.
 */
#include "app/HxLastPathSetting.h"

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct LastPath : ::testing::Test
{
    // Has to stay ahead of user, whose initialiser calls it: members are built in the order of
    // declaration.
    AppTestFolders folders;
    const QString user = folders.path(QStringLiteral("user"));

    LastPath() { HxLastPathSetting::setDefaultFolder(user); }
};

} // namespace

TEST_F(LastPath, UnstoredItemsGiveTheirDefaultInTheDefaultFolder)
{
    const struct
    {
        const char* name;
        const char* extension;
        const char* file;
    } items[] = {{"LastPresetCollection", "syx", "lastpresetcollection.syx"},
                 {"collections", "vlmcol", "collections.vlmcol"}};
    for (const auto& item : items) {
        const HxLastPathSetting setting(QString::fromLatin1(item.name),
                                        QString::fromLatin1(item.extension));
        EXPECT_EQ(setting.value(), user + QLatin1Char('/') + QString::fromLatin1(item.file));
        // Giving out the default stores nothing under the item's key.
        EXPECT_FALSE(
            QSettings().contains(QStringLiteral("ItemValues/") + QString::fromLatin1(item.name)));
    }
}

TEST_F(LastPath, AStoredLocationIsReadBackByAnyItemOfTheName)
{
    HxLastPathSetting(QStringLiteral("collections"), QStringLiteral("vlmcol"))
        .setValue(QStringLiteral("/data/mine.vlmcol"));
    const HxLastPathSetting again(QStringLiteral("collections"), QStringLiteral("vlmcol"));
    EXPECT_EQ(again.value(), QStringLiteral("/data/mine.vlmcol"));
    EXPECT_EQ(again.storedValue().toString(), QStringLiteral("/data/mine.vlmcol"));
    EXPECT_EQ(QSettings().value(QStringLiteral("ItemValues/collections")).toString(),
              QStringLiteral("/data/mine.vlmcol"));
}

TEST_F(LastPath, AnInitialFolderIsStoredOnceAndNeverOverAChosenPath)
{
    const QString name = QStringLiteral("%1_project").arg(QStringLiteral("Kavri"));
    // Passing a folder makes the constructor itself store the default path, if the key has none
    // yet. The key keeps the case of the name, while the file name is lower-cased.
    const HxLastPathSetting first(name, QStringLiteral("vlmproj"), user);
    EXPECT_EQ(QSettings().value(QStringLiteral("ItemValues/Kavri_project")).toString(),
              user + QStringLiteral("/kavri_project.vlmproj"));

    HxLastPathSetting(name, QStringLiteral("vlmproj"), user)
        .setValue(QStringLiteral("/gigs/spring.vlmproj"));
    // The next start builds the item again: the user's choice stays.
    const HxLastPathSetting nextStart(name, QStringLiteral("vlmproj"), user);
    EXPECT_EQ(nextStart.value(), QStringLiteral("/gigs/spring.vlmproj"));
}

TEST_F(LastPath, AnUnnamedItemGivesTheFallback)
{
    const HxLastPathSetting unnamed(QString(), QStringLiteral("syx"));
    // Without a name there is no key to read, so value returns its argument.
    EXPECT_EQ(unnamed.value(QStringLiteral("/fallback")), QStringLiteral("/fallback"));
}
