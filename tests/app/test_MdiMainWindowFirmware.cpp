/*
 * Runs the main window's two firmware calls, updateDeviceFirmware and installDroppedFirmware,
 * against a simulated pedal, and checks the outcome returned, the boxes shown and the packets the
 * pedal's boot code accepted. A test starts the pedal, builds a TestImage, queues the answers to
 * the expected boxes and only then makes the call, because the boxes open and must be answered
 * before it returns. BoxAnswerer covers plain message boxes, while ModalScript also handles other
 * dialogs. FirmwareFlow holds the window, the folders and the helpers, and FirmwareOutcomes adds a
 * local update server to them.
 */
#include "app/MdiMainWindow.h"
#include "devices/HxDeviceConnection.h"
#include "resources/KavriResources.h"
#include "rvk/fwupdate/HxUpdateOutcome.h"

#include "rvk/fwupdate/HxSoftwareUpdate.h"
#include "rvk/fwupdate/HxTestFirmware.h"
#include "rvk/fwupdate/HxUpdateAvailableDialog.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ModalScript.h"
#include "tests/rvk/fwupdate/BootPedalFixture.h"
#include "tests/rvk/fwupdate/FirmwareTestImages.h"
#include "tests/rvk/fwupdate/LocalUpdateServer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace {

// The comma expression runs initKavriResources() while the program's statics are initialised, so
// the resources are there before a test body builds a window.
const bool builtInImagesRegistered = (initKavriResources(), true);
const bool jackRegistered = registerJackTestEnvironment();

// Answers the message boxes that open, in order, each with the button whose
// text is given, and keeps what they said.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(QStringList answers) : m_answers(std::move(answers))
    {
        // A timer is needed because the test's own code is stuck inside the window's call while a
        // box is open; the box's nested event loop still delivers timeouts, so answer() runs from
        // there.
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    QStringList titles;
    QStringList texts;

private:
    // Looks at the active modal widget on each tick and clicks the button whose text matches the
    // next answer. Other kinds of modal window are ignored and use up no answer.
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box may still be active on the next tick after it was answered. Without the check
        // against m_last it would be recorded twice and would take the answer meant for the box
        // after it.
        if (!box || box == m_last) {
            return;
        }
        m_last = box;
        titles << box->windowTitle();
        texts << box->text();
        // An unexpected extra box gets "Cancel", so it either closes or is reported below as
        // having no such button. Its title is recorded in both cases, which makes the comparison
        // of titles fail.
        const QString wanted =
            m_answers.isEmpty() ? QStringLiteral("Cancel") : m_answers.takeFirst();
        for (QAbstractButton* button : box->buttons()) {
            // Button texts can carry an ampersand that marks the keyboard shortcut, so "&Yes" has
            // to match the answer "Yes".
            if (button->text().remove(QLatin1Char('&')) == wanted) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << qPrintable(wanted) << " on " << qPrintable(box->text());
        // Closes the box even though no button matched; otherwise the call under test would wait
        // on it and the run would hang instead of failing.
        box->reject();
    }

    QStringList m_answers;
    QTimer m_timer;
    // A QPointer turns null when its box is destroyed, so a later box that happens to be created
    // at the same address is not mistaken for the one already answered.
    QPointer<QMessageBox> m_last;
};

// The main window updating a stand-in pedal over real ports.
class FirmwareFlow : public BootPedalFixture
{
protected:
    void SetUp() override
    {
        BootPedalFixture::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function, so the skip has to be
        // tested for here before a window is built.
        if (IsSkipped()) {
            return;
        }
        window = std::make_unique<MdiMainWindow>();
        ASSERT_FALSE(window->quitRequested());
        // Shortened waits keep the tests with a silent or failing pedal from lasting as long as
        // they would with the window's own timings.
        window->setBootTimings(shortTimings());
        window->setFirmwarePacketTimeout(300);
    }

    void TearDown() override
    {
        // The window goes first, while the pedal and the ports of the base fixture still exist.
        window.reset();
        BootPedalFixture::TearDown();
    }

    // The record the scan makes of the pedal, from what it answers now.
    HxDeviceConnection scanned()
    {
        // Asks the pedal for its identity at the moment of the call, so the record depends on the
        // state the pedal is in. Call it after startPedal(), and after stickInBootCode() where a
        // stuck pedal is wanted.
        HxDeviceConnection connection;
        HxMidiIdentity identity;
        EXPECT_TRUE(boot().requestIdentity(&identity));
        connection.setIdentityFromReply(identity.reply());
        // The directions cross over: what the pedal sends from its output client arrives at the
        // application's in port, and the application's out port leads to the pedal's input client.
        const QString pedalOut = ports->outputClientName() + QStringLiteral(":MIDI");
        const QString pedalIn = ports->inputClientName() + QStringLiteral(":MIDI");
        connection.setInPort(indexOf(*in, pedalOut), pedalOut);
        connection.setOutPort(indexOf(*out, pedalIn), pedalIn);
        return connection;
    }

