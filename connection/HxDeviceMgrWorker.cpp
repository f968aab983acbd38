/*
 * Opens the listed devices, takes them through the handshake and closes them again, all on one
 * thread. Opening joins or creates the port pair for a device and asks for its identity; a
 * matching reply leads to the serial number request, and announceDevice then makes the connection
 * available. The watchdog pings from the tick timer and uses the send, resend and report methods
 * here. m_conMap owns the states and m_pairMap the pairs, so raw pointers to either last only
 * until forgetConnection or deletePairs. Only the device list is read by other threads, under
 * m_conListLock.
 */
#include "connection/HxDeviceMgrWorker.h"

#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
#include "connection/HxConStatus.h"
#include "connection/HxEsn.h"
#include "connection/HxMidiPortPair.h"
#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <QTimer>

namespace {

QString hexWithBlanks(const QByteArray& bytes)
{
    return HxMidiData(bytes).toHexString(' ');
}

// Puts the low byte of the member code in place of vv in the template.
HxMidiData productMessage(const HxConStatus* stat, const char* format)
{
    HxMidiData md;
    md.format(QLatin1String(format), stat->identity().midiIdentity.memberCode() & 0xFF);
    return md;
}

// Compares by enum value, so the order in which the states are declared carries meaning:
// closePorts waits for a state below WaitingForIdent, and moving an enumerator would change what
// it waits for.
bool relationHolds(HxConStatus::State current, HxConStatus::State state,
                   HxDeviceMgrWorker::StateRelation relation)
{
    switch (relation) {
    case HxDeviceMgrWorker::StateBelow:
        return current < state;
    case HxDeviceMgrWorker::StateAbove:
        return current > state;
    case HxDeviceMgrWorker::StateEqual:
        return current == state;
    case HxDeviceMgrWorker::StateNotEqual:
        return current != state;
    case HxDeviceMgrWorker::StateAtOrAbove:
        return current >= state;
    case HxDeviceMgrWorker::StateAtOrBelow:
        return current <= state;
    default:
        return false;
    }
}

} // namespace

HxDeviceMgrWorker::HxDeviceMgrWorker(QObject* parent) : QObject(parent)
{
    // Input ports hand their messages over queued.
    HxMidiData::registerMetaTypes();
}

HxDeviceMgrWorker::~HxDeviceMgrWorker()
{
    // Stopped first because closePorts may run events while it waits, and a tick could then fire
    // in the middle of the shutdown.
    if (m_tickTimer) {
        m_tickTimer->stop();
    }
    closePorts();
}

void HxDeviceMgrWorker::initialize()
{
    if (!m_tickTimer) {
        // Created here and not in the constructor, because the worker is built on another thread
        // and a timer must be started on the thread it lives in. A second call reuses it and only
        // restarts the interval.
        m_tickTimer = new QTimer(this);
        m_tickTimer->setTimerType(Qt::PreciseTimer);
        connect(m_tickTimer, &QTimer::timeout, this, &HxDeviceMgrWorker::tick);
    }
    m_tickTimer->setInterval(m_timing.tickIntervalMs);
    // Marks now as the last tick, so the time before the start does not make the first tick late.
    m_watchdog.resync(m_timing.now());
    m_tickTimer->start();
}

HxDeviceConnectionList_t HxDeviceMgrWorker::connectionList() const
{
    // Returns a copy made under the lock, since HxDeviceMgr::getConnection calls this from its own
    // thread.
    QMutexLocker locker(&m_conListLock);
    return m_conList;
}

HxDeviceConnection HxDeviceMgrWorker::connectionById(quint32 id) const
{
    QMutexLocker locker(&m_conListLock);
    for (const HxDeviceConnection& rec : m_conList) {
        if (rec.id() == id) {
            return rec;
        }
    }
    return HxDeviceConnection();
}

void HxDeviceMgrWorker::setConnectionList(const HxDeviceConnectionList_t& list)
{
    QMutexLocker locker(&m_conListLock);
    m_conList = list;
}

HxConStatus* HxDeviceMgrWorker::status(quint32 id) const
{
    const auto it = m_conMap.find(id);
    return it == m_conMap.end() ? nullptr : it->second.get();
}

// Searches the map backwards from state to id. 0 means the state is not open, and storeEsn and
// recordOf treat it that way.
quint32 HxDeviceMgrWorker::connectionId(const HxConStatus* stat) const
{
    for (const auto& [id, open] : m_conMap) {
        if (open.get() == stat) {
            return id;
        }
    }
    return 0;
}

