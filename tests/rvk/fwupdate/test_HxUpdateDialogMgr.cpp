/*
 * Runs HxUpdateDialogMgr::installFromFile with local paths and URLs against a simulated pedal and
 * checks the return code, the error text and what the pedal took in. startAll starts the pedal,
 * serves a matching image and then builds the manager, which is given the fixture's control
 * object. Failures before the pedal is touched must leave the received list empty; later ones must
 * be reported as a pedal waiting in its boot code. The last test needs no pedal and covers reading
 * sysex files and naming the redirect copy.
 */
#include "cmn/qt/qcmn/IoProgressDialog.h"
#include "rvk/fwupdate/HxUpdateDialogMgr.h"
#include "rvk/fwupdate/HxUpdateOutcome.h"
#include "tests/rvk/fwupdate/BootPedalFixture.h"
#include "tests/rvk/fwupdate/FirmwareTestImages.h"
#include "tests/support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

class UpdateDialogMgr : public BootPedalFixture
{
protected:
    void startAll(int product)
    {
        startPedal(product);
        image.product = product;
        image.fullDataPackets = 6;
        // One test calls startAll again in each round; the server outlives the fixture's TearDown
        // and is started just once.
        if (!server.isListening()) {
            ASSERT_TRUE(server.start());
        }
        server.serve(QStringLiteral("/fw.syx"), image.bytes());
        manager = std::make_unique<HxUpdateDialogMgr>(dir.path() + QLatin1Char('/'), control.get(),
                                                      &details, &window);
        manager->setPacketTimeout(1000);
        manager->setDownloadTimeout(2000);
    }

    QString writeImage(const QString& name, const QByteArray& bytes)
    {
        // A name may hold a folder, as in http images/fw.syx, so the path is made first.
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    QWidget window;
    TestHttpServer server;
    QTemporaryDir dir;
    TestImage image;
    std::unique_ptr<HxUpdateDialogMgr> manager;
};

TEST_F(UpdateDialogMgr, InstallsFromAFileAndFromAUrlOfEitherCase)
{
    startAll(2);
    // The local path contains the word http and the last URL has its scheme in capitals, so
    // neither a search for http nor a lower-case comparison would sort these rightly.
    const QString sources[] = {
        writeImage(QStringLiteral("http images/fw.syx"), image.bytes()),
        server.url(QStringLiteral("/fw.syx")),
        server.url(QStringLiteral("/fw.syx"))
            .replace(QStringLiteral("http:"), QStringLiteral("HTTP:")),
    };
    for (const QString& source : sources) {
        SCOPED_TRACE(qPrintable(source));
        // Each round starts from an empty record, or the packets of the one before would be
        // compared too.
        bootCode().clearRecord();
        EXPECT_EQ(manager->installFromFile(source), 0) << qPrintable(manager->errorText());
        EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
        // A single exit is expected, recorded with the image's packet count, so a missing or
        // repeated exit fails here.
        EXPECT_EQ(bootCode().exits(), QList<int>{image.packets().size()});
    }
    EXPECT_EQ(server.requests().size(), 2) << "the local path is not taken for a URL";
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty()) << "no dialog is left behind";
}

