/*
 * Checks what the about dialog shows and where it sits. Each test builds a dialog under a main
 * window and calls prepare, after which the labels and the geometry are compared with values
 * worked out from the settings, the splash image or the staging index. These inputs are state of
 * the whole application, namely QSettings, the testmode property and the current HxDataFolders, so
 * the fixture clears them after each test.
 */
#include "app/HxAboutDialog.h"
#include "app/HxDataFolders.h"
#include "resources/KavriResources.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>

namespace {

class HxAboutDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.3")); }
    // Sets back what a test may have changed for the whole process, since a leftover testmode or
    // staging index would alter the labels in the next test.
    void TearDown() override
    {
        qApp->setProperty("testmode", false);
        HxDataFolders::setCurrent(HxDataFolders());
        QSettings().remove(QStringLiteral("about"));
    }

    QWidget mainWindow;
};

} // namespace

TEST_F(HxAboutDialogTest, OutsideTestModeShowsVersionNoticeAndLinkOnly)
{
    QSettings().setValue(QLatin1String(HxAboutDialog::legalNoticeKey), QStringLiteral("Notice"));
    QSettings().setValue(QLatin1String(HxAboutDialog::webSiteKey),
                         QStringLiteral("https://example.invalid/?a=1&b=<2>"));
    mainWindow.setGeometry(100, 100, 1200, 900);
    HxAboutDialog dialog(&mainWindow);
    dialog.prepare(&mainWindow);
    EXPECT_EQ(dialog.versionLabel()->text(), QStringLiteral("Version 1.0.0.3"));
    EXPECT_TRUE(dialog.testModeLabel()->text().isEmpty());
    EXPECT_EQ(dialog.noticeLabel()->text(), QStringLiteral("Notice"));
    // Ampersand and angle brackets have to reach the label's HTML as entities, or the href would
    // read differently from the stored address.
    EXPECT_TRUE(dialog.linkLabel()->text().contains(
        QStringLiteral("href=\"https://example.invalid/?a=1&amp;b=&lt;2&gt;\"")));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog.buttonBox()->standardButtons(), QDialogButtonBox::Ok);

    dialog.show();
    EXPECT_FALSE(dialog.detailsCheckBox()->isVisible());
    EXPECT_FALSE(dialog.detailsBrowser()->isVisible());
    EXPECT_TRUE(dialog.versionLabel()->isVisible());
    // Offered later, the check box shows and hides the details area.
    dialog.detailsCheckBox()->show();
    dialog.detailsCheckBox()->click();
    EXPECT_TRUE(dialog.detailsBrowser()->isVisible());
    dialog.detailsCheckBox()->click();
    EXPECT_FALSE(dialog.detailsBrowser()->isVisible());
    dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(HxAboutDialogTest, TheSplashImageSitsCentredAboveTheMainWindowsCentre)
{
    initKavriResources();
    const QPixmap splash{QString::fromLatin1(HxAboutDialog::splashImage)};
    ASSERT_FALSE(splash.isNull());
    mainWindow.setGeometry(100, 100, 1200, 900);
    HxAboutDialog dialog(&mainWindow);
    // Taken before prepare, which resizes the dialog to the scaled image; this earlier size is the
    // box the splash is fitted into.
    const QSize before = dialog.size();
    dialog.prepare(&mainWindow);
    const QPixmap shown = dialog.imageLabel()->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), splash.size().scaled(before, Qt::KeepAspectRatio));
    QRect expected(QPoint(0, 0), shown.size());
    // The main window's centre is (699, 549) in QRect's integer arithmetic. The image is centred
    // there and then raised by half its height, so its lower edge ends about at that centre.
    expected.moveCenter(mainWindow.geometry().center());
    expected.translate(0, -expected.height() / 2);
    EXPECT_EQ(dialog.geometry(), expected);
}

TEST_F(HxAboutDialogTest, TestModeNamesTheStagingFolder)
{
    // Backslashes become slashes and the file name goes, leaving the folder with its closing
    // slash; an empty index leaves the line empty.
    const struct
    {
        const char* index;
        const char* folder;
    } cases[] = {
        {"\\\\server\\share\\fw\\index.ini", "//server/share/fw/"},
        {"/srv/staging/index.ini", "/srv/staging/"},
        {"", ""},
    };
    qApp->setProperty("testmode", true);
    for (const auto& c : cases) {
        HxDataFolders folders;
        folders.stagingIndex = QString::fromLatin1(c.index);
        HxDataFolders::setCurrent(folders);
        HxAboutDialog dialog(&mainWindow);
        dialog.prepare(&mainWindow);
        EXPECT_EQ(dialog.testModeLabel()->text(),
                  QStringLiteral("<small>Test Mode<br><br>FW Staging Server:<br>") +
                      QLatin1String(c.folder) + QStringLiteral("<br><br></small>"))
            << c.index;
        // prepare converts only the text it shows; the stored index keeps its own separators.
        EXPECT_EQ(HxDataFolders::current().stagingIndex, QString::fromLatin1(c.index));
    }
}
