/*
 * Checks how HxTestFirmware picks a firmware image from a folder by device name, and the folder
 * and product word it works from.
 */
#include "rvk/fwupdate/HxTestFirmware.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

TEST(TestFirmware, FindsOnlyImagesNamedForThePedal)
{
    QTemporaryDir dir;
    for (const char* name :
         {"Quenna 1v85.syx", "KELVANE 1v35.syx", "quenna 1v86.syx", "Quenna notes.txt"}) {
        ASSERT_TRUE(touch(dir.filePath(QLatin1String(name))));
    }
    // A folder whose name would fit has to be passed over, so the search cannot go by name alone.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Quenna folder.syx")));

    struct Case
    {
        const char* device;
        const char* found;
    };
    // quenna 1v86.syx is never the answer, so case counts in the file name. A device naming both
    // Kelvane and Drevon gets the Quenna image.
    const Case cases[] = {
        {"Drevon", "Quenna 1v85.syx"},
        {"Kelvane", "KELVANE 1v35.syx"},
        {"Kelvane and Drevon", "Quenna 1v85.syx"},
        {"Ostrel", ""},
        {"Unknown", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const QString found = HxTestFirmware::find(dir.path(), QLatin1String(c.device));
        EXPECT_EQ(found.isEmpty() ? QString() : QFileInfo(found).fileName(), c.found);
    }
}

TEST(TestFirmware, FolderIsOnTheDesktop)
{
    EXPECT_TRUE(HxTestFirmware::folder().endsWith("/hxfw_off"));
    EXPECT_EQ(HxTestFirmware::productWord("Ostrel"), "OSTREL");
    EXPECT_TRUE(HxTestFirmware::productWord("Pellion").isEmpty());
}

} // namespace