// A snapshot for loops that run events or emit signals: the map may change under them, so they
// look every id up again with status().
QList<quint32> HxDeviceMgrWorker::connectionIds() const
{
    QList<quint32> ids;
    for (const auto& entry : m_conMap) {
        ids.append(entry.first);
    }
    return ids;
}

// The pointers are good only while no connection is closed, so this suits loops that neither run
// events nor emit signals.
QList<HxConStatus*> HxDeviceMgrWorker::openStates() const
{
    QList<HxConStatus*> states;
    for (const auto& entry : m_conMap) {
        states.append(entry.second.get());
    }
    return states;
}

HxDeviceConnection HxDeviceMgrWorker::recordOf(const HxConStatus* stat) const
{
    // The list may have been replaced since the connection was opened; only
    // the record the connection was opened for is its own.
    const quint32 id = connectionId(stat);
    const int index = stat->index();
    if (id != 0 && index >= 0 && index < m_conList.size() && m_conList.at(index).id() == id) {
        return m_conList.at(index);
    }
    return HxDeviceConnection();
}

// ---------------------------------------------------------------------------
// Opening and closing

void HxDeviceMgrWorker::openPorts()
{
    if (!m_pairMap.empty()) {
        closePorts();
        // Events run during a close can open ports again, so closing is repeated while pairs
        // remain, at most 100 times; what is left then is closed by force.
        for (int i = 0; i < 100 && !m_pairMap.empty(); ++i) {
            closePorts();
        }
        deletePairs();
    }
    for (int i = 0; i < m_conList.size(); ++i) {
        openConnection(i);
    }
    {
        QMutexLocker locker(&m_conListLock);
        for (HxDeviceConnection& rec : m_conList) {
            // Decided only after all devices were opened: when the first of two pedals on a pair
            // is opened, its pair still has one member. A device whose ports failed to open has no
            // pair and counts as not shared.
            const auto pair = m_pairMap.find(rec.pairKey());
            rec.setSharedBus(pair != m_pairMap.end() && pair->second->memberCount() > 1);
        }
    }
    // Opening ports can take longer than a tick, and ticks without connections do not record their
    // time, so the mark is set anew.
    m_watchdog.resync(m_timing.now());
}

// The first device with a given pair key opens the ports and becomes the pair's owner; later ones
// with the same key join it without opening anything.
void HxDeviceMgrWorker::openConnection(int index)
{
    if (index < 0 || index >= m_conList.size()) {
        return;
    }
    const HxDeviceConnection rec = m_conList.at(index);
    const quint32 id = rec.id();
    // A second state under the same id would push the first out of the map
    // while it still held its place on the pair, and its ports would never close.
    if (m_conMap.count(id) != 0) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("openConnection: %1 on %2 is listed twice, opened once")
                   .arg(rec.deviceName(), rec.inPortName());
        return;
    }

    auto opened = std::make_unique<HxConStatus>(&m_registry);
    HxConStatus* stat = opened.get();
    stat->setIndex(index);
    const quint32 key = rec.pairKey();
    HxMidiPortPair* pair = nullptr;
    if (const auto shared = m_pairMap.find(key); shared != m_pairMap.end()) {
        pair = shared->second.get();
        // The number is taken before the append, so it does not count the new member itself.
        stat->setMemberId(pair->memberCount());
        pair->members.append(stat);
    } else {
        auto ownPair = std::make_unique<HxMidiPortPair>(stat);
        // Neither map has been touched yet, so returning frees both the pair and the state and
        // leaves no half-open connection.
        if (!ownPair->open(rec)) {
            return;
        }
        pair = ownPair.get();
        // Connected once per pair and not per member, otherwise a message on a shared input would
        // be handled several times.
        connect(pair->input.get(), &HxMidiIn::dataIn, this, &HxDeviceMgrWorker::midiDataIn);
        m_pairMap.emplace(key, std::move(ownPair));
    }
    stat->setPair(pair);
    stat->setDeviceIdentity(rec.identity());
    // The map takes ownership and opened is empty from here on; stat stays good because the state
    // itself does not move.
    m_conMap.emplace(id, std::move(opened));

    pair->lastActivity = m_timing.now();
    stat->clearAwaitingReply();
    sendIdentityRequest(stat, HxConStatus::WaitingForIdent, 255);
}