    QString writeImage(const TestImage& image)
    {
        // The name is fixed, so a second call in the same test overwrites the first image.
        const QString path = dir.filePath(QStringLiteral("image.syx"));
        EXPECT_TRUE(writeFile(path, image.bytes()));
        return path;
    }

    void stickInBootCode()
    {
        // Sends the entry message straight to the pedal, without the window, and lets it settle
        // before checking that the boot code took over. The ASSERT leaves only this helper, so a
        // caller carries on after a failure.
        HxMidiData entry;
        entry.format("F0 00 01 55 12 vv 1B F7", pedal->product());
        out->dataOut(entry);
        settle();
        ASSERT_TRUE(bootCode().inBootMode());
    }

    AppTestFolders folders;
    WorkingFolder working{true};
    QTemporaryDir dir;
    // Declared last, so it would also be destroyed before the folders above if it were still set.
    std::unique_ptr<MdiMainWindow> window;
};

TEST_F(FirmwareFlow, InstallsAFileAndSaysSo)
{
    startPedal(2);
    TestImage image;
    image.product = 2;
    const QString path = writeImage(image);
    BoxAnswerer boxes({"OK"});
    EXPECT_EQ(window->updateDeviceFirmware(scanned(), true, path, false),
              HxUpdateOutcome::Installed);
    EXPECT_EQ(boxes.titles, QStringList{"Firmware Update Success"});
    // Compares with sentForm() and not with the bytes of the file, as the boot code records the
    // packets it accepted.
    EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
    EXPECT_FALSE(bootCode().inBootMode());
}

TEST_F(FirmwareFlow, PedalStuckInItsBootCodeIsUpdated)
{
    startPedal(1);
    stickInBootCode();
    // Scanned after the pedal is stuck, so the identity comes from the boot code and the record
    // has no pedal name. The update must work out the product without it.
    const HxDeviceConnection stuck = scanned();
    ASSERT_EQ(stuck.deviceName(), "Unknown");
    TestImage image;
    image.product = 1;
    BoxAnswerer boxes({"OK"});
    EXPECT_EQ(window->updateDeviceFirmware(stuck, true, writeImage(image), false),
              HxUpdateOutcome::Installed);
    EXPECT_EQ(boxes.titles, QStringList{"Firmware Update Success"});
    EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
    EXPECT_FALSE(bootCode().inBootMode());
}

TEST_F(FirmwareFlow, AFailedTransferIsNoSuccessAndNamesTheBootCode)
{
    startPedal(3);
    HxPedalSimBootFaults faults;
    // Set before the update starts, so packets are lost during the transfer itself; the pedal then
    // stays in its boot code, which the message has to tell the user.
    faults.dropPacket = HxPedalFaultPick::range(2, 100);
    bootCode().setFaults(faults);
    TestImage image;
    image.product = 3;
    BoxAnswerer boxes({"OK"});
    EXPECT_EQ(window->updateDeviceFirmware(scanned(), true, writeImage(image), false),
              HxUpdateOutcome::Incomplete);
    ASSERT_EQ(boxes.titles, QStringList{"Firmware Update Error"});
    EXPECT_TRUE(boxes.texts.first().contains("waiting in its boot code"));
    EXPECT_TRUE(bootCode().inBootMode());
}

TEST_F(FirmwareFlow, DroppedImageIsInstalledOnlyWhenTheUserAgrees)
{
    startPedal(2);
    TestImage image;
    image.product = 2;
    const HxMidiData dropped(image.bytes());
    {
        // The inner block ends this answerer before the next one is made. Two alive at once would
        // both poll, and this one, out of answers, would try "Cancel" on the second question.
        BoxAnswerer boxes({"No"});
        EXPECT_EQ(window->installDroppedFirmware(dropped, scanned()), HxUpdateOutcome::NotStarted);
        ASSERT_EQ(boxes.titles, QStringList{"Install Firmware?"});
        EXPECT_TRUE(boxes.texts.first().contains("Kelvane"));
        EXPECT_TRUE(boxes.texts.first().contains(QString::number(image.packets().size())));
        EXPECT_TRUE(boxes.texts.first().contains(ports->inputClientName()));
        // Messages reach the pedal asynchronously, so the test gives a wrongly sent one time to
        // arrive before it expects zero entries into the boot code.
        settle();
        EXPECT_EQ(bootCode().entries(), 0);
    }
    BoxAnswerer boxes({"Yes", "OK"});
    EXPECT_EQ(window->installDroppedFirmware(dropped, scanned()), HxUpdateOutcome::Installed);
    EXPECT_EQ(boxes.titles, QStringList({"Install Firmware?", "Firmware Update Success"}));
    EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
}

