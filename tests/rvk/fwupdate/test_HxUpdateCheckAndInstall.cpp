/*
 * Runs HxUpdateDialogMgr::checkAndInstall against a local HTTP server and a simulated pedal, from
 * fetching the index to writing the firmware. startAll starts the pedal, serves packages.ini with
 * its package and builds the manager; a test then replaces single routes to bring about a failure.
 * Since checkAndInstall blocks while its dialogs are up, a DialogAnswer has to exist before the
 * call to press a button. The return codes seen here are 0 for installed, 1 for nothing installed,
 * 2 for cancelled, 3 for failed and 6 for firmware written with a preset file passed over.
 */
#include "cmn/qt/qcmn/IoProgressDialog.h"
#include "rvk/fwupdate/HxSoftwareUpdate.h"
#include "rvk/fwupdate/HxUpdateAvailableDialog.h"
#include "rvk/fwupdate/HxUpdateDialogMgr.h"
#include "tests/rvk/fwupdate/BootPedalFixture.h"
#include "tests/rvk/fwupdate/FirmwareTestImages.h"
#include "tests/rvk/fwupdate/LocalUpdateServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Called while the globals are initialised; the constant exists just to hold that call and is not
// read.
[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// Answers the update-available dialog when it comes up, and notes what it showed.
class DialogAnswer
{
public:
    // Polls every 20 ms, as the modal dialog appears at a moment the test cannot know; the timer
    // fires from the event loop the dialog runs. The timer is a member, so polling ends with the
    // object.
    explicit DialogAnswer(const char* button, bool tickReinit = false)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, button, tickReinit]() {
            auto* dialog =
                qobject_cast<HxUpdateAvailableDialog*>(QApplication::activeModalWidget());
            // No modal widget is up yet, or it is another kind of dialog, so wait for the next
            // tick.
            if (dialog == nullptr) {
                return;
            }
            // Goes up on each tick that finds the dialog, so a count of 1 also means the click
            // closed it.
            ++shown;
            header = dialog->findChild<QLabel*>(QStringLiteral("headerLabel"))->text();
            notes = dialog->findChild<QLabel*>(QStringLiteral("releaseNotesLable"))->text();
            if (tickReinit) {
                dialog->findChild<QCheckBox*>(QStringLiteral("reinitPresetCheckBox"))
                    ->setChecked(true);
            }
            dialog->findChild<QPushButton*>(QLatin1String(button))->click();
        });
        m_timer.start(20);
    }

    int shown = 0;
    QString header;
    QString notes;

private:
    QTimer m_timer;
};

class CheckAndInstall : public BootPedalFixture
{
protected:
    void SetUp() override
    {
        BootPedalFixture::SetUp();
        // A skip in the base SetUp ends just that function, so it has to be checked before going
        // on.
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(server.start());
        store = dir.path() + QStringLiteral("/updates/");
        ASSERT_TRUE(QDir().mkpath(store));
    }

    void TearDown() override
    {
        // The manager was given a raw pointer to control, so it goes before the base fixture is
        // torn down.
        manager.reset();
        QSettings().remove(QStringLiteral("Updates"));
        BootPedalFixture::TearDown();
    }

    // A pedal of product and a package for it whose firmware image is made
    // for imageProduct, with the files given.
    void startAll(int product, const QByteArray& latest, const QList<QByteArray>& files,
                  int imageProduct = 0)
    {
        startPedal(product);
        // An imageProduct of 0 means the image fits the pedal.
        image.product = imageProduct ? imageProduct : product;
        image.fullDataPackets = 5;
        // Product 2 gives section 1202, the same code that names the package folder under store.
        const QByteArray code = "120" + QByteArray::number(product);
        QByteArray ini = "[General]\nsig=31.25\n[" + code + "]\nlatest=" + latest + "\n" + latest +
                         "\\baseurl=" + server.url(QStringLiteral("/p/")).toUtf8() + "\n";
        // Writes keys such as 0999\files\f0=fw.syx; the running number keeps them distinct.
        for (int i = 0; i < files.size(); ++i) {
            ini += latest + "\\files\\f" + QByteArray::number(i) + "=" + files.at(i) + "\n";
        }
        server.http.serve(QStringLiteral("/packages.ini"), ini);
        server.http.serve(QStringLiteral("/p/fw.syx"), image.bytes());
        server.http.serve(QStringLiteral("/p/v999_cl.txt"), "changes");
        manager = std::make_unique<HxUpdateDialogMgr>(store, control.get(), &details, &window);
        manager->setPacketTimeout(1000);
        manager->setDownloadTimeout(1500);
    }

