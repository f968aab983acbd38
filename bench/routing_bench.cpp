// Classifies a realistic mix of incoming messages through the device
// worker's input handler: three announced stand-in pedals, two of them on
// one pair of ports, and the messages a running program sees from them
// (control changes, notices, preset read replies, ping answers, echoes of
// its own requests, stray bytes). Each message carries its pair's port and
// tag as a received one does; the time is the handler's alone, the ports
// only deliver the handshake.
//
// Usage: kavri_bench_routing [messages]   (default 200000)

#include "bench/BenchSupport.h"
#include "connection/HxConStatus.h"
#include "connection/HxDeviceMgrWorker.h"
#include "connection/HxMidiPortPair.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Gives the bench the input handler the ports call.
class BenchWorker : public HxDeviceMgrWorker
{
public:
    using HxDeviceMgrWorker::midiDataIn;
};

struct Kind
{
    const char* name;
    int weight;
    std::vector<HxMidiData> messages;
};

HxMidiData received(HxMidiData md, const HxConStatus* stat)
{
    md.setSource(stat->pair()->input.get());
    md.setTag(stat->pair()->owner->handle());
    md.setTimestamp(1);
    return md;
}

} // namespace

int main(int argc, char** argv)
{
    BenchEnvironment environment(argc, argv);
    const int count = countArgument(argc, argv, 200000);
    if (!environment.startJack()) {
        return 1;
    }

    HxPedalSimPorts shared, alone;
    const auto drevon = shared.addPedal({1, 0});
    const auto ostrel = shared.addPedal({3, 3});
    const auto kelvane = alone.addPedal({2, 2});
    QString error;
    if (!shared.open(QStringLiteral("kavri-bench-shared"), &error) ||
        !alone.open(QStringLiteral("kavri-bench-alone"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    BenchWorker worker;
    int announced = 0;
    long long delivered = 0;
    QObject::connect(&worker, &HxDeviceMgrWorker::deviceAvailable, [&] { ++announced; });
    QObject::connect(&worker, &HxDeviceMgrWorker::dataIn, [&] { ++delivered; });
    const HxDeviceConnectionList_t list = {recordFor(shared, *drevon), recordFor(shared, *ostrel),
                                           recordFor(alone, *kelvane)};
    worker.setConnectionList(list);
    worker.openPorts();
    if (!pumpUntil([&] { return announced == 3; }, 10000)) {
        std::fprintf(stderr, "the stand-in pedals were not announced\n");
        return 1;
    }
    shared.waitUntilIdle(2000);
    alone.waitUntilIdle(2000);
    pumpUntil([] { return false; }, 100);

    const HxConStatus* onShared = worker.status(list[0].id());
    const HxConStatus* onAlone = worker.status(list[2].id());
    const HxMidiData preset = HxPedalSim::generatedPreset(3, 17);
    std::vector<Kind> kinds = {
        {"control change",
         55,
         {received(HxMidiData("B0 0E 40"), onShared), received(HxMidiData("B3 10 22"), onShared),
          received(HxMidiData("B2 03 7F"), onAlone)}},
        {"notice",
         15,
         {received(HxMidiData("F0 00 01 55 12 03 61 01 F7"), onShared),
          received(HxMidiData("F0 00 01 55 12 02 7C 01 02 F7"), onAlone)}},
        {"read reply", 15, {received(HxPedalSim::compactReply(preset), onShared)}},
        {"ping answer",
         5,
         {received(ostrel->identityReply(), onShared),
          received(kelvane->identityReply(), onAlone)}},
        {"read request echo", 5, {received(HxMidiData("F0 00 01 55 12 03 67 00 11 F7"), onShared)}},
        {"preset write echo", 2, {received(preset, onShared)}},
        {"stray",
         3,
         {received(HxMidiData("B7 01 01"), onShared), received(HxMidiData("F7"), onAlone)}},
    };
    std::vector<HxMidiData> mix;
    for (const Kind& kind : kinds) {
        for (int w = 0; w < kind.weight; ++w) {
            mix.push_back(kind.messages[w % kind.messages.size()]);
        }
    }

    // Warm the pattern caches first.
    for (const HxMidiData& md : mix) {
        worker.midiDataIn(md);
    }
    delivered = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        worker.midiDataIn(mix[i % mix.size()]);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;

    std::printf("mix of %zu messages:", mix.size());
    for (const Kind& kind : kinds) {
        std::printf(" %d%% %s,", kind.weight, kind.name);
    }
    std::printf("\n%d messages classified in %.3f s, %lld routed to editors\n", count, seconds,
                delivered);
    std::printf("per message: %.2f us\n", seconds * 1e6 / count);
    std::printf("midiDataIn: %.0f messages/s\n", count / seconds);
    worker.closePorts();
    return 0;
}
