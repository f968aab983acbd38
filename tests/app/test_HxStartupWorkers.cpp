/*
 * Checks that posted work runs on a thread other than the caller's, that stop waits for a job
 * already begun, and that a job posted after stop still gets done by whoever asks for its result.
 */
#include "app/HxStartupWorkers.h"
#include "cmn/qt/qcmn/HxOnceJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

TEST(HxStartupWorkers, RunPostedWorkBesideThisThreadAndFinishWhatTheyBeganWhenStopped)
{
    HxStartupWorkers::start();
    std::promise<std::thread::id> ranOn;
    HxStartupWorkers::post([&] { ranOn.set_value(std::this_thread::get_id()); });
    EXPECT_NE(ranOn.get_future().get(), std::this_thread::get_id());

    std::promise<void> begun;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    HxStartupWorkers::post([&] {
        begun.set_value();
        released.wait();
        finished = true;
    });
    begun.get_future().wait();
    // stop() blocks until the held job ends, so it needs its own thread; called here, it would
    // keep release.set_value() from being reached.
    auto stopped = std::async(std::launch::async, [] { HxStartupWorkers::stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    release.set_value();
    stopped.wait();
    EXPECT_TRUE(finished);

    // Posted once they stopped, work is left to whoever needs its result.
    HxOnceJob<int> left([] { return 7; });
    HxStartupWorkers::post([&] { left.run(); });
    EXPECT_EQ(left.result(), 7);
}

} // namespace
