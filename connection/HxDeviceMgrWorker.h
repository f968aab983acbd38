#pragma once

#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
#include "connection/HxBatchOps.h"
#include "connection/HxConStatus.h"
#include "connection/HxConStatusRegistry.h"
#include "connection/HxConWatchdog.h"
#include "connection/HxEsnCheck.h"
#include "connection/HxMidiPortScanner.h"
#include "connection/HxOwnRequestTable.h"
#include "connection/HxWorkerTiming.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxLowPass.h"
#include "midilib/HxMidiData.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <map>
#include <memory>

struct HxMidiPortPair;
class QTimer;

/// The device worker: lives on its own thread and owns everything that talks
/// to the pedals. It opens one connection per pedal of its connection list
/// (pedals on the same two ports share one opened pair), runs the identity
/// handshake and, through HxEsnCheck, the serial-number check that end in
/// deviceAvailable; HxConWatchdog watches every connection on a 200 ms tick.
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
    HxConStatus* status(quint32 id) const;
    /// The id the state is opened under; 0 when it is not.
    quint32 connectionId(const HxConStatus* stat) const;
    int connectionCount() const { return static_cast<int>(m_conMap.size()); }
    int pairCount() const { return static_cast<int>(m_pairMap.size()); }

    void openConnection(int index);
    bool advanceStateForIdentity(HxConStatus* stat, const QByteArray& reply);
    bool onIdentReceived(HxConStatus* stat);
    void announceDevice(HxConStatus* stat);
    /// channel 255: the pedal's own device id.
    void sendIdentityRequest(HxConStatus* stat, HxConStatus::State state, int channel);
    /// False as well when the connection is closed while it waits.
    bool waitForState(HxConStatus* stat, HxConStatus::State state, int timeoutMs,
                      StateRelation relation);

    // The serial-number check's steps (HxEsnCheck).
    bool checkEsn(const QByteArray& reply, HxConStatus* stat);
    bool onEsnReply(HxConStatus* stat, const HxMidiData& md);
    void sendEsnRequest(HxConStatus* stat, qint64 now, HxConStatus::State state);
    /// False when the connection's record is no longer in the list.
    bool storeEsn(HxConStatus* stat, quint64 esn);

    // The watchdog's steps (HxConWatchdog).
    bool isTickLate(qint64 now);
    void resyncDeadlines(qint64 now);
    bool siblingsIdle(HxConStatus* stat, qint64 now);
    void reportDeviceMissing(HxConStatus* stat);

    /// The ids of the open connections, in id order. Loops that may run events
    /// (a wait, a signal) look each one up again, as it may have been closed.
    QList<quint32> connectionIds() const;
    /// The open connections, in id order, for loops that run no events.
    QList<HxConStatus*> openStates() const;

    /// The one way a message reaches a pedal.
    void sendToDevice(HxConStatus* stat, const HxMidiData& md);
    bool resendCurrentCommand(HxConStatus* stat);
    void updateBusRate(HxMidiPortPair* pair, qint64 now);
    bool isBusSaturated(HxConStatus* stat, qint64 now);
    bool isAwaitingReply(const HxConStatus* stat) const;

    /// The connection a received message belongs to, or null.
    HxConStatus* statusForMessage(const HxMidiData& md) const;
    bool isOwnRequestEcho(const HxMidiData& md) const;
    /// Another open connection of the same product on stat's pair. The
    /// pedals' own messages name the product but no device id, so theirs
    /// cannot be told apart.
    bool hasSameProductSibling(const HxConStatus* stat) const;
    /// Sends the next queued command; false when closing or nothing is queued.
    bool sendNext(HxConStatus* stat);
    void setScanTiming(const HxScanTiming& timing) { m_scanTiming = timing; }
    /// The root of the pedals' backup folders (the shell's application data
    /// folder), set before openPorts(); without one no backup is looked for.
    void setAppDataFolder(const QString& folder) { m_appDataFolder = folder; }
    const QString& appDataFolder() const { return m_appDataFolder; }

    static bool isEditBufferDump(const HxPresetDescription& desc, const HxMidiData& md);
    /// True when the dump was taken as the ping's answer and turned into changes.
    bool trackEditBuffer(HxConStatus* stat, const HxMidiData& md);

    // Fetch through backup segments.
    /// The wait for each segment checksum reply; 3000 ms.
    void setChecksumReplyTimeout(int ms) { m_checksumReplyTimeoutMs = ms; }
    /// The connection's segments from its newest valid backup.
    bool loadBackupSegments(HxConStatus* stat);
    /// Queues the checksum request of every segment and sends the first.
    bool requestSegmentChecksums(HxConStatus* stat);
    /// Every message of the connection while it waits for a checksum reply.
    void handleRcvdPresetChecksum(HxConStatus* stat, HxMidiData md);
    void reportChecksumProgress(HxConStatus* stat);
    /// The completion of a re-read of changed segments: the merged presets,
    /// or a failure when the read lacks any of them.
    HxMidiDataList_t changedPresetsResult(HxConStatus* stat);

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
    /// Also puts a closing connection that waits or is busy back to Ready.
    bool isClosing(HxConStatus* devConnection);

    /// Exclusions of the scans to come; each call replaces only its own two sets.
    void setExclusions(QSet<int> excludeIn, QSet<int> excludeOut);
    void setNameExclusions(QSet<QString> excludeIn, QSet<QString> excludeOut);
    /// A request that comes in while a scan runs (its waits run events) is
    /// run after it.
    void scanPorts();
    /// conid -1: every connection that is not closing.
    void dataOut(int conid, const HxMidiData& md);

    /// Called blocking-queued: returns once the job has started, not when it ends.
    void queueBatchCmds(HxMidiDataList_t mdlst, quint32 conid);
    void fetch(HxConStatus* stat, int offset, int count, HxBatchOps progressMsg,
               HxBatchOps finishedMsg, bool FUA = true);
    void appendReadPresetCommand(HxConStatus* stat, int offset, int count);
    void programXferWorkerAndStart(HxConStatus* stat, HxBatchOps progressMsg,
                                   HxBatchOps finishedMsg);
    void writePresets(HxConStatus* stat, HxMidiDataList_t rest);