// What goes wrong before the pedal is touched ends there, with a reason.
TEST_F(UpdateDialogMgr, AnImageThatCannotBeHadOrFailsItsCheckLeavesThePedalAlone)
{
    startAll(1);
    server.serve(QStringLiteral("/short.syx"), image.bytes().left(500));
    server.serve(QStringLiteral("/other.syx"), TestImage{3}.bytes());
    TestHttpServer::Route silent;
    silent.mode = TestHttpServer::Route::Silent;
    server.serve(QStringLiteral("/silent.syx"), silent);
    struct Case
    {
        QString source;
        const char* error;
    };
    // The silent route is ended by the 2000 ms download timeout, short.syx is the image cut to 500
    // bytes, and other.syx is whole but for product 3 while the pedal is product 1.
    const Case cases[] = {
        {server.url(QStringLiteral("/missing.syx")), "Failed downloading "},
        {server.url(QStringLiteral("/silent.syx")), "Failed downloading "},
        {server.url(QStringLiteral("/short.syx")), "incomplete"},
        {server.url(QStringLiteral("/other.syx")),
         "File does not contain firmware for current device"},
        {QStringLiteral(":/fw/res/fwbin/Quenna 1v84.syx"),
         "Kavri includes no built-in firmware image"},
        {writeImage(QStringLiteral("text.syx"), "no MIDI here"), "did not contain any MIDI data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.source));
        EXPECT_EQ(manager->installFromFile(c.source), 3);
        EXPECT_TRUE(manager->errorText().contains(QLatin1String(c.error)))
            << qPrintable(manager->errorText());
        // A text that stops at Error: would give the user no reason.
        EXPECT_FALSE(manager->errorText().endsWith(QLatin1String("Error: ")));
    }
    settle();
    EXPECT_TRUE(received.isEmpty()) << qPrintable(received.value(0).toHexString(' '));
}

TEST_F(UpdateDialogMgr, CancelWhileDownloadingEndsBeforeThePedalIsTouched)
{
    startAll(1);
    TestHttpServer::Route slow;
    slow.body = image.bytes();
    // Below the 2000 ms download timeout, so that limit cannot end the download first; the cancel
    // comes at 300 ms, while the answer is still held back.
    slow.delayMs = 1500;
    server.serve(QStringLiteral("/slow.syx"), slow);
    QTimer::singleShot(300, &window, [this] {
        for (IoProgressDialog* dialog : window.findChildren<IoProgressDialog*>()) {
            dialog->reject();
        }
    });
    // A cancel here returns 3, the same as a failed download, so the text is what tells them
    // apart.
    EXPECT_EQ(manager->installFromFile(server.url(QStringLiteral("/slow.syx"))), 3);
    EXPECT_EQ(manager->errorText(), "Firmware update was cancled");
    settle();
    EXPECT_TRUE(received.isEmpty());
}

// Whether part of the image went in or the boot code refused to start, the
// pedal waits in its boot code, and the user is told so, once, with how to go on.
TEST_F(UpdateDialogMgr, APedalLeftInItsBootCodeIsSaidToWaitThereOnce)
{
    struct Case
    {
        const char* what;
        HxPedalSimBootFaults faults;
        const char* error;
    };
    auto faults = [](auto change) {
        HxPedalSimBootFaults f;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"partial image",
         faults([](HxPedalSimBootFaults& f) { f.dropPacket = HxPedalFaultPick::from(5); }),
         "<h2>Firmware Updated Failed</h2>"},
        {"enable rejected", faults([](HxPedalSimBootFaults& f) { f.enableStatus = 1; }),
         "Failed to enable Boot-code"},
        {"enable failed", faults([](HxPedalSimBootFaults& f) { f.enableStatus = 2; }),
         "Failed to enable Boot-code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run by hand so each round gets a fresh pedal; the simulator ports are then made anew and
        // startAll builds a new manager.
        TearDown();
        ports = std::make_unique<HxPedalSimPorts>();
        startAll(3);
        bootCode().setFaults(c.faults);
        // Has to follow startAll, which sets 1000 ms; the shorter wait keeps the round with a
        // dropped packet brief.
        manager->setPacketTimeout(200);
        EXPECT_EQ(manager->installFromFile(server.url(QStringLiteral("/fw.syx"))), 3);
        EXPECT_TRUE(manager->leftInBootCode());
        EXPECT_TRUE(bootCode().exits().isEmpty());
        EXPECT_TRUE(bootCode().inBootMode());

        const HxUpdateOutcome outcome =
            HxUpdateOutcome::fromInstallerCode(3, manager->errorText(), manager->leftInBootCode());
        EXPECT_EQ(outcome.result, HxUpdateOutcome::Incomplete);
        EXPECT_TRUE(outcome.text.startsWith(QLatin1String(c.error))) << qPrintable(outcome.text);
        // Boot-code with its hyphen does not match, so the enable error adds nothing to this count
        // and the one hit comes from the text around it.
        EXPECT_EQ(outcome.text.count(QStringLiteral("boot code"), Qt::CaseInsensitive), 1)
            << qPrintable(outcome.text);
        EXPECT_TRUE(outcome.text.contains("Device &gt; Detect Devices"));
    }
}

} // namespace

namespace {

TEST(UpdateDialogMgrFiles, ReadsSysexFilesAndNamesTheRedirectCopy)
{
    QTemporaryDir dir;
    HxDeviceDetails details;
    // No pedal is needed to read files, so control and window are null.
    HxUpdateDialogMgr manager(dir.path() + QLatin1Char('/'), nullptr, &details, nullptr);
    EXPECT_EQ(manager.redirectPath(), dir.path() + "/upd_" +
                                          QCoreApplication::applicationName().replace(' ', '_') +
                                          ".bin");

    const QString presets = dir.filePath(QStringLiteral("presets.syx"));
    // Two messages with 0D0A between them; the line break is not counted as a message.
    ASSERT_TRUE(
        writeFile(presets, QByteArray::fromHex("F00001551201620001F70D0AF00001551201620002F7")));
    HxMidiDataList_t list;
    ASSERT_TRUE(manager.readSysexFile(presets, list));
    EXPECT_EQ(list.size(), 2);

    const QString text = dir.filePath(QStringLiteral("text.syx"));
    ASSERT_TRUE(writeFile(text, "no messages"));
    list.clear();
    EXPECT_FALSE(manager.readSysexFile(text, list));
    EXPECT_EQ(manager.errorText(), text + " did not contain any MIDI data\n");
    const QString missing = dir.filePath(QStringLiteral("missing.syx"));
    EXPECT_FALSE(manager.readSysexFile(missing, list));
    EXPECT_EQ(manager.errorText(), "Unable to open the file: " + missing);
}

} // namespace
