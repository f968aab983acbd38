/*
 * Runs queued jobs on a small fixed set of threads, in the order they were posted. start() makes
 * one thread, which makes the rest and then works like them; work() sleeps until there is a job or
 * a stop. The queue and both flags are shared under m_mutex. Stopping is final: m_started stays
 * set, so a later start() does nothing and post() drops its job.
 */
#include "app/HxStartupWorkers.h"

#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A worker for the fonts and one for each of the three offline pictures.
constexpr int workerCount = 4;

class Workers
{
public:
    ~Workers() { stop(); }

    void start()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_started) {
            return;
        }
        m_started = true;
        // The first makes the others, so that the GUI thread makes one alone.
        m_first = std::thread([this] {
            makeOthers();
            work();
        });
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_started || m_stopping) {
                return;
            }
            m_jobs.push_back(std::move(job));
        }
        m_ready.notify_one();
    }

    // Runs at the application's end and again from the destructor; the joinable() tests let the
    // second call pass.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            m_jobs.clear();
        }
        m_ready.notify_all();
        // Once the first has ended, it makes no more.
        if (m_first.joinable()) {
            m_first.join();
        }
        // Read without the lock, which is possible because m_first, their only writer, has been
        // joined.
        for (std::thread& thread : m_others) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }

private:
    void makeOthers()
    {
        // Made outside the lock, so a post() from the GUI thread need not wait for thread
        // creation. Counting from 1 leaves room for the first worker: 1 + 3 = 4.
        std::vector<std::thread> others;
        for (int i = 1; i < workerCount; ++i) {
            others.emplace_back([this] { work(); });
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::thread& thread : others) {
            m_others.push_back(std::move(thread));
        }
    }

    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // The condition is tested before sleeping too, so a job posted before this worker
                // got here is not missed.
                m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_stopping) {
                    break;
                }
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Run without the lock, so the other workers can fetch jobs and this one may post
            // more.
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_started = false;
    bool m_stopping = false;
    // The first worker, made by the GUI thread, and those it made.
    std::thread m_first;
    std::vector<std::thread> m_others;
};

Workers& workers()
{
    static Workers instance;
    return instance;
}

void stopAtTheApplicationsEnd()
{
    workers().stop();
}

} // namespace

namespace HxStartupWorkers {

void start()
{
    workers().start();
    // Runs while the application object is being destroyed, so the workers have ended before
    // static objects go.
    qAddPostRoutine(stopAtTheApplicationsEnd);
}

void post(std::function<void()> work)
{
    workers().post(std::move(work));
}

void stop()
{
    workers().stop();
}

} // namespace HxStartupWorkers
