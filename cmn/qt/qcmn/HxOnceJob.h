#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <type_traits>
#include <utility>

// Work handed to another thread and done once, by whoever begins it first:
// that thread, or the one that needs the result before that thread began (a
// thread can take milliseconds to be scheduled, longer than the work).
template <typename T>
class HxOnceJob
{
public:
    explicit HxOnceJob(std::function<T()> work)
        : m_work(std::move(work)), m_done(m_finished.get_future().share())
    {}

    HxOnceJob(const HxOnceJob&) = delete;
    HxOnceJob& operator=(const HxOnceJob&) = delete;

    // Any thread: does the work, unless it was begun already.
    void run()
    {
        if (m_begun.exchange(true)) {
            return;
        }
        if constexpr (std::is_void_v<T>) {
            m_work();
        } else {
            m_value.emplace(m_work());
        }
        m_finished.set_value();
    }

    // Any thread: the work is not to be done, unless it was begun already;
    // for work whose result nobody will ask for.
    void drop() { m_begun = true; }

    // Any thread: once the work is done, here when nobody had begun it, or
    // by the thread that had. The value may be moved out by its one taker.
    // Never after drop().
    std::add_lvalue_reference_t<T> result()
    {
        run();
        m_done.wait();
        if constexpr (!std::is_void_v<T>) {
            return *m_value;
        }
    }

private:
    struct NoValue
    {};

    std::atomic<bool> m_begun{false};
    std::function<T()> m_work;
    std::conditional_t<std::is_void_v<T>, NoValue, std::optional<T>> m_value;
    std::promise<void> m_finished;
    std::shared_future<void> m_done;
};