signals:
    void deviceAvailable(quint32 id);
    void deviceUnavailable(quint32 id);
    void dataIn(quint32 conid, const HxMidiData& md);
    void scanComplete(HxDeviceConnectionList_t conList);
    void batchResponce(const HxMidiDataList_t& lst, quint32 conId);

protected slots:
    void midiDataIn(HxMidiData md);
    void routMIDIInput(HxConStatus* stat, HxMidiData md);

private:
    HxDeviceConnection recordOf(const HxConStatus* stat) const;
    /// True when the connection's identity reply differs from the last
    /// different one it sent (or it sent none), so that it is worth a warning.
    bool noteChangedIdentity(const HxConStatus* stat, const QByteArray& reply);
    void deletePairs();
    /// Lets the connection go: off its pair (and the pair with its last
    /// state), out of the map, deleted.
    void forgetConnection(quint32 id);
    /// Another open connection on stat's pair with stat's channel byte.
    bool hasSameChannelSibling(const HxConStatus* stat) const;
    /// A message that either of two pedals on stat's pair may have sent.
    void dropUnattributable(HxConStatus* stat, const HxMidiData& md);
    /// False, with the job answered as failed, when another pedal on the pair
    /// would answer the job's preset messages too.
    bool isAttributable(HxConStatus* stat, HxBatchOps finishedMsg);
    void reportReadProgress(HxConStatus* stat, HxBatchOps progressMsg, int current, int total,
                            const HxMidiData& lastPreset);
    void reportReadComplete(HxConStatus* stat, HxBatchOps finishedMsg, HxXferCompleteReason reason);
    void reportWriteProgress(HxConStatus* stat, int current, int total,
                             const HxMidiData& lastPreset);
    void reportWriteComplete(HxConStatus* stat, HxXferCompleteReason reason);
    /// An unexpected message or a time-out in the checksum phase: the
    /// request again while retries last, then a full read.
    void checksumReplyMissed(HxConStatus* stat);
    /// The request in flight is answered: the cursor moves to the next segment.
    void completeChecksumRequest(HxConStatus* stat);
    /// The next checksum request, or, after the last, the result or the
    /// re-read of the segments that changed.
    void askNextChecksumOrFinish(HxConStatus* stat);
    /// The time of a request ran out while a reply was held as a repeat.
    void heldReplyUnanswered(HxConStatus* stat);
    void watchChecksumReply(HxConStatus* stat);

    HxDeviceConnectionList_t m_conList;
    // The worker owns every connection state and every pair.
    std::map<quint32, std::unique_ptr<HxConStatus>> m_conMap;
    std::map<quint32, std::unique_ptr<HxMidiPortPair>> m_pairMap;
    HxConStatusRegistry m_registry;
    HxLowPass m_rateFilter;
    QTimer* m_tickTimer = nullptr;
    HxWorkerTiming m_timing;
    HxEsnCheck m_esnCheck{*this};
    HxConWatchdog m_watchdog{*this};
    // The last identity reply of each connection (by handle) that differed
    // from its own, until it answers as itself again.
    QHash<quint32, QByteArray> m_changedIdentities;
    mutable QMutex m_conListLock;
    const HxOwnRequestTable m_ownRequests;
    QSet<int> m_excludedIn;
    QSet<int> m_excludedOut;
    QSet<QString> m_excludedInNames;
    QSet<QString> m_excludedOutNames;
    HxScanTiming m_scanTiming;
    QString m_appDataFolder;
    bool m_scanning = false;
    bool m_scanPending = false;
    int m_checksumReplyTimeoutMs = 3000;
    // The checksum request each connection (by handle) waits on; a time-out
    // counts only while its request is still the one awaited.
    QHash<quint32, quint64> m_checksumWaits;
    quint64 m_checksumWaitCount = 0;
};