    QWidget window;
    QTemporaryDir dir;
    QString store;
    LocalUpdateServer server;
    TestImage image;
    std::unique_ptr<HxUpdateDialogMgr> manager;
};

TEST_F(CheckAndInstall, InstallWritesTheNewerFirmware)
{
    startAll(2, "0999", {"fw.syx", "v999_cl.txt"});
    DialogAnswer answer("installButton");
    EXPECT_EQ(manager->checkAndInstall(), 0) << qPrintable(manager->errorText());
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.header, QStringLiteral("Update Available"));
    // The package lists v999_cl.txt, but the link shown has the .html ending.
    EXPECT_TRUE(answer.notes.contains(server.url(QStringLiteral("/p/v999_cl.html"))));
    EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
    EXPECT_EQ(manager->updateInfo().firmwarePath, store + QStringLiteral("1202/0999/fw.syx"));
}

TEST_F(CheckAndInstall, BackAndUpToDateSendNothing)
{
    const struct
    {
        QByteArray latest;
        const char* header;
    } cases[] = {{"0999", "Update Available"}, {"0001", "The device firmware is up to date"}};
    startAll(1, "0999", {"fw.syx"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // Replaces the index from startAll, so the same pedal meets first version 0999, which is
        // offered, and then 0001, which is not.
        server.http.serve(QStringLiteral("/packages.ini"),
                          "[General]\nsig=31.25\n[1201]\nlatest=" + c.latest + "\n" + c.latest +
                              "\\baseurl=" + server.url(QStringLiteral("/p/")).toUtf8() + "\n" +
                              c.latest + "\\files\\a=fw.syx\n");
        DialogAnswer answer("pushButton");
        EXPECT_EQ(manager->checkAndInstall(), 1);
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(answer.header, QLatin1String(c.header));
    }
    settle();
    EXPECT_TRUE(received.isEmpty()) << qPrintable(received.value(0).toHexString(' '));
}

TEST_F(CheckAndInstall, EveryFailureSaysWhatFailedAndInstallsNothing)
{
    startAll(2, "0999", {"fw.syx"});
    struct Case
    {
        const char* name;
        QList<QByteArray> files;
        int imageProduct;
        const char* heading;
        const char* reason;
    };
    // The first package downloads whole and is turned down because its image is for product 3
    // while the pedal is product 2; the second lists a file the server has no route for. Both
    // return 3, so the heading tells the two stages apart.
    const Case cases[] = {
        {"image of another pedal",
         {"fw.syx"},
         3,
         "<h2>Update Failed</h2>",
         "File does not contain firmware for current device"},
        {"file missing",
         {"fw.syx", "gone_up.syx"},
         0,
         "<h2>Error Obtaining Update Information</h2>",
         "Failed downloading "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage served;
        served.product = c.imageProduct ? c.imageProduct : 2;
        served.fullDataPackets = 5;
        server.http.serve(QStringLiteral("/p/fw.syx"), served.bytes());
        QByteArray ini = "[General]\nsig=31.25\n[1202]\nlatest=0999\n0999\\baseurl=" +
                         server.url(QStringLiteral("/p/")).toUtf8() + "\n";
        for (int i = 0; i < c.files.size(); ++i) {
            ini += "0999\\files\\f" + QByteArray::number(i) + "=" + c.files.at(i) + "\n";
        }
        server.http.serve(QStringLiteral("/packages.ini"), ini);
        DialogAnswer answer("installButton");
        EXPECT_EQ(manager->checkAndInstall(), 3);
        EXPECT_TRUE(manager->errorText().startsWith(QLatin1String(c.heading)))
            << qPrintable(manager->errorText());
        EXPECT_TRUE(manager->errorText().contains(QLatin1String(c.reason)))
            << qPrintable(manager->errorText());
    }
    // Checked after both rounds, so neither refused package put a packet into the pedal.
    EXPECT_TRUE(bootCode().acceptedPackets().isEmpty());

    // No server and no local copy: the dialog never shows.
    server.http.close();
    QFile::remove(manager->redirectPath());
    DialogAnswer answer("installButton");
    EXPECT_EQ(manager->checkAndInstall(), 3);
    EXPECT_TRUE(manager->errorText().startsWith(
        QStringLiteral("<h2>Error Obtaining Update Information</h2><p>Unable to contact server")))
        << qPrintable(manager->errorText());
    EXPECT_EQ(answer.shown, 0);
}

// A server that keeps sending a byte now and then never lets the idle limit
// end a download; the progress dialog's Cancel ends the check at once.
TEST_F(CheckAndInstall, CancelEndsACheckWhoseServerTrickles)
{
    startAll(1, "0999", {"fw.syx"});
    TestHttpServer::Route trickle;
    trickle.mode = TestHttpServer::Route::Trickle;
    // 300 bytes at a byte per 100 ms would take about 30 s, with gaps far below the 1500 ms
    // download timeout. Ending within the 10 s checked below therefore has to come from the
    // cancel.
    trickle.pouredLength = 300;
    trickle.trickleMs = 100;
    for (const char* path : {"/packages.ini", "/p/fw.syx"}) {
        SCOPED_TRACE(path);
        server.http.serve(QLatin1String(path), trickle);
        // Repeats every 500 ms, so a progress dialog that opens late is still caught.
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [this] {
            for (IoProgressDialog* dialog : window.findChildren<IoProgressDialog*>()) {
                if (dialog->isVisible()) {
                    dialog->reject();
                }
            }
        });
        cancel.start(500);
        DialogAnswer answer("installButton");
        QElapsedTimer clock;
        clock.start();
        // A cancelled check returns 2 and does not get as far as the update dialog.
        EXPECT_EQ(manager->checkAndInstall(), 2) << qPrintable(manager->errorText());
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(manager->errorText(), "Firmware update was cancled");
        EXPECT_EQ(answer.shown, 0);
    }
    settle();
    EXPECT_TRUE(received.isEmpty()) << qPrintable(received.value(0).toHexString(' '));
}

TEST_F(CheckAndInstall, AnUnreadablePresetFileIsPassedOverAndReported)
{
    startAll(1, "0999", {"fw.syx", "a_up.syx", "b_up.syx"});
    server.http.serve(QStringLiteral("/p/a_up.syx"), "no MIDI in here");
    // The length is given because the 00 after F0 would otherwise end the string.
    const HxMidiData preset(QByteArray("\xF0\x00\x01\x55\x12\x01\x62\x05\xF7", 9));
    server.http.serve(QStringLiteral("/p/b_up.syx"), preset.bytes());
    DialogAnswer answer("installButton", true);
    // 6 reports the unreadable a_up.syx, though the firmware went in and b_up.syx was still sent.
    EXPECT_EQ(manager->checkAndInstall(), 6);
    EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
    EXPECT_TRUE(manager->errorText().contains(QStringLiteral("did not contain any MIDI data")))
        << qPrintable(manager->errorText());
    settle();
    EXPECT_TRUE(pedalReceived(preset));
}

} // namespace
