#pragma once

#include "connection/HxDataReceiver.h"
#include "connection/HxMidiPortScanner.h"
#include "connection/HxWorkerTiming.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"

#include <QMultiHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

class HxDeviceMgrWorker;
class QThread;

/// The GUI thread's face of the device connection. Owns the device worker
/// and its thread, forwards every request to the worker as a queued or
/// blocking-queued call, relays the worker's device signals, and hands
/// messages and batch replies of a connection id to the objects registered
/// for it.
///
/// A receiver implements HxDataReceiver; both of its calls are queued onto
/// its object's thread and dropped once that object is gone.
class HxDeviceMgr : public QObject
{
    Q_OBJECT

public:
    explicit HxDeviceMgr(QObject* parent = nullptr);
    /// With the worker's and the scan's times replaced (tests shorten them)
    /// and the root of the pedals' backup folders, the shell's application
    /// data folder (without one the worker looks for no backup).
    HxDeviceMgr(const HxWorkerTiming& timing, const HxScanTiming& scanTiming,
                const QString& appDataFolder = QString(), QObject* parent = nullptr);
    ~HxDeviceMgr() override;

    /// Copies the worker's record for conId into out; false, with out left
    /// alone, when the worker has no such record or there is no worker.
    bool getConnection(uint conId, HxDeviceConnection& out);

signals:
    void deviceAvailable(quint32 id);
    void deviceUnavailable(quint32 id);
    void scanComplete(HxDeviceConnectionList_t conList);

public slots:
    void openPorts();
    /// Returns when every connection is closed.
    void closePorts();
    /// Each scan request replaces only its own pair of exclusion sets; the
    /// other pair stays as the last request left it.
    void scanPorts(QSet<int> excludeIn = QSet<int>(), QSet<int> excludeOut = QSet<int>());
    void scanPortsWithNamedExclustion(QSet<QString> excludeIn = QSet<QString>(),
                                      QSet<QString> excludeOut = QSet<QString>());
    /// conid -1: every connection.
    void dataOut(int conid, HxMidiData md);
    /// Waits until the worker has taken the batch (not until the job ends).
    /// False, without asking the worker, for an empty list.
    bool queueBatchCmds(HxMidiDataList_t mdlst, quint32 conid);

    /// The same pair may be added twice; it then gets everything twice.
    void addDataReciver(uint conId, HxDataReceiver* receiver);
    /// Removes every entry of the pair.
    void removeDataInReciver(uint conId, HxDataReceiver* receiver);
    void removeAllDataInRecivers();

private slots:
    void routeMidiIn(quint32 conId, const HxMidiData& md);
    void routeBatchResponce(const HxMidiDataList_t& mdlst, quint32 conid);

private:
    void start(const HxWorkerTiming& timing, const HxScanTiming& scanTiming,
               const QString& appDataFolder);
    /// Runs on the worker's thread as it finishes, so the worker is deleted
    /// there (its ports closed on their own thread) once this returns.
    void deleteWorker();
    void noteReceivers();
    /// Null once the worker has been handed to deletion.
    HxDeviceMgrWorker* currentWorker();

    HxDeviceMgrWorker* m_worker = nullptr;
    std::unique_ptr<QThread> m_thread;
    struct ReceiverEntry
    {
        // Guards the receiver: set to null when its object is destroyed.
        QPointer<QObject> object;
        HxDataReceiver* receiver = nullptr;
    };
    /// The receivers of id whose objects still exist.
    QList<ReceiverEntry> liveReceivers(quint32 id) const;

    QMultiHash<quint32, ReceiverEntry> _reciverObjects;
    QMutex m_mutex;
    // The receiver table is the GUI thread's; deleteWorker only asks whether it is empty.
    std::atomic<bool> m_hasReceivers{false};
};
