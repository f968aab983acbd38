#include "app/MdiMainWindow.h"
#include "devices/HxDeviceConnection.h"
#include "resources/KavriResources.h"
#include "rvk/fwupdate/HxUpdateOutcome.h"

#include "tests/app/AppTestSupport.h"
#include "tests/rvk/fwupdate/BootPedalFixture.h"
#include "tests/rvk/fwupdate/FirmwareTestImages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

namespace {

const bool builtInImagesRegistered = (initKavriResources(), true);
const bool jackRegistered = registerJackTestEnvironment();

// Answers the message boxes that open, in order, each with the button whose
// text is given, and keeps what they said.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(QStringList answers) : m_answers(std::move(answers))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    QStringList titles;
    QStringList texts;

private:
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == m_last) {
            return;
        }
        m_last = box;
        titles << box->windowTitle();
        texts << box->text();
        const QString wanted =
            m_answers.isEmpty() ? QStringLiteral("Cancel") : m_answers.takeFirst();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text().remove(QLatin1Char('&')) == wanted) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << qPrintable(wanted) << " on " << qPrintable(box->text());
        box->reject();
    }

    QStringList m_answers;
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

// The main window updating a stand-in pedal over real ports.
class FirmwareFlow : public BootPedalFixture
{
protected:
    void SetUp() override
    {
        BootPedalFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        window = std::make_unique<MdiMainWindow>();
        ASSERT_FALSE(window->quitRequested());
        window->setBootTimings(shortTimings());
        window->setFirmwarePacketTimeout(300);
    }

    void TearDown() override
    {
        window.reset();
        BootPedalFixture::TearDown();
    }

    // The record the scan makes of the pedal, from what it answers now.
    HxDeviceConnection scanned()
    {
        HxDeviceConnection connection;
        HxMidiIdentity identity;
        EXPECT_TRUE(boot().requestIdentity(&identity));
        connection.setIdentityFromReply(identity.reply());
        connection.setInPort(indexOf(*in, ports->outputClientName() + QStringLiteral(":MIDI")),
                             QStringLiteral("pedal out"));
        connection.setOutPort(indexOf(*out, ports->inputClientName() + QStringLiteral(":MIDI")),
                              QStringLiteral("pedal in"));
        return connection;
    }

    QString writeImage(const TestImage& image)
    {
        const QString path = dir.filePath(QStringLiteral("image.syx"));
        EXPECT_TRUE(writeFile(path, image.bytes()));
        return path;
    }

    void stickInBootCode()
    {
        HxMidiData entry;
        entry.format("F0 00 01 55 12 vv 1B F7", pedal->product());
        out->dataOut(entry);
        settle();
        ASSERT_TRUE(bootCode().inBootMode());
    }

    AppTestFolders folders;
    WorkingFolder working{true};
    QTemporaryDir dir;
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
    EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
    EXPECT_FALSE(bootCode().inBootMode());
}

TEST_F(FirmwareFlow, PedalStuckInItsBootCodeIsUpdated)
{
    startPedal(1);
    stickInBootCode();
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
        BoxAnswerer boxes({"No"});
        EXPECT_EQ(window->installDroppedFirmware(dropped, scanned()), HxUpdateOutcome::NotStarted);
        ASSERT_EQ(boxes.titles, QStringList{"Install Firmware?"});
        EXPECT_TRUE(boxes.texts.first().contains("Kelvane"));
        EXPECT_TRUE(boxes.texts.first().contains(QString::number(image.packets().size())));
        EXPECT_TRUE(boxes.texts.first().contains("pedal in"));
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
    image.product = 3;
    BoxAnswerer boxes({"OK"});
    EXPECT_EQ(window->installDroppedFirmware(HxMidiData(image.bytes()), scanned()),
              HxUpdateOutcome::NotStarted);
    EXPECT_EQ(boxes.titles, QStringList{"Firmware Update Error"});
    settle();
    EXPECT_EQ(bootCode().entries(), 0);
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

} // namespace
