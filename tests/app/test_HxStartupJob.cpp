/*
 * Checks that a start-up job does its work once, on the thread that first asks through run or
 * result, and that a later caller waits for work in progress instead of repeating it. Promises and
 * futures, not sleeps, fix the order in which the threads meet. The last test covers
 * HxStartupWorkers, whose stop waits for a job already begun.
 */
#include "app/HxStartupJob.h"
#include "app/HxStartupWorkers.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

TEST(HxStartupJob, WhoeverNeedsTheResultFirstDoesTheWorkWhenNoThreadHasBegunIt)
{
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    HxStartupJob<int> job([&] {
        ++runs;
        ranOn = std::this_thread::get_id();
        return 42;
    });
    EXPECT_EQ(job.result(), 42);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // The thread it was handed to, begun late, finds nothing left to do.
    std::async(std::launch::async, [&] { job.run(); }).wait();
    EXPECT_EQ(job.result(), 42);
    EXPECT_EQ(runs, 1);

    // A job without a value keeps the same rule: result() raises the count from 1 to 2 and the
    // run() after it adds nothing.
    HxStartupJob<void> parse([&] { ++runs; });
    parse.result();
    parse.run();
    EXPECT_EQ(runs, 2);
}

TEST(HxStartupJob, WorkBegunOnAnotherThreadIsWaitedForAndNotDoneAgain)
{
    // begun reports that the work is in progress, and release holds it there until the test has
    // looked at the waiting caller.
    std::promise<void> begun;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs{0};
    HxStartupJob<QImage> decode([&] {
        ++runs;
        begun.set_value();
        released.wait();
        return QImage(4, 3, QImage::Format_ARGB32);
    });
    auto worker = std::async(std::launch::async, [&] { decode.run(); });
    begun.get_future().wait();

    auto taken = std::async(std::launch::async, [&] { return decode.result().size(); });
    // It cannot be ready before the work it waits for is released.
    EXPECT_EQ(taken.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(taken.get(), QSize(4, 3));
    worker.wait();
    EXPECT_EQ(runs, 1);
}

} // namespace

namespace {

TEST(HxStartupWorkers, RunPostedWorkBesideThisThreadAndFinishWhatTheyBeganWhenStopped)
{
    HxStartupWorkers::start();
    std::promise<std::thread::id> ranOn;
    HxStartupWorkers::post([&] { ranOn.set_value(std::this_thread::get_id()); });
    // get() blocks until the worker has set its id, so no other wait is needed.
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
    // stop() is called on a thread of its own because it blocks until the held job ends. Called
    // here, it would wait for a release that comes two lines later.
    auto stopped = std::async(std::launch::async, [] { HxStartupWorkers::stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    release.set_value();
    stopped.wait();
    EXPECT_TRUE(finished);

    // Posted once they stopped, work is left to whoever needs its result.
    HxStartupJob<int> left([] { return 7; });
    HxStartupWorkers::post([&] { left.run(); });
    EXPECT_EQ(left.result(), 7);
}

} // namespace