// Works in two passes: the first marks the connections as closing and lets running work come to
// rest, the second announces their end and frees them.
void HxDeviceMgrWorker::closePorts()
{
    // The waits below run events, and with them a closePorts or openPorts
    // queued meanwhile: every step looks its connection up again by id and
    // skips one that is gone.
    const QList<quint32> ids = connectionIds();
    // Pairs without any connection would be missed by the loops below, which go by connection.
    if (ids.isEmpty() && !m_pairMap.empty()) {
        deletePairs();
    }

    for (quint32 id : ids) {
        HxConStatus* stat = status(id);
        if (!stat) {
            continue;
        }
        // From now on the watchdog passes the connection over, and identity requests and resends
        // for it are refused.
        stat->setClosing(true);
        if (!stat->isAtRest()) {
            const QString name = stat->productAndChannel();
            qCDebug(hxlib_dbg).noquote() << QStringLiteral("WATING to close: ") + name
                                         << QStringLiteral("state: ") + stat->stateName();
            // cancel() only asks the transfer to stop; the state changes while the wait below runs
            // events.
            if (stat->state() == HxConStatus::WritePresetBusy) {
                stat->writeWorker()->cancel();
            } else if (stat->state() == HxConStatus::FetchBusy) {
                stat->readWorker()->cancel();
            }
            const bool closed =
                waitForState(stat, HxConStatus::WaitingForIdent, m_timing.closeWaitMs, StateBelow);
            stat = status(id);
            if (!stat) {
                continue;
            }
            // A timeout is only logged. The second pass closes the connection all the same, so a
            // pedal that no longer answers cannot hold up the shutdown for good.
            if (!closed) {
                qCWarning(hxlib_errors).noquote()
                    << QStringLiteral(
                           "TIMEOUT after %1ms waiting for state == HxConStatus::WaitingForIdent")
                           .arg(m_timing.closeWaitMs);
            }
            qCDebug(hxlib_dbg).noquote() << QStringLiteral("CLOSED ") + name
                                         << QStringLiteral("state: ") + stat->stateName();
        }
        if (stat->pair() && stat->pair()->input) {
            disconnect(stat->pair()->input.get(), &HxMidiIn::dataIn, this,
                       &HxDeviceMgrWorker::midiDataIn);
        }
    }

    for (quint32 id : ids) {
        HxConStatus* stat = status(id);
        if (!stat) {
            continue;
        }
        // Sent for every connection, even one that never became available, and before the state is
        // set to Closed, so a direct receiver can still look it up.
        emit deviceUnavailable(id);
        // A receiver of the signal may have closed it already.
        stat = status(id);
        if (!stat) {
            continue;
        }
        stat->setState(HxConStatus::Closed);
        if (HxMidiPortPair* pair = stat->pair()) {
            const QString inName = stat->inPortName();
            const QString outName = stat->outPortName();
            QString error;
            if (!pair->release(&error)) {
                qCWarning(hxlib_errors).noquote()
                    << QStringLiteral("Close failed: %1,%2  %3").arg(inName, outName, error);
            }
        }
        forgetConnection(id);
    }
}

void HxDeviceMgrWorker::forgetConnection(quint32 id)
{
    const auto it = m_conMap.find(id);
    if (it == m_conMap.end()) {
        return;
    }
    HxConStatus* stat = it->second.get();
    // The state leaves the pair before the count is taken, so the last member out finds 0 and
    // closes the ports, while a pair with members left stays open for them.
    if (HxMidiPortPair* pair = stat->pair()) {
        pair->leave(stat);
        stat->setPair(nullptr);
        if (pair->memberCount() == 0) {
            for (auto p = m_pairMap.begin(); p != m_pairMap.end(); ++p) {
                if (p->second.get() == pair) {
                    pair->close();
                    // Destroys the pair, so pair is not used after this; the break is needed
                    // because p is no longer valid either.
                    m_pairMap.erase(p);
                    break;
                }
            }
        }
    }
    // Everything filed under the handle goes first, because erasing the map entry destroys the
    // state that knows it.
    m_esnCheck.forget(stat->handle());
    m_changedIdentities.remove(stat->handle());
    m_conMap.erase(it);
}

