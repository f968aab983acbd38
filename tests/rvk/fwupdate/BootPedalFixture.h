#pragma once

#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "rvk/fwupdate/HxBootControl.h"
#include "rvk/fwupdate/HxDeviceDetails.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <memory>

/// A stand-in pedal on real ports, the program's own input and output on
/// them, details filled from the pedal's identity and a boot control with
/// short time limits.
class BootPedalFixture : public JackPortTest
{
protected:
    void SetUp() override
    {
        JackPortTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ports = std::make_unique<HxPedalSimPorts>();
    }

    void TearDown() override
    {
        control.reset();
        in.reset();
        out.reset();
        ports.reset();
    }

    /// Starts a pedal of product and connects to it; details describe
    /// detailsProduct (the pedal's own product when 0).
    void startPedal(int product, int detailsProduct = 0)
    {
        HxPedalSimConfig config;
        config.product = product;
        pedal = ports->addPedal(config);
        static int counter = 0;
        QString why;
        ASSERT_TRUE(ports->open(QStringLiteral("fwupdate pedal %1").arg(++counter), &why))
            << qPrintable(why);

        in = std::make_unique<HxMidiIn>();
        out = std::make_unique<HxMidiOut>();
        ASSERT_TRUE(in->init() && out->init());
        const int source = indexOf(*in, ports->outputClientName() + QStringLiteral(":MIDI"));
        const int target = indexOf(*out, ports->inputClientName() + QStringLiteral(":MIDI"));
        ASSERT_GE(source, 0);
        ASSERT_GE(target, 0);
        ASSERT_TRUE(in->open(source)) << qPrintable(in->errorText());
        ASSERT_TRUE(out->open(target)) << qPrintable(out->errorText());

        HxPedalSimConfig described;
        described.product = detailsProduct ? detailsProduct : product;
        const HxPedalSim model(described);
        details.fill(model.identityReply(), model.productName());
        control = std::make_unique<HxBootControl>(in.get(), out.get(), &details);
        control->setTimings(shortTimings());
    }

    static HxBootTimings shortTimings()
    {
        HxBootTimings t;
        t.bootQueryMs = 300;
        t.identityMs = 1000;
        t.deviceCheckMs = 300;
        t.exitMs = 1000;
        t.lateReplyGraceMs = 300;
        return t;
    }

    static int indexOf(const HxMidi& port, const QString& name)
    {
        for (int i = 0; i < port.portCount(); ++i) {
            if (port.portNameAt(i) == name) {
                return i;
            }
        }
        return -1;
    }

    /// Returns once everything sent so far has reached the pedal and been
    /// handled: a message the pedal only records goes last, and the ports
    /// keep the order.
    void settle()
    {
        HxMidiData marker;
        marker.format("F0 00 01 55 12 vv 7F F7", pedal->product());
        const int count = pedal->receivedCount();
        out->dataOut(marker);
        ASSERT_TRUE(pedal->waitForReceived(count + 1, jackTestTimeoutMs()));
        ASSERT_TRUE(ports->waitUntilIdle(jackTestTimeoutMs()));
        received = pedal->received();
        received.removeAll(marker);
    }

    /// What the pedal had received at the last settle(), without the markers.
    bool pedalReceived(const HxMidiData& message) const { return received.contains(message); }

    HxBootControl& boot() { return *control; }
    HxPedalSimBootCode& bootCode() { return pedal->bootCode(); }

    std::unique_ptr<HxPedalSimPorts> ports;
    std::shared_ptr<HxPedalSim> pedal;
    std::unique_ptr<HxMidiIn> in;
    std::unique_ptr<HxMidiOut> out;
    HxDeviceDetails details;
    std::unique_ptr<HxBootControl> control;
    HxMidiDataList_t received;
};
