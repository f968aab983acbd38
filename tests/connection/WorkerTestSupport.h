#pragma once

#include "connection/HxBatch.h"
#include "connection/HxConStatus.h"
#include "connection/HxDeviceMgrWorker.h"
#include "connection/HxMidiPortPair.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "tests/support/JackTestServer.h"
#include "tests/support/PumpUntil.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <functional>
#include <initializer_list>
#include <memory>

// Index of the port the MIDI system lists under exactly this name; -1 when none.
inline int listedIndex(const HxMidi& port, const QString& name)
{
    for (int i = 0; i < port.portCount(); ++i) {
        if (port.portNameAt(i) == name) {
            return i;
        }
    }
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
    if (!in.init() || !out.init()) {
        return rec;
    }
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

// Runs the worker as the program does: on a thread of its own, initialized
// when the thread starts and deleted when it ends. Then, on that thread,
// calls first (when given) and opens the ports of records.
inline QThread* startOnOwnThread(HxDeviceMgrWorker* worker, const HxDeviceConnectionList_t& records,
                                 const std::function<void()>& first = nullptr)
{
    auto* thread = new QThread;
    QObject::connect(thread, &QThread::started, worker, &HxDeviceMgrWorker::initialize);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    worker->moveToThread(thread);
    thread->start();
    QMetaObject::invokeMethod(
        worker,
        [&] {
            if (first) {
                first();
            }
            worker->setConnectionList(records);
            worker->openPorts();
        },
        Qt::BlockingQueuedConnection);
    return thread;
}

inline void closePortsOnThread(HxDeviceMgrWorker* worker)
{
    QMetaObject::invokeMethod(worker, "closePorts", Qt::BlockingQueuedConnection);
}

// Ends the thread of startOnOwnThread(), and with it the worker.
inline void endWorkerThread(QThread*& thread)
{
    thread->quit();
    thread->wait();
    delete thread;
    thread = nullptr;
}

// Stand-in pedals on their own port pair, named uniquely within the run.
inline std::unique_ptr<HxPedalSimPorts> openPedalPorts(const QList<HxPedalSimConfig>& pedals,
                                                       QString* error)
{
    static int serial = 0;
    auto ports = std::make_unique<HxPedalSimPorts>();
    for (const HxPedalSimConfig& config : pedals) {
        ports->addPedal(config);
    }
    if (!ports->open(QStringLiteral("kavri-con%1").arg(++serial), error)) {
        return nullptr;
    }
    return ports;
}

// As openPedalPorts(), failing the test (and returning null) when the ports
// do not open.
inline std::unique_ptr<HxPedalSimPorts> openPedalPortsOrFail(const QList<HxPedalSimConfig>& pedals)
{
    QString error;
    auto ports = openPedalPorts(pedals, &error);
    if (!ports) {
        ADD_FAILURE() << error.toStdString();
    }
    return ports;
}

inline HxPedalSimConfig pedalConfig(int product, int deviceId)
{
    HxPedalSimConfig config;
    config.product = product;
    config.deviceId = deviceId;
    return config;
}

// A batch command: its operation and its values.
inline HxMidiDataList_t batch(HxBatchOps op, std::initializer_list<quint32> values = {})
{
    HxMidiDataList_t list{makeBatchMsg(op)};
    for (quint32 v : values) {
        list << makeBatchValueMsg(v);
    }
    return list;
}

// Family-0x12 messages with this opcode.
inline int countOf(const HxMidiDataList_t& received, quint8 opcode)
{
    int n = 0;
    for (const HxMidiData& md : received) {
        n += md.size() > 6 && md.matchesAnchored("F0 00 01 55 12") && md.at(6) == opcode ? 1 : 0;
    }
    return n;
}

// Short names of the messages a pedal received, to compare handshakes by.
inline QStringList kindsOf(const HxMidiDataList_t& messages)
{
    QStringList kinds;
    for (const HxMidiData& md : messages) {
        if (md.matchesAnchored("F0 7E .. 06 01 F7")) {
            kinds << QStringLiteral("ident?");
        } else if (md.size() == 8 && md.at(6) == 0x21) {
            kinds << QStringLiteral("esn?");
        } else if (md.size() == 16 && md.at(6) == 0x20) {
            kinds << QStringLiteral("esn=");
        } else if (md.size() == 8 && md.at(6) == 0x2C) {
            kinds << QStringLiteral("2C");
        } else if (md.size() == 10 && md.at(6) == 0x6B) {
            kinds << QStringLiteral("globals?");
        } else {
            kinds << md.toHexString();
        }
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
        QObject::connect(stat->pair()->output.get(), &HxMidiOut::dataOutMonitor, &context,
                         [this](const HxMidiData& md) { messages.append(md); });
    }
    int count(const char* hex) const
    {
        const HxMidiData wanted(hex);
        int n = 0;
        for (const HxMidiData& md : messages) {
            n += md == wanted ? 1 : 0;
        }
        return n;
    }

    QObject context;
    HxMidiDataList_t messages;
};

// A worker on the test thread, never started, so nothing ticks unless the
// test calls tick(); handMovedClock puts it on the fixture's clock. Its
// connections are closed after each test.
class WorkerOnTestThread : public JackPortTest
{
protected:
    explicit WorkerOnTestThread(bool handMovedClock) : m_handMovedClock(handMovedClock) {}

    void SetUp() override
    {
        JackPortTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        worker = std::make_unique<HxDeviceMgrWorker>();
        if (m_handMovedClock) {
            clock.install(*worker);
        }
        // Nothing ticks here, so a busy connection would wait out the whole limit.
        worker->timing().closeWaitMs = 50;
        events = std::make_unique<WorkerSignals>(worker.get());
    }

    void TearDown() override
    {
        if (worker) {
            worker->closePorts();
        }
    }

    TestClock clock;
    std::unique_ptr<HxDeviceMgrWorker> worker;
    std::unique_ptr<WorkerSignals> events;

private:
    const bool m_handMovedClock;
};

// Batch jobs against stand-in pedals: the worker on a thread of its own,
// reached as the device manager reaches it, batches blocking-queued and
// replies through its signals. The worker's debug lines are off, as it logs
// every message of a batch.
class WorkerBatchTest : public JackPortTest
{
protected:
    void SetUp() override
    {
        JackPortTest::SetUp();
        QLoggingCategory::setFilterRules(
            QStringLiteral("hxlib_dbg.debug=false\nhxlib_verbose.debug=false"));
    }

    void TearDown() override
    {
        if (thread) {
            if (worker) {
                closePortsOnThread(worker);
            }
            endWorkerThread(thread);
        }
    }

    // Starts the worker for records, recording its batch replies; prepare
    // (when given) adjusts it first.
    void startWorker(const std::function<void(HxDeviceMgrWorker&)>& prepare = nullptr)
    {
        worker = new HxDeviceMgrWorker;
        // Writes and reads run long; a ping in between only adds traffic.
        worker->timing().pingQuietMs = 60000;
        if (prepare) {
            prepare(*worker);
        }
        events = std::make_unique<WorkerSignals>(worker);
        QObject::connect(worker, &HxDeviceMgrWorker::batchResponce, &events->context,
                         [this](const HxMidiDataList_t& list, quint32 id) {
                             replies.append({id, list});
                         });
        thread = startOnOwnThread(worker, records);
    }

    std::shared_ptr<HxPedalSim> pedal(int i = 0) const { return ports->pedals().at(i); }
    quint32 id(int i = 0) const { return records.at(i).id(); }

    void queue(const HxMidiDataList_t& list, quint32 conid)
    {
        QMetaObject::invokeMethod(worker, "queueBatchCmds", Qt::BlockingQueuedConnection,
                                  Q_ARG(HxMidiDataList_t, list), Q_ARG(quint32, conid));
    }
    void queue(const HxMidiDataList_t& list) { queue(list, id()); }

    // Runs on the worker's thread and returns what it returned.
    template <typename F> auto onWorker(F f)
    {
        decltype(f()) result{};
        QMetaObject::invokeMethod(
            worker, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }

    int stateOf(quint32 conid)
    {
        return onWorker([this, conid] {
            const HxConStatus* stat = worker->status(conid);
            return stat ? stat->state() : -1;
        });
    }

    // Waits for a reply list whose first message has op and a status other
    // than in progress; returns its index in replies, -1 on time-out.
    int waitForFinal(HxBatchOps op, int timeoutMs = jackTestTimeoutMs())
    {
        int found = -1;
        pumpUntil(
            [&] {
                for (int i = 0; i < replies.size(); ++i) {
                    const HxMidiData& first = replies[i].second.value(0);
                    if (batchOp(first) == op &&
                        (first.size() < 8 || first.at(7) != quint8(HxBatchStatus::InProgress))) {
                        found = i;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    std::unique_ptr<HxPedalSimPorts> ports;
    HxDeviceConnectionList_t records;
    QThread* thread = nullptr;
    QPointer<HxDeviceMgrWorker> worker;
    std::unique_ptr<WorkerSignals> events;
    QList<QPair<quint32, HxMidiDataList_t>> replies;
};