TEST_F(FirmwareFlow, DroppedImageForAnotherPedalIsRefusedUnasked)
{
    startPedal(2);
    TestImage image;
    // The image is for product 3 and the pedal is product 2. Only "OK" is queued, and the single
    // title expected below shows that no install question came before the error.
    image.product = 3;
    BoxAnswerer boxes({"OK"});
    EXPECT_EQ(window->installDroppedFirmware(HxMidiData(image.bytes()), scanned()),
              HxUpdateOutcome::NotStarted);
    EXPECT_EQ(boxes.titles, QStringList{"Firmware Update Error"});
    settle();
    EXPECT_EQ(bootCode().entries(), 0);
}

TEST_F(FirmwareFlow, QuietUpdatesShowNoOutcomeButABootCodeOfNoKnownPedalIsExplained)
{
    startPedal(1);
    TestImage image;
    image.product = 1;
    const QString path = writeImage(image);
    {
        ModalScript script;
        EXPECT_EQ(window->updateDeviceFirmware(scanned(), true, path, true),
                  HxUpdateOutcome::Installed);
        // The last argument is true here, which suppresses the success box that the same call
        // shows when it is false.
        EXPECT_TRUE(script.titles.isEmpty());
        EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
    }
    // A boot code that confirms none of the three pedals.
    stickInBootCode();
    HxPedalSimBootFaults faults;
    // The tests use products 1, 2 and 3, so 9 matches none of them and the update cannot tell
    // which pedal it is facing.
    faults.reportedMember = 9;
    bootCode().setFaults(faults);
    // Forgets the packets of the successful install above; they would otherwise make the final
    // isEmpty() check fail.
    bootCode().clearRecord();
    ModalScript script;
    script.box(QStringLiteral("OK"));
    EXPECT_EQ(window->updateDeviceFirmware(scanned(), true, path, true),
              HxUpdateOutcome::NotStarted);
    ASSERT_EQ(script.titles, QStringList{"Unable to Complete the Software Update"});
    // The text is rich text, so the greater-than sign appears in its escaped form.
    EXPECT_TRUE(script.texts[0].contains(QStringLiteral("'Device &gt; Detect Devices'")));
    EXPECT_FALSE(script.texts[0].contains(QStringLiteral("MIDI Setup")));
    EXPECT_TRUE(bootCode().acceptedPackets().isEmpty());
}

