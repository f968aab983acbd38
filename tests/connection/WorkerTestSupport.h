#pragma once

#include "connection/HxConStatus.h"
#include "connection/HxDeviceMgrWorker.h"
#include "connection/HxMidiPortPair.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

// Processes the test thread's events until done() holds; false when
// timeoutMs passed first.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = jackTestTimeoutMs())
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Index of the port the MIDI system lists under exactly this name; -1 when none.
inline int listedIndex(const HxMidi& port, const QString& name)
{
    for (int i = 0; i < port.portCount(); ++i)
        if (port.portNameAt(i) == name)
            return i;
    return -1;
}

// What a scan would have recorded for a pedal: the ports it is reached
// through, by the MIDI system's index and name, and its identity reply.
inline HxDeviceConnection recordFor(const QString& inName, const QString& outName,
                                    const HxMidiData& identityReply)
{
    HxMidiIn in;
    HxMidiOut out;
    HxDeviceConnection rec;
    if (!in.init() || !out.init())
        return rec;
    rec.setInPort(listedIndex(in, inName), inName);
    rec.setOutPort(listedIndex(out, outName), outName);
    rec.setIdentityFromReply(identityReply);
    return rec;
}

inline HxDeviceConnection recordFor(const HxPedalSimPorts& ports, const HxPedalSim& pedal)
{
    return recordFor(ports.outputClientName() + QStringLiteral(":MIDI"),
                     ports.inputClientName() + QStringLiteral(":MIDI"), pedal.identityReply());
}

// Stand-in pedals on their own port pair, named uniquely within the run.
inline std::unique_ptr<HxPedalSimPorts> openPedalPorts(const QList<HxPedalSimConfig>& pedals,
                                                       QString* error)
{
    static int serial = 0;
    auto ports = std::make_unique<HxPedalSimPorts>();
    for (const HxPedalSimConfig& config : pedals)
        ports->addPedal(config);
    if (!ports->open(QStringLiteral("kavri-con%1").arg(++serial), error))
        return nullptr;
    return ports;
}

inline HxPedalSimConfig pedalConfig(int product, int deviceId)
{
    HxPedalSimConfig config;
    config.product = product;
    config.deviceId = deviceId;
    return config;
}

// Short names of the messages a pedal received, to compare handshakes by.
inline QStringList kindsOf(const HxMidiDataList_t& messages)
{
    QStringList kinds;
    for (const HxMidiData& md : messages) {
        if (md.matchesAnchored("F0 7E .. 06 01 F7"))
            kinds << QStringLiteral("ident?");
        else if (md.size() == 8 && md.at(6) == 0x21)
            kinds << QStringLiteral("esn?");
        else if (md.size() == 16 && md.at(6) == 0x20)
            kinds << QStringLiteral("esn=");
        else if (md.size() == 8 && md.at(6) == 0x2C)
            kinds << QStringLiteral("2C");
        else if (md.size() == 10 && md.at(6) == 0x6B)
            kinds << QStringLiteral("globals?");
        else
            kinds << md.toHexString();
    }
    return kinds;
}

// A clock the test moves by hand, started at a plausible time of day.
struct TestClock
{
    qint64 now = 1700000000000;

    void install(HxDeviceMgrWorker& worker)
    {
        worker.timing().setClock([this] { return now; });
    }
};

// What a worker signals, recorded on the thread the recorder lives on.
struct WorkerSignals
{
    explicit WorkerSignals(HxDeviceMgrWorker* worker)
    {
        QObject::connect(worker, &HxDeviceMgrWorker::deviceAvailable, &context,
                         [this](quint32 id) { available.append(id); });
        QObject::connect(worker, &HxDeviceMgrWorker::deviceUnavailable, &context,
                         [this](quint32 id) { unavailable.append(id); });
        QObject::connect(worker, &HxDeviceMgrWorker::dataIn, &context,
                         [this](quint32 id, const HxMidiData& md) {
                             dataIn.append({id, md});
                         });
    }

    QObject context;
    QList<quint32> available;
    QList<quint32> unavailable;
    QList<QPair<quint32, HxMidiData>> dataIn;
};

// Every message the worker hands to a pair's output, in order, as it sends it.
struct SentLog
{
    void watch(const HxConStatus* stat)
    {
        QObject::connect(stat->pair()->output, &HxMidiOut::dataOutMonitor, &context,
                         [this](const HxMidiData& md) { messages.append(md); });
    }
    int count(const char* hex) const
    {
        const HxMidiData wanted(hex);
        int n = 0;
        for (const HxMidiData& md : messages)
            n += md == wanted ? 1 : 0;
        return n;
    }

    QObject context;
    HxMidiDataList_t messages;
};