void HxDeviceMgrWorker::deletePairs()
{
    for (const auto& entry : m_pairMap) {
        HxMidiPortPair* pair = entry.second.get();
        if (pair->input) {
            // Disconnected before the close, so input still arriving does not reach a pair about
            // to be destroyed.
            disconnect(pair->input.get(), &HxMidiIn::dataIn, this, &HxDeviceMgrWorker::midiDataIn);
        }
        pair->close();
    }
    m_pairMap.clear();
}

// Waits by running this thread's events, so queued messages, ticks and requests are handled
// meanwhile. False means too late or closed on the way; in the second case stat is dangling, and
// the caller must look it up again by id before using it.
bool HxDeviceMgrWorker::waitForState(HxConStatus* stat, HxConStatus::State state, int timeoutMs,
                                     StateRelation relation)
{
    if (relationHolds(stat->state(), state, relation)) {
        return true;
    }
    // The events run below may close the connection; it is then looked for by id.
    const quint32 id = connectionId(stat);
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the wait now and then, so the time limit is seen on a quiet thread.
    QTimer wake;
    // Without it, WaitForMoreEvents could sleep past the limit when nothing else happens; with it
    // the limit is noticed within roughly 10 ms.
    wake.start(10);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Comparing pointers and not just testing for null also catches an id that was closed and
        // opened again with a new state.
        if (id != 0 && status(id) != stat) {
            return false;
        }
        // Taken before the state is checked, so a state reached too late still counts as a
        // timeout: with a limit of 500 ms, the right state found at 510 returns false.
        const bool timeUp = elapsed.elapsed() >= timeoutMs;
        if (relationHolds(stat->state(), state, relation)) {
            return !timeUp;
        }
        if (timeUp) {
            return false;
        }
    }
}

// ---------------------------------------------------------------------------
// Identity handshake

void HxDeviceMgrWorker::sendIdentityRequest(HxConStatus* stat, HxConStatus::State state,
                                            int channel)
{
    if (isClosing(stat)) {
        return;
    }
    HxMidiData md;
    // 255 stands for the pedal's own channel, any other value is sent as given. For a pedal on
    // channel 3 the message is F0 7E 03 06 01 F7.
    md.format(QStringLiteral("F0 7E vv 06 01 F7"),
              channel == 255 ? stat->identity().midiIdentity.channel() : channel);
    // The state is set before the message goes out, because advanceStateForIdentity decides by it
    // what a reply means.
    stat->setState(state);
    sendToDevice(stat, md);
}

// Judges an identity reply by what the connection is waiting for. During the handshake a match
// leads on to the serial number; after a ping it leads back to Ready. In any other state the reply
// is ignored and true is returned.
bool HxDeviceMgrWorker::advanceStateForIdentity(HxConStatus* stat, const QByteArray& reply)
{
    const QByteArray& known = stat->identity().midiIdentity.reply().bytes();
    switch (stat->state()) {
    case HxConStatus::WaitingForIdent: {
        // The state stays WaitingForIdent, so the watchdog keeps asking and a pedal set back to
        // its old identity is accepted without a new scan.
        if (reply != known) {
            // Asked again every second, a changed pedal answers the same every
            // time: said once, and again only when the answer changes.
            if (noteChangedIdentity(stat, reply)) {
                qCWarning(hxlib_errors).noquote()
                    << QStringLiteral("Identity Response mismatch: cur state=") + stat->stateName()
                    << QStringLiteral("rx midi:") + hexWithBlanks(reply);
                qCWarning(hxlib_errors).noquote()
                    << QStringLiteral("Device connections must be refreshed.");
            }
            return true;
        }
        // Forgotten on a match, so the same foreign reply is reported again if it turns up later.
        m_changedIdentities.remove(stat->handle());
        if (stat->isAvailable()) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("advanceStateForIdentity Logic Error: cur state=") +
                       stat->stateName() + QStringLiteral(" needs WaitingForIdent: midi:") +
                       hexWithBlanks(reply);
            stat->setState(HxConStatus::IdentLogicError);
            qCDebug(hxlib_dbg).noquote() << QStringLiteral("Ahh snap");
            return false;
        }
        qCDebug(hxlib_verbose).noquote() << QStringLiteral("ID RECIVED:") << stat->deviceLabel()
                                         << QStringLiteral(".") << stat->inPortName();
        const qint64 now = m_timing.now();
        // Replaces the identity retry deadline: once the state has moved on, the watchdog's hung
        // check measures the rest of the handshake against this one.
        stat->setReadyDeadline(now + m_timing.readyDeadlineMs);
        // The expected reply is set up before the request is sent, so an answer cannot arrive
        // while nothing is waiting for it.
        stat->expectResponse(HxConStatus::WaitingForESNRead, stat->headerWithEnd(),
                             m_timing.replyTimeoutMs, now);
        sendEsnRequest(stat, now, HxConStatus::WaitingForESNRead);
        return true;
    }
    case HxConStatus::WaitingForWatchdogIdent: {
        if (reply == known) {
            m_changedIdentities.remove(stat->handle());
            return onIdentReceived(stat);
        }
        const bool news = noteChangedIdentity(stat, reply);
        if (news) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("Identity Response Mismatch: Got:") +
                       HxMidiData(reply).toHexString()
                << QStringLiteral(" wanted: ") + HxMidiData(known).toHexString();
        }
        // A reply exactly one byte short is taken for the same pedal, as with 16 bytes received
        // where 17 are known. Only the lengths are compared.
        if (known.size() == reply.size() + 1) {
            stat->setState(HxConStatus::Ready);
            qCDebug(hxlib_dbg).noquote() << QStringLiteral("ASSUME DROPED BYTE, lame...");
            return true;
        }
        if (news) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("Identity has changed, is this a new device?  Ch changed?");
        }
        // The state stays WaitingForWatchdogIdent, so the missing time runs on and the pedal is
        // reported missing unless a fitting reply comes first.
        return false;
    }
    default:
        return true;
    }
}

