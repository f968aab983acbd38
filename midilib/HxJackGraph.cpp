#include "midilib/HxJackGraph.h"

#include "midilib/HxLogCategories.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#if defined(KAVRI_MIDI_JACK)

#include <jack/jack.h>

#include <condition_variable>

namespace {

// The program's own client on the default server: never started from here,
// never given ports, active only to hear of graph changes.
class JackWatch
{
public:
    static std::unique_ptr<JackWatch> open()
    {
        jack_status_t status;
        jack_client_t* client = jack_client_open("Kavri graph watch", JackNoStartServer, &status);
        if (!client) {
            return nullptr;
        }
        std::unique_ptr<JackWatch> watch(new JackWatch(client));
        jack_set_graph_order_callback(client, &JackWatch::onGraphOrder, watch.get());
        jack_on_shutdown(client, &JackWatch::onShutdown, watch.get());
        // Its own activation is a change like any other.
        const quint64 before = watch->reorders();
        if (jack_activate(client) != 0) {
            return nullptr;
        }
        watch->waitForReorderAfter(before, 2000);
        return watch;
    }

    ~JackWatch()
    {
        // libjack may crash closing a client its server has dropped; the
        // little it holds goes with the process.
        if (!isDead()) {
            jack_client_close(m_client);
        }
    }

    jack_client_t* client() const { return m_client; }
    HxJackServerLife life() const { return m_gone; }

    bool isDead()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_dead;
    }

    quint64 reorders()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_reorders;
    }

    // A notice already on its way when the change was made may come before
    // the change's own, which follows within a cycle or two; so the graph
    // counts as settled once a notice came after `before` and no other
    // follows for a few cycles.
    bool waitForReorderAfter(quint64 before, int timeoutMs)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        const auto quiet = std::chrono::microseconds(std::max<qint64>(
            20000, 3 * qint64(jack_get_buffer_size(m_client)) * 1000000 /
                       std::max<jack_nframes_t>(1, jack_get_sample_rate(m_client))));
        std::unique_lock<std::mutex> locker(m_lock);
        if (!m_changed.wait_until(locker, deadline,
                                  [&] { return m_dead || m_reorders > before; })) {
            return false;
        }
        for (;;) {
            const quint64 seen = m_reorders;
            if (!m_changed.wait_for(locker, quiet, [&] { return m_dead || m_reorders != seen; })) {
                return true;
            }
            if (m_dead) {
                return false;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
        }
    }

private:
    explicit JackWatch(jack_client_t* client) : m_client(client) {}

    // On the watch client's notification thread.
    static int onGraphOrder(void* self)
    {
        auto* watch = static_cast<JackWatch*>(self);
        {
            std::lock_guard<std::mutex> locker(watch->m_lock);
            ++watch->m_reorders;
        }
        watch->m_changed.notify_all();
        return 0;
    }

    static void onShutdown(void* self)
    {
        auto* watch = static_cast<JackWatch*>(self);
        {
            std::lock_guard<std::mutex> locker(watch->m_lock);
            watch->m_dead = true;
        }
        watch->m_gone->store(true);
        watch->m_changed.notify_all();
    }

    jack_client_t* m_client;
    std::mutex m_lock;
    std::condition_variable m_changed;
    quint64 m_reorders = 0;
    bool m_dead = false;
    // Outlives the watch: the owners of the server's other clients hold it.
    std::shared_ptr<std::atomic<bool>> m_gone = std::make_shared<std::atomic<bool>>(false);
};

std::atomic<int> g_probeFaults{0};

bool takeProbeFault()
{
    int left = g_probeFaults.load();
    while (left > 0 && !g_probeFaults.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

// One change at a time in the whole program; the watch is made and closed
// under the same lock. A change may read the graph, so the lock is recursive.
std::recursive_mutex g_changeLock;
std::unique_ptr<JackWatch> g_watch;

JackWatch* watchLocked()
{
    // A server that went away leaves its clients dead; one may have come back.
    if (g_watch && g_watch->isDead()) {
        g_watch.reset();
    }
    if (!g_watch) {
        g_watch = JackWatch::open();
    }
    return g_watch.get();
}

// A client for reading the graph; the watch when there is one.
template <typename Read> auto readGraph(Read read, decltype(read(nullptr)) none)
{
    std::lock_guard<std::recursive_mutex> locker(g_changeLock);
    JackWatch* watch = watchLocked();
    return watch ? read(watch->client()) : none;
}

} // namespace

void HxJackGraph::change(const std::function<void()>& what, int timeoutMs)
{
    std::lock_guard<std::recursive_mutex> locker(g_changeLock);
    JackWatch* watch = watchLocked();
    if (!watch) {
        what();
        return;
    }
    const quint64 before = watch->reorders();
    what();
    if (!watch->waitForReorderAfter(before, timeoutMs)) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("JACK did not report a graph change within %1 ms").arg(timeoutMs);
    }
}

