#include "tools/pedalsim/HxPedalSimPorts.h"

#include "midilib/HxJackGraph.h"
#include "midilib/HxLogCategories.h"
#include "midilib/HxMidi.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <RtMidi.h>

#include <algorithm>
#include <functional>

namespace {

// The program's own order: its setting, the platform's API, the other compiled ones.
std::vector<RtMidi::Api> candidateApis(const QString& named, QString* error)
{
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    std::vector<RtMidi::Api> order;
    // Skips UNSPECIFIED, which RtMidi returns for an unknown name, and repeats, so an API keeps
    // the rank of its first mention.
    auto add = [&order](RtMidi::Api api) {
        if (api != RtMidi::UNSPECIFIED &&
            std::find(order.begin(), order.end(), api) == order.end()) {
            order.push_back(api);
        }
    };
    // A back end asked for by name is the only candidate: there is no fallback, and an unknown
    // name leaves the list empty with the error set.
    if (!named.isEmpty()) {
        add(RtMidi::getCompiledApiByName(named.trimmed().toLower().toStdString()));
        if (order.empty()) {
            *error = QStringLiteral("MIDI back end \"%1\" is not available").arg(named);
        }
        return order;
    }
    const QString setting = QSettings().value(QLatin1String(HxMidi::apiSettingsKey)).toString();
    // An unknown name in the setting adds nothing, so the platform's API comes first instead of
    // the open failing.
    if (!setting.isEmpty()) {
        add(RtMidi::getCompiledApiByName(setting.trimmed().toStdString()));
    }
#if defined(Q_OS_MACOS)
    add(RtMidi::MACOSX_CORE);
#elif defined(Q_OS_WIN)
    add(RtMidi::WINDOWS_MM);
#elif defined(Q_OS_LINUX)
    add(RtMidi::LINUX_ALSA);
#endif
    for (RtMidi::Api api : compiled) {
        add(api);
    }
    if (order.empty()) {
        *error = QStringLiteral("no MIDI back end is compiled in");
    }
    return order;
}

// On JACK every change to clients and ports waits for the server to make it
// known before the next (see HxJackGraph).
void changePorts(RtMidi::Api api, const std::function<void()>& what)
{
    if (api == RtMidi::UNIX_JACK) {
        HxJackGraph::change(what);
    } else {
        what();
    }
}

// An RtMidiIn lists ports that send and an RtMidiOut ports that receive, so open() looks for the
// "out" client through its input and for the "in" client through its output. The colon in the
// prefix keeps a longer client name from matching.
bool hasPortOfClient(RtMidi& midi, const QString& client)
{
    const QString prefix = client + QLatin1Char(':');
    for (unsigned i = 0; i < midi.getPortCount(); ++i) {
        if (QString::fromStdString(midi.getPortName(i)).startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

} // namespace

HxPedalSimPorts::HxPedalSimPorts() = default;

HxPedalSimPorts::~HxPedalSimPorts()
{
    close();
}

std::shared_ptr<HxPedalSim> HxPedalSimPorts::addPedal(const HxPedalSimConfig& config)
{
    auto pedal = std::make_shared<HxPedalSim>(config);
    // The pair's thread reads the list while callers may be adding to it.
    QMutexLocker locker(&m_pedalsLock);
    m_pedals.append(pedal);
    return pedal;
}

QList<std::shared_ptr<HxPedalSim>> HxPedalSimPorts::pedals() const
{
    QMutexLocker locker(&m_pedalsLock);
    // Returns a copy, so handleComplete() can walk it without holding the lock while pedals
    // answer.
    return m_pedals;
}

bool HxPedalSimPorts::open(const QString& name, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error) {
            *error = text;
        }
        qCWarning(hxlib_errors).noquote() << text;
        return false;
    };
    if (isOpen()) {
        return fail(QStringLiteral("The ports \"%1\" are open already").arg(m_name));
    }
    const QString trimmed = name.trimmed();
    // A colon separates client and port in the names hasPortOfClient() compares, so it can't be
    // part of the name.
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char(':'))) {
        return fail(QStringLiteral("\"%1\" is not a usable port name").arg(name));
    }

    // Holds the message of the latest back end that failed; when all of them fail, that is the one
    // reported.
    QString failure;
    const std::vector<RtMidi::Api> apis = candidateApis(m_apiName, &failure);
    for (RtMidi::Api api : apis) {
        std::unique_ptr<RtMidiIn> in;
        std::unique_ptr<RtMidiOut> out;
        // Destroys a half-made pair through changePorts(); left to the end of the scope, the
        // clients would go without the wait JACK needs.
        auto drop = [&] {
            if (in || out) {
                changePorts(api, [&] {
                    in.reset();
                    out.reset();
                });
            }
        };
        // An RtMidiError moves on to the next back end, whereas a name already taken ends open()
        // at once.
        try {
            changePorts(api, [&] {
                in = std::make_unique<RtMidiIn>(api,
                                                (trimmed + QStringLiteral(" in")).toStdString());
                out = std::make_unique<RtMidiOut>(api,
                                                  (trimmed + QStringLiteral(" out")).toStdString());
                m_server = api == RtMidi::UNIX_JACK ? HxJackGraph::currentServer() : nullptr;
            });
            // Without a server RtMidi only warns, and opening a port then crashes in libjack.
            if (api == RtMidi::UNIX_JACK && !HxJackGraph::serverAnswers()) {
                throw RtMidiError("JACK server not running", RtMidiError::NO_DEVICES_FOUND);
            }
            // The back end would quietly rename a second client of the same name.
            if (hasPortOfClient(*in, trimmed + QStringLiteral(" out")) ||
                hasPortOfClient(*out, trimmed + QStringLiteral(" in"))) {
                drop();
                return fail(QStringLiteral("MIDI ports named \"%1\" exist already").arg(trimmed));
            }
            // RtMidi drops system-exclusive messages by default, and the pedals need them. The
            // timing and sensing bytes this also lets in are discarded by received().
            in->ignoreTypes(false, false, false);
            // Messages that arrive from here until m_accepting is set are dropped, as there is no
            // thread to hand them to yet.
            in->setCallback(&HxPedalSimPorts::inputCallback, this);
            // A fixed port name: one ending in digits would lose them in the program's port table.
            changePorts(api, [&] { in->openVirtualPort("MIDI"); });
            changePorts(api, [&] { out->openVirtualPort("MIDI"); });
            // The members are filled only once both ports are open, so a null m_in after the loop
            // means no back end worked.
            m_in = std::move(in);
            m_out = std::move(out);
            break;
        } catch (const RtMidiError& e) {
            failure = QString::fromStdString(e.getMessage());
            drop();
        }
    }
    if (!m_in) {
        // A failed JACK attempt may have left its server here.
        m_server.reset();
        return fail(
            QStringLiteral("Unable to open the MIDI ports \"%1\": %2").arg(trimmed, failure));
    }

    m_name = trimmed;
    m_partial.clear();
    m_outbox.clear();
    m_clock = std::make_unique<QElapsedTimer>();
    m_clock->start();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("pedalsim ") + trimmed);
    // Gives the queued calls a target: they run on the thread this object lives in.
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
    // The timer has to be created on the thread it fires on. Blocking makes sure m_timer is set
    // before the first message can be scheduled.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_timer = new QTimer(m_context);
            m_timer->setSingleShot(true);
            m_timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(m_timer, &QTimer::timeout, m_context, [this] { sendDue(); });
        },
        Qt::BlockingQueuedConnection);
    {
        QMutexLocker locker(&m_inputLock);
        m_accepting = true;
    }
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("Stand-in pedal ports \"%1\" open on %2")
                                        .arg(trimmed,
                                             QString::fromStdString(
                                                 RtMidi::getApiDisplayName(m_in->getCurrentApi())));
    return true;
}

