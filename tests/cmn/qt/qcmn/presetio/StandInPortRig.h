#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "tests/cmn/qt/qcmn/presetio/XferTestSupport.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>

// What both forms of the preset transfer are tested against: a stand-in pedal
// on a pair of ports of its own, the program's ports to it, and counts of
// what crossed them.
class StandInPortRig
{
public:
    StandInPortRig()
    {
        QObject::connect(
            &in, &HxMidiIn::dataIn, &in, [this](HxMidiData) { ++arrived; }, Qt::DirectConnection);
        QObject::connect(&out, &HxMidiOut::dataOutMonitor, &out, [this](HxMidiData md) {
            if (!md.isEmpty() && md.at(0) == 0xF0) {
                ++requests;
            }
        });
    }

    /// Empty on success, else what failed. Each start gets ports of its own,
    /// named after prefix.
    QString start(int product, const char* prefix)
    {
        static int pairs = 0;
        HxPedalSimConfig config;
        config.product = product;
        pedal = ports.addPedal(config);
        pedal->generatePresets();
        QString error;
        if (!ports.open(QStringLiteral("%1-%2-pedal").arg(QLatin1String(prefix)).arg(++pairs),
                        &error)) {
            return error;
        }
        if (!in.init() || !in.open(findPort(in, ports.outputClientName() + QLatin1Char(':')))) {
            return QStringLiteral("input: ") + in.errorText();
        }
        if (!out.init() || !out.open(findPort(out, ports.inputClientName() + QLatin1Char(':')))) {
            return QStringLiteral("output: ") + out.errorText();
        }
        desc = HxPresetDescription(product, 0x12);
        return QString();
    }

    /// Every message sent either way arrived.
    bool transportClean() const
    {
        return arrived.load() == pedal->sentCount() && requests == pedal->receivedCount();
    }

    HxMidiDataList_t readRequests(int first, int count) const
    {
        HxMidiDataList_t list;
        for (int n = first; n < first + count; ++n) {
            list.append(readRequest(desc, n));
        }
        return list;
    }

    // A valid preset for slot number unlike anything the pedal holds.
    HxMidiData newPreset(int number) const
    {
        return desc.withPresetNumber(HxPedalSim::generatedPreset(desc.productId, 1000 + number),
                                     number);
    }

    // The presets read are the pedal's, in order, from first on: never
    // shifted, duplicated or substituted.
    void expectStoredFrom(int first, const HxMidiDataList_t& got) const
    {
        const HxMidiDataList_t stored = pedal->presets();
        for (int i = 0; i < got.size(); ++i) {
            ASSERT_LT(first + i, stored.size());
            EXPECT_EQ(got[i], stored[first + i]) << "preset " << first + i;
        }
    }

    // The first acked presets of written are in the pedal's store; nothing
    // else in it changed, except possibly the preset in flight when a write
    // that did not complete gave up.
    void expectStoreAfterWrite(const HxMidiDataList_t& before, const HxMidiDataList_t& written,
                               int acked, bool completed) const
    {
        const HxMidiDataList_t after = pedal->presets();
        ASSERT_EQ(after.size(), before.size());
        ASSERT_LE(acked, written.size());
        QSet<int> touched;
        for (int i = 0; i < written.size(); ++i) {
            const int number = written[i].get14(7);
            touched.insert(number);
            if (i < acked) {
                EXPECT_EQ(after[number], written[i]) << "acknowledged preset " << number;
            } else if (i == acked && !completed) {
                EXPECT_TRUE(after[number] == written[i] || after[number] == before[number]);
            } else {
                EXPECT_EQ(after[number], before[number]) << "preset never sent " << number;
            }
        }
        for (int n = 0; n < after.size(); ++n) {
            if (!touched.contains(n)) {
                EXPECT_EQ(after[n], before[n]) << "preset " << n;
            }
        }
    }

    HxPedalSimPorts ports;
    std::shared_ptr<HxPedalSim> pedal;
    HxMidiIn in;
    HxMidiOut out;
    HxPresetDescription desc;
    std::atomic<int> arrived{0};
    int requests = 0;

protected:
    // Lets every answer still on its way (late ones included) reach the
    // transfer.
    void drain()
    {
        ports.waitUntilIdle(5000);
        QDeadlineTimer deadline(2000);
        while (arrived.load() < pedal->sentCount() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        QCoreApplication::processEvents();
    }
};

/// Faults of a fault case: replies late by lateMs, and what set adds.
inline HxPedalSimFaults lateFaults(int lateMs, const std::function<void(HxPedalSimFaults&)>& set)
{
    HxPedalSimFaults f;
    f.lateMs = lateMs;
    set(f);
    return f;
}