// Remembers the last odd reply per connection and is true only when it differs from that one. For
// the replies A, A, B, A the result is true, false, true, true.
bool HxDeviceMgrWorker::noteChangedIdentity(const HxConStatus* stat, const QByteArray& reply)
{
    const auto last = m_changedIdentities.constFind(stat->handle());
    if (last != m_changedIdentities.cend() && *last == reply) {
        return false;
    }
    m_changedIdentities.insert(stat->handle(), reply);
    return true;
}

bool HxDeviceMgrWorker::onIdentReceived(HxConStatus* stat)
{
    // An available pedal has its serial number checked already, so answering a ping only ends the
    // wait. One that is not available goes through the serial number request first.
    if (stat->isAvailable()) {
        stat->setState(HxConStatus::Ready);
        return true;
    }
    const HxMidiIdentity& id = stat->identity().midiIdentity;
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("ID RECIVED: ") + id.header().toHexString()
                                 << QStringLiteral("INPORT:") << stat->inPortName()
                                 << QStringLiteral("DEVICE:") << stat->productName()
                                 << QStringLiteral("CH:") << id.channel();
    const qint64 now = m_timing.now();
    stat->expectResponse(HxConStatus::WaitingForESNRead, stat->headerWithEnd(),
                         m_timing.replyTimeoutMs, now);
    sendEsnRequest(stat, now, HxConStatus::WaitingForESNRead);
    return true;
}

// Last step of the handshake. The signal comes at the very end, so a receiver finds the connection
// available and Ready, with both opening messages already handed over for sending.
void HxDeviceMgrWorker::announceDevice(HxConStatus* stat)
{
    qCDebug(hxlib_verbose).noquote()
        << QStringLiteral("NEW DEVICE AVAILABLE: ") + stat->productName() << QStringLiteral("ESN:")
        << recordOf(stat).esnString(true) << QStringLiteral("INPORT:") << stat->inPortName();
    if (!stat->isAvailable()) {
        stat->setAvailable(true);
    }
    sendToDevice(stat, productMessage(stat, "F0 00 01 55 12 vv 2C F7"));
    sendToDevice(stat, productMessage(stat, "F0 00 01 55 12 vv 6B 7F 00 F7"));
    stat->setState(HxConStatus::Ready);
    emit deviceAvailable(connectionId(stat));
}

// ---------------------------------------------------------------------------
// Serial number: HxEsnCheck does the work

void HxDeviceMgrWorker::sendEsnRequest(HxConStatus* stat, qint64 now, HxConStatus::State state)
{
    m_esnCheck.sendRequest(stat, now, state);
}

bool HxDeviceMgrWorker::onEsnReply(HxConStatus* stat, const HxMidiData& md)
{
    return m_esnCheck.onReply(stat, md);
}

bool HxDeviceMgrWorker::checkEsn(const QByteArray& reply, HxConStatus* stat)
{
    return m_esnCheck.check(reply, stat);
}