void HxPedalSimPorts::close()
{
    if (!isOpen()) {
        return;
    }
    {
        // Taking the lock waits for a callback already under way; after this none can queue work
        // to m_context.
        QMutexLocker locker(&m_inputLock);
        m_accepting = false;
    }
    const RtMidi::Api api = m_in->getCurrentApi();
    const bool orphaned = HxJackGraph::hasGone(m_server);
    // An error in here is only logged, so the thread and the ports are still taken down below.
    try {
        if (orphaned) {
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("The JACK server of the ports \"%1\" has gone away").arg(m_name);
        } else {
            m_in->cancelCallback();
            changePorts(api, [this] { m_in->closePort(); });
            changePorts(api, [this] { m_out->closePort(); });
        }
    } catch (const RtMidiError& e) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Closing the ports \"%1\" failed: %2")
                   .arg(m_name, QString::fromStdString(e.getMessage()));
    }
    // The timer belongs to the pair's thread and has to go there.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            // Messages queued earlier are handled before this runs, and their unsent answers go
            // with the outbox. With m_timer null, schedule() ignores whatever is queued later.
            delete m_timer;
            m_timer = nullptr;
            m_outbox.clear();
        },
        Qt::BlockingQueuedConnection);
    // The thread must have ended before the ports are destroyed, because sendDue() uses m_out on
    // it.
    m_thread->quit();
    m_thread->wait();
    delete m_context;
    m_context = nullptr;
    delete m_thread;
    m_thread = nullptr;
    if (orphaned) {
        HxJackGraph::abandon(std::move(m_in));
        HxJackGraph::abandon(std::move(m_out));
    } else {
        // RtMidi's JACK output frees its buffer before its client stops calling back.
        if (api == RtMidi::UNIX_JACK) {
            HxJackGraph::waitForCycles(2, 2000);
        }
        changePorts(api, [this] {
            m_in.reset();
            m_out.reset();
        });
    }
    m_server.reset();
    m_partial.clear();
    QMutexLocker locker(&m_pendingLock);
    // Dropped answers were never counted down, so the count is set to zero by hand and any waiter
    // released.
    m_pending = 0;
    m_pendingChanged.wakeAll();
}

