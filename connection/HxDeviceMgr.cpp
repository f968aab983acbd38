/*
 * Passes requests from the owner's thread to a worker living on a thread of its own, and spreads
 * the worker's answers to the receivers registered for a connection. Requests are posted to the
 * worker's event loop in the order they are made; most return at once, two block until the worker
 * has run them. Answers come back as queued signals and are queued once more onto the receiver's
 * thread. The mutex guards only the worker pointer, which the finishing thread sets to null.
 */
#include "connection/HxDeviceMgr.h"

#include "connection/HxDeviceMgrWorker.h"
#include "midilib/HxLogCategories.h"

#include <QDebug>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

HxDeviceMgr::HxDeviceMgr(QObject* parent) : QObject(parent)
{
    start(HxWorkerTiming(), HxScanTiming(), QString());
}

HxDeviceMgr::HxDeviceMgr(const HxWorkerTiming& timing, const HxScanTiming& scanTiming,
                         const QString& appDataFolder, QObject* parent)
    : QObject(parent)
{
    start(timing, scanTiming, appDataFolder);
}

void HxDeviceMgr::start(const HxWorkerTiming& timing, const HxScanTiming& scanTiming,
                        const QString& appDataFolder)
{
    // Queued signals copy their arguments through the meta type system, so the types must be
    // registered before the first one is sent.
    HxMidiData::registerMetaTypes();
    registerDeviceConnectionMetaTypes();

    m_worker = new HxDeviceMgrWorker;
    // The settings are written directly, which works only while the worker has not yet been moved
    // to its thread and started.
    m_worker->timing() = timing;
    m_worker->setScanTiming(scanTiming);
    m_worker->setAppDataFolder(appDataFolder);
    m_thread = std::make_unique<QThread>();
    // The worker starts its timer in initialize, so that must run on the new thread and not here.
    connect(m_thread.get(), &QThread::started, m_worker, &HxDeviceMgrWorker::initialize);
    m_worker->moveToThread(m_thread.get());
    // Direct, because the destructor blocks this thread in wait(); a queued call would not be run
    // during that time.
    connect(m_thread.get(), &QThread::finished, this, &HxDeviceMgr::deleteWorker,
            Qt::DirectConnection);
    m_thread->start();

    // Connecting after the start misses nothing: initialize only starts the timer, and without
    // connections its ticks return at once.
    connect(m_worker, &HxDeviceMgrWorker::deviceAvailable, this, &HxDeviceMgr::deviceAvailable);
    connect(m_worker, &HxDeviceMgrWorker::deviceUnavailable, this, &HxDeviceMgr::deviceUnavailable);
    connect(m_worker, &HxDeviceMgrWorker::scanComplete, this, &HxDeviceMgr::scanComplete);
    connect(m_worker, &HxDeviceMgrWorker::dataIn, this, &HxDeviceMgr::routeMidiIn);
    connect(m_worker, &HxDeviceMgrWorker::batchResponce, this, &HxDeviceMgr::routeBatchResponce);
}

HxDeviceMgr::~HxDeviceMgr()
{
    {
        // The lock ends before the wait below. deleteWorker takes the same mutex on the finishing
        // thread, so holding it across wait() would deadlock.
        QMutexLocker locker(&m_mutex);
        if (m_worker) {
            qCDebug(hxlib_dbg).noquote() << QStringLiteral("Worker is not null");
        }
    }
    if (m_thread && !m_thread->isFinished()) {
        m_thread->quit();
        m_thread->wait();
    }
}

void HxDeviceMgr::deleteWorker()
{
    QMutexLocker locker(&m_mutex);
    if (!m_worker) {
        return;
    }
    // Runs on the worker's thread and therefore asks the atomic flag, not the receiver table
    // itself.
    if (m_hasReceivers.load()) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("deleteWorker but _reciverObjects is not empty, this class sucks!");
    }
    m_worker->deleteLater();
    m_worker = nullptr;
}

HxDeviceMgrWorker* HxDeviceMgr::currentWorker()
{
    QMutexLocker locker(&m_mutex);
    return m_worker;
}

bool HxDeviceMgr::getConnection(uint conId, HxDeviceConnection& out)
{
    // Reads the worker's list from the calling thread without posting a call: connectionList
    // copies it under its own lock, and m_mutex held throughout keeps deleteWorker from handing
    // the worker to deletion meanwhile.
    QMutexLocker locker(&m_mutex);
    if (!m_worker) {
        qCDebug(hxlib_chkpt).noquote() << QStringLiteral("CHECKPOINT(") +
                                              QStringLiteral("HxDeviceMgr::getConnection") +
                                              QStringLiteral(")");
        return false;
    }
    // The worker's lookup gives an empty record for an unknown id: that is none.
    for (const HxDeviceConnection& record : m_worker->connectionList()) {
        if (record.id() == conId) {
            out = record;
            return true;
        }
    }
    return false;
}

void HxDeviceMgr::openPorts()
{
    HxDeviceMgrWorker* worker = currentWorker();
    if (worker) {
        QMetaObject::invokeMethod(
            worker, [worker] { worker->openPorts(); }, Qt::QueuedConnection);
    }
}

