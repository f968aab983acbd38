#pragma once

#include "connection/HxConStatusRegistry.h"
#include "connection/HxWorkerTiming.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxLowPass.h"
#include "midilib/HxMidiData.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QRegularExpression>

class HxConStatus;
struct HxMidiPortPair;
class QTimer;

/// The device worker: lives on its own thread and owns everything that talks
/// to the pedals. It opens one connection per pedal of its connection list
/// (pedals on the same two ports share one opened pair), runs the identity
/// handshake and the serial-number check that end in deviceAvailable, and
/// watches every connection on a 200 ms tick.
///
/// All slots and methods run on the worker thread. The connection list is
/// the one piece of data read from another thread, under its own lock.
class HxDeviceMgrWorker : public QObject
{
    Q_OBJECT

public:
    /// How waitForState compares a connection's state with the one given.
    enum StateRelation
    {
        StateBelow = 0,
        StateAbove = 1,
        StateEqual = 2,
        StateNotEqual = 3,
        StateAtOrAbove = 4,
        StateAtOrBelow = 5
    };

    explicit HxDeviceMgrWorker(QObject* parent = nullptr);
    ~HxDeviceMgrWorker() override;

    /// Set before initialize() and openPorts().
    HxWorkerTiming& timing() { return m_timing; }
    const HxWorkerTiming& timing() const { return m_timing; }

    // Any thread.
    HxDeviceConnectionList_t connectionList() const;
    /// The record whose id is id; a default record (no valid ports) when none is.
    HxDeviceConnection connectionById(quint32 id) const;

    // Worker thread.
    /// The state opened under a connection id, null when there is none.
    HxConStatus* status(quint32 id) const { return m_conMap.value(id, nullptr); }
    /// The id the state is opened under; 0 when it is not.
    quint32 connectionId(const HxConStatus* stat) const;
    int connectionCount() const { return m_conMap.size(); }
    int pairCount() const { return m_pairMap.size(); }

    void openConnection(int index);
    bool advanceStateForIdentity(HxConStatus* stat, const QByteArray& reply);
    bool onIdentReceived(HxConStatus* stat);
    void announceDevice(HxConStatus* stat);
    /// channel 255: the pedal's own device id.
    void sendIdentityRequest(HxConStatus* stat, int state, int channel);
    bool waitForState(HxConStatus* stat, int state, int timeoutMs, int relation);

    bool checkEsn(const QByteArray& reply, HxConStatus* stat);
    bool onEsnReply(HxConStatus* stat, const HxMidiData& md);
    void sendEsnRequest(HxConStatus* stat, qint64 now, int state);

    bool isTickLate(qint64 now);
    void resyncDeadlines(qint64 now);
    bool siblingsIdle(HxConStatus* stat, qint64 now);
    void reportDeviceMissing(HxConStatus* stat);

    /// The one way a message reaches a pedal.
    void sendToDevice(HxConStatus* stat, const HxMidiData& md);
    bool resendCurrentCommand(HxConStatus* stat);
    void updateBusRate(HxMidiPortPair* pair, qint64 now);
    bool isBusSaturated(HxConStatus* stat, qint64 now);
    bool isAwaitingReply(const HxConStatus* stat) const;
    static bool isHandshakeState(int state);

    /// The connection a received message belongs to, or null.
    HxConStatus* statusForMessage(const HxMidiData& md) const;

public slots:
    /// Runs when the worker's thread starts: starts the watchdog.
    void initialize();
    /// Replaces the list of pedals that openPorts opens.
    void setConnectionList(const HxDeviceConnectionList_t& list);
    void openPorts();
    void closePorts();
    void tick();
    void checkAndFixHungDevState(HxConStatus* stat, qlonglong nowts);
    void resyncWatchDogTimeout();

signals:
    void deviceAvailable(quint32 id);
    void deviceUnavailable(quint32 id);
    void dataIn(quint32 conid, const HxMidiData& md);

protected slots:
    void midiDataIn(HxMidiData md);
    /// Also puts a closing connection that waits or is busy back to Ready.
    bool isClosing(HxConStatus* devConnection);
    void routMIDIInput(HxConStatus* stat, HxMidiData md);

private:
    void handleEsnWriteAnswer(HxConStatus* stat, bool acknowledged);
    void resendIdentityAfterEsnWrite(HxConStatus* stat);
    void writeNewEsn(HxConStatus* stat);
    /// False when the connection's record is no longer in the list.
    bool storeEsn(HxConStatus* stat, quint64 esn);
    HxDeviceConnection recordOf(const HxConStatus* stat) const;
    void pingDevice(HxConStatus* stat);
    void watchAvailable(HxConStatus* stat, qint64 now);
    void deletePairs();
    void forgetConnection(HxConStatus* stat);

    HxDeviceConnectionList_t m_conList;
    QMap<quint32, HxConStatus*> m_conMap;
    QMap<quint32, HxMidiPortPair*> m_pairMap;
    HxConStatusRegistry m_registry;
    HxLowPass m_rateFilter;
    QTimer* m_tickTimer = nullptr;
    qint64 m_lastTickTime = 0;
    HxWorkerTiming m_timing;
    QRegularExpression m_esnWriteAck;
    QRegularExpression m_esnWriteNak;
    // The first bad serial-number reply of each connection (by handle), kept
    // until a second read either confirms or corrects it.
    QHash<quint32, QByteArray> m_badEsnReads;
    mutable QMutex m_conListLock;
};