bool HxDeviceMgrWorker::storeEsn(HxConStatus* stat, quint64 esn)
{
    // The record is found by the index kept since opening and confirmed by its id. If a connection
    // was opened at index 2 and a rescan left two records, the index is out of range and the
    // number is dropped.
    const quint32 id = connectionId(stat);
    const int index = stat->index();
    // Held over the check as well as the write, so the record confirmed is the one changed.
    QMutexLocker locker(&m_conListLock);
    // A rescan may have replaced the list while the reply was under way.
    if (id == 0 || index < 0 || index >= m_conList.size() || m_conList.at(index).id() != id) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("ESN of %1 dropped: its device record is gone")
                   .arg(stat->deviceLabel());
        return false;
    }
    m_conList[index].setEsn(esn);
    return true;
}

// ---------------------------------------------------------------------------
// Watchdog: HxConWatchdog does the work

void HxDeviceMgrWorker::tick()
{
    m_watchdog.tick();
}

void HxDeviceMgrWorker::checkAndFixHungDevState(HxConStatus* stat, qlonglong nowts)
{
    m_watchdog.checkAndFixHungDevState(stat, nowts);
}

void HxDeviceMgrWorker::resyncWatchDogTimeout()
{
    // Moves only the mark of the last tick; the waits of the connections stay as they are, unlike
    // in resyncDeadlines.
    m_watchdog.resync(m_timing.now());
}

bool HxDeviceMgrWorker::isTickLate(qint64 now)
{
    return m_watchdog.isTickLate(now);
}

void HxDeviceMgrWorker::resyncDeadlines(qint64 now)
{
    m_watchdog.resyncDeadlines(now);
}

bool HxDeviceMgrWorker::siblingsIdle(HxConStatus* stat, qint64 now)
{
    return m_watchdog.siblingsIdle(stat, now);
}

// The state goes back to WaitingForIdent in any case, but the signal is sent only when the pedal
// was available, so one loss is announced once. The watchdog then keeps asking for the identity,
// and a pedal that returns goes through the handshake again.
void HxDeviceMgrWorker::reportDeviceMissing(HxConStatus* stat)
{
    stat->setState(HxConStatus::WaitingForIdent);
    if (!stat->isAvailable()) {
        return;
    }
    qCDebug(hxlib_dbg).noquote()
        << QStringLiteral("--------------- ") + stat->deviceLabel()
        << QStringLiteral("on port ") + stat->inPortName() +
               QStringLiteral(" HAS GONE MISSING ---------------------------------------");
    stat->setAvailable(false);
    emit deviceUnavailable(connectionId(stat));
}

// ---------------------------------------------------------------------------
// Commands and the pair's traffic

bool HxDeviceMgrWorker::resendCurrentCommand(HxConStatus* stat)
{
    if (isClosing(stat)) {
        return false;
    }
    const HxConCommand cmd = stat->currentCommand();
    // A timeout of -1 marks that there is no command to repeat; false tells the caller that
    // nothing was sent.
    if (cmd.timeoutMs == -1) {
        return false;
    }
    // The repeat gets the command's full timeout from now, with the same awaited state as before.
    stat->expectResponse(cmd.awaitedState, stat->headerWithEnd(), cmd.timeoutMs, m_timing.now());
    sendToDevice(stat, cmd.message);
    return true;
}

void HxDeviceMgrWorker::updateBusRate(HxMidiPortPair* pair, qint64 now)
{
    pair->updateRate(m_rateFilter, now);
}

bool HxDeviceMgrWorker::isBusSaturated(HxConStatus* stat, qint64 now)
{
    HxMidiPortPair* pair = stat->pair();
    // The first call has nothing to judge by, so it opens the measuring window and answers no.
    // Later calls bring the rate up to date before comparing it, so the answer depends on being
    // asked regularly; the watchdog does so for available pedals on a shared pair.
    if (!pair->isMeasuringRate()) {
        pair->startRateWindow(m_rateFilter, now);
        return false;
    }
    updateBusRate(pair, now);
    return pair->isSaturated();
}

bool HxDeviceMgrWorker::isAwaitingReply(const HxConStatus* stat) const
{
    // Both are needed: once the state has moved on, a wait still marked as open belongs to an
    // earlier step, and resyncDeadlines must not extend it.
    return stat->isAwaitingReply() && stat->state() == stat->awaitedState();
}
