/*
 * Checks how HxUpdateOutcome turns an installer code, an error text and a flag for a pedal still
 * in its boot code into a result, a title, an icon and a text. One test walks a table of codes,
 * others cover failing codes and the flag, and the last builds the message box from an outcome.
 * The tests share no state, so their order does not matter.
 */
#include "rvk/fwupdate/HxUpdateOutcome.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(UpdateOutcome, EveryInstallerCodeHasItsOwnOutcome)
{
    struct Case
    {
        int code;
        bool box;
        const char* title;
        QMessageBox::Icon icon;
        int result;
    };
    const Case cases[] = {
        {0, true, "Firmware Update Success", QMessageBox::Information, HxUpdateOutcome::Installed},
        {1, false, "", QMessageBox::NoIcon, HxUpdateOutcome::NothingNewer},
        {2, true, "Firmware Update Canceled", QMessageBox::Warning, HxUpdateOutcome::Cancelled},
        {3, true, "Firmware Update Error", QMessageBox::Warning, HxUpdateOutcome::Failed},
        {4, true, "Firmware Update Error", QMessageBox::Critical, HxUpdateOutcome::Incomplete},
        {5, true, "", QMessageBox::Warning, HxUpdateOutcome::PresetsCancelled},
        {6, true, "", QMessageBox::Warning, HxUpdateOutcome::PresetsFailed},
    };
    // Gathers the results so the size check after the loop can spot a shared one: seven cases must
    // leave seven entries, and one duplicate would leave six.
    QSet<int> results;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const HxUpdateOutcome o =
            HxUpdateOutcome::fromInstallerCode(c.code, QStringLiteral("why it failed"), false);
        EXPECT_EQ(o.showBox, c.box);
        EXPECT_EQ(o.title, c.title);
        EXPECT_EQ(o.icon, c.icon);
        EXPECT_EQ(o.result, c.result);
        results.insert(o.result);
    }
    EXPECT_EQ(results.size(), int(std::size(cases))) << "no two codes share a result";
    EXPECT_EQ(HxUpdateOutcome::fromInstallerCode(3, "why it failed", false).text, "why it failed");
}

TEST(UpdateOutcome, FailuresAreNeverReportedAsSuccess)
{
    // 17 and -1 have no row in the table above, so they show that an unlisted code counts as a
    // failure too.
    for (int code : {3, 4, 17, -1}) {
        for (bool left : {false, true}) {
            SCOPED_TRACE(QStringLiteral("code %1 left %2").arg(code).arg(left).toStdString());
            const HxUpdateOutcome o = HxUpdateOutcome::fromInstallerCode(code, QString(), left);
            EXPECT_NE(o.result, HxUpdateOutcome::Installed);
            EXPECT_TRUE(o.showBox);
            EXPECT_EQ(o.title, "Firmware Update Error");
            EXPECT_FALSE(o.text.trimmed().isEmpty()) << "an empty error still says something";
        }
    }
}

TEST(UpdateOutcome, PedalLeftInItsBootCodeIsSaidToWaitThere)
{
    const HxUpdateOutcome o = HxUpdateOutcome::fromInstallerCode(3, "transfer failed", true);
    // The flag outranks the code: code 3 alone gives Failed with a Warning icon in the table
    // above, but Incomplete and Critical here.
    EXPECT_EQ(o.result, HxUpdateOutcome::Incomplete);
    EXPECT_EQ(o.icon, QMessageBox::Critical);
    EXPECT_TRUE(o.text.startsWith("transfer failed"));
    EXPECT_TRUE(o.text.contains("waiting in its boot code"));
    EXPECT_TRUE(o.text.contains("Device &gt; Detect Devices"));
    EXPECT_FALSE(HxUpdateOutcome::fromInstallerCode(3, "x", false).text.contains("boot code"));
}

TEST(UpdateOutcome, BoxIsWidenedAndOffersOk)
{
    const HxUpdateOutcome o = HxUpdateOutcome::fromInstallerCode(0, QString(), false);
    const std::unique_ptr<QMessageBox> box = o.makeBox(nullptr);
    EXPECT_EQ(box->windowTitle(), "Firmware Update Success");
    EXPECT_EQ(box->text(), "    The update attempt has completed.    ");
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    // sizeHint() is worked out from the layout, so the box need not be shown.
    EXPECT_GE(box->sizeHint().width(), 400);
}

} // namespace