// Must not be called on the worker's thread, where a blocking call to itself would deadlock. The
// unavailable signals sent while it blocks the owner's thread are delivered only after it returns.
void HxDeviceMgr::closePorts()
{
    HxDeviceMgrWorker* worker = currentWorker();
    if (worker) {
        QMetaObject::invokeMethod(
            worker, [worker] { worker->closePorts(); }, Qt::BlockingQueuedConnection);
    }
}

void HxDeviceMgr::scanPorts(QSet<int> excludeIn, QSet<int> excludeOut)
{
    HxDeviceMgrWorker* worker = currentWorker();
    if (!worker) {
        return;
    }
    // Queued ahead of the scan, so the worker owns the sets on its own thread.
    QMetaObject::invokeMethod(
        worker, [worker, excludeIn, excludeOut] { worker->setExclusions(excludeIn, excludeOut); },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        worker, [worker] { worker->scanPorts(); }, Qt::QueuedConnection);
}

void HxDeviceMgr::scanPortsWithNamedExclustion(QSet<QString> excludeIn, QSet<QString> excludeOut)
{
    HxDeviceMgrWorker* worker = currentWorker();
    if (!worker) {
        return;
    }
    QMetaObject::invokeMethod(
        worker,
        [worker, excludeIn, excludeOut] { worker->setNameExclusions(excludeIn, excludeOut); },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        worker, [worker] { worker->scanPorts(); }, Qt::QueuedConnection);
}

void HxDeviceMgr::dataOut(int conid, HxMidiData md)
{
    HxDeviceMgrWorker* worker = currentWorker();
    if (worker) {
        QMetaObject::invokeMethod(
            worker, [worker, conid, md] { worker->dataOut(conid, md); }, Qt::QueuedConnection);
    }
}

// True means the call reached the worker and has run. The lambda passes nothing back, so it says
// nothing about what the worker made of the batch. Like closePorts it would deadlock on the
// worker's thread.
bool HxDeviceMgr::queueBatchCmds(HxMidiDataList_t mdlst, quint32 conid)
{
    if (mdlst.isEmpty()) {
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("BatchCmds list too small");
        return false;
    }
    HxDeviceMgrWorker* worker = currentWorker();
    if (!worker) {
        return false;
    }
    return QMetaObject::invokeMethod(
        worker, [worker, mdlst, conid] { worker->queueBatchCmds(mdlst, conid); },
        Qt::BlockingQueuedConnection);
}

void HxDeviceMgr::addDataReciver(uint conId, HxDataReceiver* receiver)
{
    if (!receiver) {
        return;
    }
    // The guard watches the object the receiver names, not the receiver itself. If that object is
    // null the entry is kept but liveReceivers leaves it out.
    _reciverObjects.insert(conId,
                           ReceiverEntry{QPointer<QObject>(receiver->receiverObject()), receiver});
    noteReceivers();
}

void HxDeviceMgr::removeDataInReciver(uint conId, HxDataReceiver* receiver)
{
    // Entries with the same key lie next to each other, so the walk ends at the first other key;
    // erase returns the next entry. Calls already queued for the receiver still run while its
    // object lives.
    for (auto it = _reciverObjects.find(conId); it != _reciverObjects.end() && it.key() == conId;) {
        if (it.value().receiver == receiver) {
            it = _reciverObjects.erase(it);
        } else {
            ++it;
        }
    }
    noteReceivers();
}

void HxDeviceMgr::removeAllDataInRecivers()
{
    _reciverObjects.clear();
    noteReceivers();
}

void HxDeviceMgr::noteReceivers()
{
    // Must follow every change of the table, as the flag is all that deleteWorker sees of it.
    m_hasReceivers.store(!_reciverObjects.isEmpty());
}

// Entries whose object is gone are left out here but stay in the table until they are removed.
QList<HxDeviceMgr::ReceiverEntry> HxDeviceMgr::liveReceivers(quint32 id) const
{
    QList<ReceiverEntry> live;
    for (const ReceiverEntry& entry : _reciverObjects.values(id)) {
        if (entry.object) {
            live.append(entry);
        }
    }
    return live;
}

// The object is the call's context: a call still queued when it is destroyed
// is dropped with it, so the receiver is never reached after its end.
void HxDeviceMgr::routeMidiIn(quint32 conId, const HxMidiData& md)
{
    for (const ReceiverEntry& entry : liveReceivers(conId)) {
        HxDataReceiver* receiver = entry.receiver;
        QMetaObject::invokeMethod(
            entry.object.data(), [receiver, md] { receiver->midiIn(md); }, Qt::QueuedConnection);
    }
}

void HxDeviceMgr::routeBatchResponce(const HxMidiDataList_t& mdlst, quint32 conid)
{
    for (const ReceiverEntry& entry : liveReceivers(conid)) {
        HxDataReceiver* receiver = entry.receiver;
        QMetaObject::invokeMethod(
            entry.object.data(), [receiver, mdlst] { receiver->batchResponce(mdlst); },
            Qt::QueuedConnection);
    }
}