TEST_F(FirmwareFlow, TestFirmwareOnTheDesktopIsOfferedOnlyWithoutAChosenImage)
{
    const QString folder = HxTestFirmware::folder();
    // The test creates this folder and deletes it with its contents, so it must not run where one
    // already exists.
    if (QFileInfo::exists(folder)) {
        GTEST_SKIP() << "leaves the user's own " << qPrintable(folder) << " alone";
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    // Removes the folder in a destructor, because a failing ASSERT returns from the middle of the
    // test and would skip clean-up written at its end.
    struct Removal
    {
        QString path;
        ~Removal() { QDir(path).removeRecursively(); }
    } removal{folder};

    struct Case
    {
        const char* name;
        bool choseImage;
        // The test image in the folder is made for this product.
        int testImageProduct;
        QStringList answers;
        // "title|text" of each box shown, by their start.
        QStringList boxes;
        int result;
        const char* installed; // "chosen", "test" or nothing
    };
    const QString testing = QStringLiteral("Testing?|Would you like test firmware?");
    // Begins with the separator because this box has an empty title.
    const QString found =
        QStringLiteral("|Test Firmware Quenna 1v90 was found.\nYour current version is 184.");
    const QString source =
        QStringLiteral("Firmware Update|Where should the new firmware for the Drevon come from?");
    const QString success = QStringLiteral("Firmware Update Success|");
    const Case cases[] = {
        {"a chosen image is installed unasked",
         true,
         1,
         {"OK"},
         {success},
         HxUpdateOutcome::Installed,
         "chosen"},
        {"Yes and Ok install the test image",
         false,
         1,
         {"Yes", "OK", "OK"},
         {testing, found, success},
         HxUpdateOutcome::Installed,
         "test"},
        {"No to the test image leaves the choice of source",
         false,
         1,
         {"Yes", "No", "Cancel"},
         {testing, found, source},
         HxUpdateOutcome::NotStarted,
         nullptr},
        {"No test firmware leaves the choice of source",
         false,
         1,
         {"No", "Cancel"},
         {testing, source},
         HxUpdateOutcome::NotStarted,
         nullptr},
        {"a test image for another pedal is refused",
         false,
         3,
         {"Yes", "OK", "OK"},
         {testing, found, QStringLiteral("Firmware Update Error|")},
         HxUpdateOutcome::Failed,
         nullptr},
    };
    startPedal(1);
    TestImage chosen;
    chosen.product = 1;
    // Two full data packets here against three in the test image make their sent forms differ, so
    // the check at the end can tell which of them was installed.
    chosen.fullDataPackets = 2;
    const QString chosenPath = writeImage(chosen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built and written anew for each case, as the product changes: with 3 the image does not
        // fit the Drevon, product 1, and the update has to fail although the user agreed.
        TestImage test;
        test.product = c.testImageProduct;
        test.fullDataPackets = 3;
        ASSERT_TRUE(writeFile(folder + QStringLiteral("/Quenna 1v90.syx"), test.bytes()));
        bootCode().clearRecord();
        ModalScript script;
        for (const QString& answer : c.answers) {
            script.box(answer);
        }
        EXPECT_EQ(window->updateDeviceFirmware(scanned(), false,
                                               c.choseImage ? chosenPath : QString(), false),
                  c.result);
        EXPECT_TRUE(script.done());
        // An ASSERT, because the loop below indexes the recorded titles by the expected count.
        ASSERT_EQ(script.titles.size(), c.boxes.size());
        for (int i = 0; i < c.boxes.size(); ++i) {
            const QString shown = script.titles[i] + QLatin1Char('|') + script.texts[i];
            EXPECT_TRUE(shown.startsWith(c.boxes[i])) << qPrintable(shown);
        }
        const HxMidiDataList_t accepted = bootCode().acceptedPackets();
        if (!c.installed) {
            EXPECT_TRUE(accepted.isEmpty());
        } else {
            EXPECT_EQ(accepted,
                      (QLatin1String(c.installed) == QLatin1String("test") ? test.sentForm()
                                                                           : chosen.sentForm()));
        }
    }
}

TEST_F(FirmwareFlow, WithoutAnImageTheUserPicksTheSource)
{
    startPedal(1);
    BoxAnswerer boxes({"Cancel"});
    EXPECT_EQ(window->updateDeviceFirmware(scanned(), true, QString(), false),
              HxUpdateOutcome::NotStarted);
    ASSERT_EQ(boxes.titles, QStringList{"Firmware Update"});
    EXPECT_TRUE(boxes.texts.first().contains("Drevon"));
    settle();
    EXPECT_EQ(bootCode().entries(), 0);
}

// The main window updating from files and from a local update server: the
// box each installer outcome shows.
class FirmwareOutcomes : public FirmwareFlow
{
protected:
    void SetUp() override
    {
        FirmwareFlow::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(server.start());
    }

    // The server's package for the pedal: version (four digits) with the image and files.
    void servePackage(const QByteArray& version, const TestImage& image,
                      QList<QPair<QByteArray, QByteArray>> presetFiles = {})
    {
        // presetFiles is taken by value, so adding the image changes only this copy. The image
        // goes last, after the preset files.
        presetFiles.append({"fw.syx", image.bytes()});
        server.servePackage(pedal->product(), version, presetFiles);
    }

    // Asks the server (the source box's first button) and answers its
    // update dialog with the button of that name.
    void askServer(const char* button, bool reinit = false)
    {
        // Only queues the two answers, in the order the windows open; nothing is clicked until the
        // update runs.
        script.box(QStringLiteral("Check Update Server"));
        script.dialog<HxUpdateAvailableDialog>([button, reinit](HxUpdateAvailableDialog* d) {
            // The box must be ticked before the click below, since the click makes the choice
            // final.
            if (reinit) {
                d->findChild<QCheckBox*>(QStringLiteral("reinitPresetCheckBox"))->setChecked(true);
            }
            d->findChild<QPushButton*>(QLatin1String(button))->click();
        });
    }

    LocalUpdateServer server;
    ModalScript script;
};

TEST_F(FirmwareOutcomes, EveryInstallerOutcomeShowsItsBox)
{
    // Many small messages, so the preset programming runs long enough to be cancelled.
    QByteArray manyPresets;
    // Each message is 9 bytes long, so the file comes to 4000 * 9 = 36000 bytes.
    for (int i = 0; i < 4000; ++i) {
        manyPresets += QByteArray::fromHex("F000015512016205F7");
    }
    struct Case
    {
        const char* name;
        // Sets the pedal, the server and the answers up; the path to install.
        std::function<QString()> prepare;
        // The outcome box's title and the start of its text; no title: no box.
        const char* title;
        const char* text;
        int result;
        bool imageSent;
    };
    // The lambdas only run in the loop below, after startPedal(2), so they can use pedal even
    // though the table is built earlier.
    const Case cases[] = {
        {"installed from a file",
         [this] {
             script.box(QStringLiteral("OK"));
             TestImage image;
             image.product = pedal->product();
             return writeImage(image);
         },
         "Firmware Update Success", "    The update attempt has completed.    ",
         HxUpdateOutcome::Installed, true},
        {"the server has nothing newer",
         [this] {
             TestImage image;
             image.product = pedal->product();
             servePackage("0001", image);
             askServer("pushButton");
             return QString();
         },
         nullptr, nullptr, HxUpdateOutcome::NothingNewer, false},
        {"a damaged image",
         [this] {
             script.box(QStringLiteral("OK"));
             TestImage image;
             image.product = pedal->product();
             const QString path = dir.filePath(QStringLiteral("cut.syx"));
             // Keeps the first 700 bytes, which leaves an incomplete image; the update must fail
             // before the pedal accepts a packet.
             EXPECT_TRUE(writeFile(path, image.bytes().left(700)));
             return path;
         },
         "Firmware Update Error", "", HxUpdateOutcome::Failed, false},
        {"the preset files cannot be read",
         [this] {
             TestImage image;
             image.product = pedal->product();
             // The image is good and only the preset file is unreadable, so the firmware is still
             // sent and the outcome concerns the presets alone.
             servePackage("0999", image, {{"a_up.syx", "no MIDI in here"}});
             askServer("installButton", true);
             script.box(QStringLiteral("OK"));
             return QString();
         },
         "",
         "The firmware update was successful.\n\nHowever, the optional preset update failed to "
         "complete.",
         HxUpdateOutcome::PresetsFailed, true},
        {"the preset programming is cancelled",
         [this, &manyPresets] {
             TestImage image;
             image.product = pedal->product();
             servePackage("0999", image, {{"a_up.syx", manyPresets}});
             askServer("installButton", true);
             script.then([](QWidget* modal) {
                 // The cast gives null for another kind of modal window. Returning false leaves
                 // this step pending, so it is tried again until the label shows the preset stage;
                 // cancelling earlier would stop the firmware transfer instead.
                 auto* progress = qobject_cast<IoProgressDialog*>(modal);
                 // Only once the presets are under way.
                 for (QLabel* label : modal->findChildren<QLabel*>()) {
                     if (progress && label->text().startsWith(QStringLiteral("Preset Update"))) {
                         progress->reject();
                         return true;
                     }
                 }
                 return false;
             });
             script.box(QStringLiteral("OK"));
             return QString();
         },
         "",
         "The firmware update was successful.\n\nHowever, the optional preset update was cancled.",
         HxUpdateOutcome::PresetsCancelled, true},
    };
    startPedal(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script is shared by all the cases, so its record is emptied for each one.
        script.titles.clear();
        script.texts.clear();
        bootCode().clearRecord();
        // Must come before the update call, as it queues the answers and sets up the server that
        // the call will use.
        const QString path = c.prepare();
        const int result = window->updateDeviceFirmware(scanned(), true, path, false);
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(script.done());
        // Only the outcome box is left out of the source box.
        QStringList outcomeTitles = script.titles;
        outcomeTitles.removeAll(QStringLiteral("Firmware Update"));
        // A null title means no outcome box, while an empty string means a box without a title, as
        // for the two preset outcomes.
        if (c.title) {
            ASSERT_EQ(outcomeTitles.size(), 1);
            EXPECT_EQ(outcomeTitles[0], c.title);
            EXPECT_TRUE(script.texts.last().startsWith(QLatin1String(c.text)))
                << qPrintable(script.texts.last());
            // The damaged image case expects "", which every text starts with, so this is the
            // check that makes sure its box says something.
            EXPECT_FALSE(script.texts.last().isEmpty());
        } else {
            EXPECT_TRUE(outcomeTitles.isEmpty());
        }
        // Both preset outcomes expect true: the image was accepted before the presets failed or
        // were cancelled.
        EXPECT_EQ(!bootCode().acceptedPackets().isEmpty(), c.imageSent);
        EXPECT_FALSE(bootCode().inBootMode());
    }
}

} // namespace