void HxPedalSimPorts::setTrace(bool on)
{
    m_trace = on;
}

void HxPedalSimPorts::inputCallback(double, std::vector<unsigned char>* bytes, void* self)
{
    auto* ports = static_cast<HxPedalSimPorts*>(self);
    // A deep copy, since the vector is RtMidi's and the bytes are read later on another thread.
    const QByteArray data(reinterpret_cast<const char*>(bytes->data()),
                          static_cast<int>(bytes->size()));
    // Held until the call is queued, so close() can't get past its own lock and delete m_context
    // in between.
    QMutexLocker locker(&ports->m_inputLock);
    if (!ports->m_accepting) {
        return;
    }
    // Counted before it is queued; otherwise waitUntilIdle() could see zero with a message still
    // in the queue.
    ports->changePending(1);
    QMetaObject::invokeMethod(
        ports->m_context,
        [ports, data] {
            ports->received(data);
            // By now schedule() has counted the answers, so the count doesn't touch zero between a
            // message and its replies.
            ports->changePending(-1);
        },
        Qt::QueuedConnection);
}

void HxPedalSimPorts::received(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return;
    }
    const quint8 first = static_cast<quint8>(bytes.at(0));
    // Real-time bytes may arrive in the middle of a system-exclusive message, so m_partial is left
    // alone.
    if (first >= 0xF8) {
        return;
    }
    if (first >= 0x80 && first != 0xF0 && first != 0xF7) {
        // A status byte ends any system-exclusive message still open.
        m_partial.clear();
        handleComplete(HxMidiData(bytes));
        return;
    }
    // System-exclusive data, whole or in pieces of which only the first starts with F0.
    for (char c : bytes) {
        const quint8 b = static_cast<quint8>(c);
        // F0 starts afresh and discards an unfinished message; bytes with no message open are
        // ignored. The pieces "F0 42 30" and "50 F7" come out as one message of five bytes.
        if (b == 0xF0) {
            m_partial = QByteArray(1, c);
        } else if (!m_partial.isEmpty() && b < 0xF8) {
            m_partial.append(c);
            if (b == 0xF7) {
                const HxMidiData message(m_partial);
                m_partial.clear();
                handleComplete(message);
            }
        }
    }
}

