#include "cmn/qt/qcmn/HxOnceJob.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

TEST(HxOnceJob, WhoeverNeedsTheResultFirstDoesTheWorkWhenNoThreadHasBegunIt)
{
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    HxOnceJob<int> job([&] {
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

    HxOnceJob<void> parse([&] { ++runs; });
    parse.result();
    parse.run();
    EXPECT_EQ(runs, 2);

    // Dropped before any thread began it, it is never done.
    HxOnceJob<void> dropped([&] { ++runs; });
    dropped.drop();
    dropped.run();
    EXPECT_EQ(runs, 2);
}

TEST(HxOnceJob, WorkBegunOnAnotherThreadIsWaitedForAndNotDoneAgain)
{
    std::promise<void> begun;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs{0};
    HxOnceJob<QImage> decode([&] {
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

