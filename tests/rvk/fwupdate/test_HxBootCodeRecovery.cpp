/*
 * Takes a simulated pedal that is stuck in its boot code through recovery: its identity names no
 * product, a device check over a list of candidates finds one, and an image is then installed with
 * details filled from that result. The fixture supplies the ports and the first boot control, and
 * the installing tests build a second control and a dialog manager on the same ports.
 */
#include "rvk/fwupdate/HxBootCodeRecovery.h"

#include "midilib/HxMidiIdentity.h"
#include "rvk/fwupdate/HxUpdateDialogMgr.h"
#include "tests/rvk/fwupdate/BootPedalFixture.h"
#include "tests/rvk/fwupdate/FirmwareTestImages.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

namespace {

// A pedal stuck in its boot code, as the user finds it after a broken update.
class BootCodeRecovery : public BootPedalFixture
{
protected:
    // Sends the boot entry by hand and lets settle() wait until the pedal has handled it, so that
    // bootIdentity is the boot code's answer. A failed assertion ends only this helper, and the
    // calling test goes on.
    void stickInBootCode(int product)
    {
        startPedal(product);
        HxMidiData entry;
        entry.format("F0 00 01 55 12 vv 1B F7", product);
        out->dataOut(entry);
        settle();
        ASSERT_TRUE(bootCode().inBootMode());
        ASSERT_TRUE(boot().requestIdentity(&bootIdentity)) << qPrintable(boot().lastError());
    }

    HxMidiIdentity bootIdentity;
};

TEST_F(BootCodeRecovery, BootCodeIdentityNamesNoProductAndIsRecognised)
{
    stickInBootCode(3);
    EXPECT_TRUE(HxBootCodeRecovery::runsBootCode(bootIdentity));
    EXPECT_EQ(bootIdentity.productName(), "Unknown");
    // This reply must count as normal firmware although the pedal is still in boot mode, which
    // rules out a check that accepts every identity.
    HxMidiIdentity normal(pedal->identityReply());
    EXPECT_FALSE(HxBootCodeRecovery::runsBootCode(normal));
}

TEST_F(BootCodeRecovery, DeviceCheckFindsTheProductAndItsImageGoesIn)
{
    stickInBootCode(3);
    const HxMidiData reply =
        HxBootCodeRecovery::productIdentityReply(boot(), bootIdentity, {1, 2, 3});
    const HxMidiIdentity product(reply);
    EXPECT_EQ(product.productName(), "Ostrel");
    EXPECT_EQ(product.versionText(), "B.1.0.0") << "still marked as running its boot code";
    EXPECT_EQ(product.channel(), bootIdentity.channel());

    QTemporaryDir dir;
    TestImage image;
    image.product = 3;
    const QString path = dir.filePath(QStringLiteral("OSTREL test.syx"));
    ASSERT_TRUE(writeFile(path, image.bytes()));
    HxDeviceDetails recovered;
    recovered.fill(reply, product.productName());
    // Built on the recovered details rather than the fixture's, so the installation depends on the
    // product that the device check found.
    HxBootControl control(in.get(), out.get(), &recovered);
    control.setTimings(shortTimings());
    QWidget window;
    HxUpdateDialogMgr manager(dir.path() + QLatin1Char('/'), &control, &recovered, &window);
    // Clears the record first, so that the accepted packets compared below come from this
    // installation alone.
    bootCode().clearRecord();
    EXPECT_EQ(manager.installFromFile(path), 0) << qPrintable(manager.errorText());
    EXPECT_EQ(bootCode().acceptedPackets(), image.sentForm());
    EXPECT_FALSE(bootCode().inBootMode()) << "the pedal restarts its new firmware";
}

TEST_F(BootCodeRecovery, AnImageForAnotherProductNeverReachesTheBootCode)
{
    stickInBootCode(2);
    // The pedal is product 2 and the candidates leave 2 out, so none matches and the reply is
    // empty.
    EXPECT_TRUE(HxBootCodeRecovery::productIdentityReply(boot(), bootIdentity, {1, 3}).isEmpty());

    // Told the wrong product, the boot code's own check refuses the image.
    QTemporaryDir dir;
    TestImage image;
    image.product = 1;
    const QString path = dir.filePath(QStringLiteral("Quenna test.syx"));
    ASSERT_TRUE(writeFile(path, image.bytes()));
    HxDeviceDetails wrong;
    QByteArray drevonReply = pedal->identityReply().bytes();
    // Byte 10 of an identity reply holds the product number, so this turns the reply of product 2
    // into one of product 1.
    drevonReply[10] = 0x01;
    wrong.fill(HxMidiData(drevonReply), "Drevon");
    HxBootControl control(in.get(), out.get(), &wrong);
    control.setTimings(shortTimings());
    QWidget window;
    HxUpdateDialogMgr manager(dir.path() + QLatin1Char('/'), &control, &wrong, &window);
    bootCode().clearRecord();
    EXPECT_EQ(manager.installFromFile(path), 3);
    EXPECT_TRUE(manager.errorText().startsWith("UPDATE ERROR")) << qPrintable(manager.errorText());
    EXPECT_TRUE(bootCode().packets().isEmpty());
    EXPECT_TRUE(bootCode().inBootMode()) << "found in its boot code, it is left there";
}

} // namespace
