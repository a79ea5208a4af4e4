/*
 * Checks the two helpers that spread numbered tasks over threads. RunInParallel runs each task
 * once and reports progress; RunInOrder also passes every result to a consumer in task order,
 * until the consumer returns false. What the tasks themselves count is atomic because they run on
 * several threads at once.
 */
#include "cli/sweep/sweep_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vandro {
namespace {

TEST(RunInParallel, EveryTaskRunsOnceAndTheProgressEndsWithAll) {
    // One thread, several, and 64, to vary how the 500 tasks are shared out.
    for (const unsigned jobs : {1u, 3u, 8u, 64u}) {
        std::vector<std::atomic<int>> runs(500);
        std::size_t lastProgress = 0;
        RunInParallel(
            runs.size(), jobs, [&](std::size_t k) { ++runs[k]; },
            [&](std::size_t done) { lastProgress = done; }, std::chrono::milliseconds(1));
        for (std::size_t k = 0; k < runs.size(); ++k) EXPECT_EQ(runs[k], 1) << k << " " << jobs;
        EXPECT_EQ(lastProgress, runs.size());
    }
    // Even without a task, progress must be reported once with 0.
    bool called = false;
    RunInParallel(
        0, 4, [](std::size_t) {}, [&](std::size_t done) { called = done == 0; },
        std::chrono::milliseconds(1));
    EXPECT_TRUE(called);
}

TEST(RunInParallel, AFailingTaskStopsTheRestAndIsThrownAgain) {
    std::atomic<int> started{0};
    // The other tasks take a little time each, so that starting all of them would take
    // seconds even if the thread of the failing task were held up for a while.
    EXPECT_THROW(RunInParallel(
                     100000, 4,
                     [&](std::size_t k) {
                         ++started;
                         if (k == 10) throw std::runtime_error("run 10 failed");
                         std::this_thread::sleep_for(std::chrono::microseconds(100));
                     },
                     {}, std::chrono::milliseconds(1)),
                 std::runtime_error);
    // Tasks already under way may still finish, so the exact count is open; it only has to stay
    // short of all.
    EXPECT_LT(started, 100000);
}

TEST(RunInOrder, HandsTheResultsOnInOrderAsSoonAsThoseBeforeAreDone) {
    // The sleeps below run from 0 to 300 microseconds: task 0 sleeps 300 and task 6 not at all, so
    // result 6 tends to be ready first and has to wait.
    constexpr std::size_t kCount = 300;
    std::vector<std::size_t> handed;
    std::atomic<bool> firstHandedOn{false};
    bool lastSawTheFirst = false;
    RunInOrder<std::size_t>(
        kCount, 8,
        [&](std::size_t k) {
            // Later tasks end first now and then, so that some wait for their turn.
            std::this_thread::sleep_for(std::chrono::microseconds((kCount - k) % 7 * 50));
            if (k == kCount - 1) {  // the results are handed on while the tasks go on
                // Waits at most about 5 seconds. If results were held back until all tasks had
                // ended, the wait would run out and the test fail, instead of hanging.
                for (int wait = 0; wait < 5000 && !firstHandedOn; ++wait) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                lastSawTheFirst = firstHandedOn;
            }
            return k * k;
        },
        [&](std::size_t k, const std::size_t& result) {
            EXPECT_EQ(result, k * k);
            // A plain vector, so this relies on the consumer not being called from two threads at
            // once.
            handed.push_back(k);
            firstHandedOn = true;
            return true;
        },
        {}, std::chrono::milliseconds(1));
    ASSERT_EQ(handed.size(), kCount);
    for (std::size_t k = 0; k < kCount; ++k) EXPECT_EQ(handed[k], k);
    EXPECT_TRUE(lastSawTheFirst);
}

TEST(RunInOrder, OnceTheConsumerWantsNoMoreNothingElseIsHandedOnOrStarted) {
    std::atomic<int> produced{0};
    std::vector<std::size_t> handed;
    RunInOrder<int>(
        100000, 4,
        [&](std::size_t) {
            ++produced;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            return 0;
        },
        [&](std::size_t k, const int&) {
            handed.push_back(k);
            // False for k = 10, which has itself been handed on by then, so 11 results arrive: 0
            // to 10.
            return k < 10;
        },
        {}, std::chrono::milliseconds(1));
    EXPECT_EQ(handed.size(), 11u);
    // Threads may produce results ahead of the consumer, so more than 11 are allowed, but not all.
    EXPECT_LT(produced, 100000);
}

}  // namespace
}  // namespace vandro