void HxPedalSimPorts::handleComplete(const HxMidiData& message)
{
    if (m_trace) {
        qCInfo(hxlib_io).noquote() << m_name << "<-" << message.toHexString(' ');
    }
    for (const std::shared_ptr<HxPedalSim>& pedal : pedals()) {
        for (const HxPedalSimReply& reply : pedal->handle(message)) {
            schedule(pedal, reply.message, reply.delayMs);
        }
    }
}

void HxPedalSimPorts::schedule(const std::shared_ptr<HxPedalSim>& from, const HxMidiData& message,
                               int delayMs)
{
    // Null once close() has removed the timer; an answer stored now would never be sent or counted
    // down.
    if (!m_timer) {
        return;
    }
    // The due time is in milliseconds on the pair's own clock, and a negative delay counts as
    // none.
    Outgoing entry{m_clock->elapsed() + qMax(0, delayMs), m_sequence++, from, message};
    auto later = [](const Outgoing& a, const Outgoing& b) {
        return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    };
    // Answers due at the same time keep the order they were scheduled in: with entries due at 40
    // and 1050, a new one due at 40 goes between them.
    m_outbox.insert(std::upper_bound(m_outbox.begin(), m_outbox.end(), entry, later), entry);
    changePending(1);
    // Restarted each time, because the new entry may be due before the one the timer was set for.
    m_timer->start(static_cast<int>(qMax<qint64>(0, m_outbox.front().due - m_clock->elapsed())));
}

void HxPedalSimPorts::sendDue()
{
    // Read once for the whole pass: at 15, an entry due at 12 is sent and one due at 20 restarts
    // the timer with 5 ms.
    const qint64 now = m_clock->elapsed();
    while (!m_outbox.empty() && m_outbox.front().due <= now) {
        const Outgoing entry = m_outbox.front();
        m_outbox.erase(m_outbox.begin());
        // RtMidi's JACK output would wait for ever for its dead client to take the bytes.
        if (HxJackGraph::hasGone(m_server)) {
            changePending(-1);
            continue;
        }
        std::vector<unsigned char> bytes;
        entry.message.toStdVector(bytes);
        try {
            m_out->sendMessage(&bytes);
            // Reached only when sendMessage() did not throw, so the pedal isn't told of an answer
            // that failed to go out.
            entry.from->noteSent(entry.message);
            if (m_trace) {
                qCInfo(hxlib_io).noquote()
                    << entry.from->label() << "->" << entry.message.toHexString(' ');
            }
        } catch (const RtMidiError& e) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("%1 could not send %2: %3")
                       .arg(entry.from->label(), entry.message.toHexString(' '),
                            QString::fromStdString(e.getMessage()));
        }
        // Failed sends are counted down too, or waitUntilIdle() would wait for them until its
        // timeout.
        changePending(-1);
    }
    if (!m_outbox.empty()) {
        m_timer->start(static_cast<int>(qMax<qint64>(0, m_outbox.front().due - now)));
    }
}

void HxPedalSimPorts::sendUnasked(const std::shared_ptr<HxPedalSim>& from,
                                  const HxMidiData& message, int delayMs)
{
    if (!isOpen() || !from) {
        return;
    }
    // Counted on the caller's thread, so a waitUntilIdle() straight afterwards already sees it.
    // From idle the count goes 1, then 2 in schedule(), back to 1 here and to 0 once sent.
    changePending(1);
    QMetaObject::invokeMethod(
        m_context,
        [this, from, message, delayMs] {
            schedule(from, message, delayMs);
            changePending(-1);
        },
        Qt::QueuedConnection);
}

void HxPedalSimPorts::changePending(int delta)
{
    QMutexLocker locker(&m_pendingLock);
    m_pending += delta;
    if (m_pending <= 0) {
        m_pendingChanged.wakeAll();
    }
}

bool HxPedalSimPorts::waitUntilIdle(int timeoutMs) const
{
    QMutexLocker locker(&m_pendingLock);
    // One deadline covers the whole wait, so being woken early doesn't extend it.
    QDeadlineTimer deadline(timeoutMs);
    while (m_pending > 0) {
        if (!m_pendingChanged.wait(&m_pendingLock, deadline)) {
            // The count may have reached zero just as the time ran out, which still counts as
            // idle.
            return m_pending <= 0;
        }
    }
    return true;
}