bool HxJackGraph::serverAnswers()
{
    constexpr int attempts = 4;
    constexpr int pauseMs = 50;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // A client that is never activated changes no graph.
        jack_status_t status = JackFailure;
        jack_client_t* probe = nullptr;
        if (!takeProbeFault()) {
            probe = jack_client_open("Kavri probe", JackNoStartServer, &status);
        }
        if (probe) {
            jack_client_close(probe);
            return true;
        }
        // No server at all: nothing to wait for.
        if (status & JackServerFailed) {
            return false;
        }
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("JACK probe client not opened (status 0x%1), attempt %2 of %3")
                   .arg(int(status), 0, 16)
                   .arg(attempt)
                   .arg(attempts);
        if (attempt < attempts) {
            QThread::msleep(pauseMs * attempt);
        }
    }
    qCWarning(hxlib_errors).noquote()
        << QStringLiteral("JACK server refused %1 probe clients in a row").arg(attempts);
    return false;
}

QStringList HxJackGraph::connections(const QString& portName)
{
    const QByteArray name = portName.toLocal8Bit();
    return readGraph(
        [&](jack_client_t* client) {
            QStringList linked;
            jack_port_t* port = jack_port_by_name(client, name.constData());
            if (!port) {
                return linked;
            }
            const char** names = jack_port_get_all_connections(client, port);
            for (const char** n = names; n && *n; ++n) {
                linked << QString::fromLocal8Bit(*n);
            }
            jack_free(names);
            return linked;
        },
        QStringList());
}

bool HxJackGraph::waitForCycles(int count, int timeoutMs)
{
    struct Clock
    {
        jack_nframes_t period = 0;
        jack_nframes_t start = 0;
    };
    const Clock clock = readGraph(
        [](jack_client_t* client) {
            return Clock{jack_get_buffer_size(client), jack_last_frame_time(client)};
        },
        Clock{});
    if (clock.period == 0) {
        return false;
    }
    QDeadlineTimer deadline(timeoutMs);
    // Frame times wrap around; the difference stays right in unsigned arithmetic.
    auto elapsed = [&] {
        return readGraph(
            [&](jack_client_t* client) { return jack_last_frame_time(client) - clock.start; },
            jack_nframes_t(0));
    };
    while (elapsed() < jack_nframes_t(count) * clock.period) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(1);
    }
    return true;
}

void HxJackGraph::release()
{
    std::lock_guard<std::recursive_mutex> locker(g_changeLock);
    g_watch.reset();
}

void HxJackGraph::failNextProbes(int count)
{
    g_probeFaults = count;
}

HxJackServerLife HxJackGraph::currentServer()
{
    std::lock_guard<std::recursive_mutex> locker(g_changeLock);
    JackWatch* watch = watchLocked();
    return watch ? watch->life() : nullptr;
}

#else

void HxJackGraph::change(const std::function<void()>& what, int)
{
    what();
}

// Without libjack here there is no asking; RtMidi's own word stands.
bool HxJackGraph::serverAnswers()
{
    return true;
}

QStringList HxJackGraph::connections(const QString&)
{
    return {};
}

bool HxJackGraph::waitForCycles(int, int)
{
    return false;
}

void HxJackGraph::release() {}

void HxJackGraph::failNextProbes(int) {}

HxJackServerLife HxJackGraph::currentServer()
{
    return nullptr;
}

#endif

void HxJackGraph::keepForever(const void* object)
{
    // Reachable to the end, so a leak check does not take them for lost.
    static std::mutex lock;
    static auto* kept = new std::vector<const void*>;
    std::lock_guard<std::mutex> locker(lock);
    kept->push_back(object);
}

bool HxJackGraph::waitForNewConnection(const QString& portName, const QStringList& known,
                                       int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    auto hasNew = [&] {
        const QStringList now = connections(portName);
        return std::any_of(now.begin(), now.end(),
                           [&](const QString& name) { return !known.contains(name); });
    };
    while (!hasNew()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(1);
    }
    return true;
}
