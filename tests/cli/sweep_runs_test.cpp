#include "cli/sweep/sweep_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vandro {
namespace {

TEST(RunInParallel, EveryTaskRunsOnceAndTheProgressEndsWithAll) {
    for (const unsigned jobs : {1u, 3u, 8u, 64u}) {
        std::vector<std::atomic<int>> runs(500);
        std::size_t lastProgress = 0;
        RunInParallel(
            runs.size(), jobs, [&](std::size_t k) { ++runs[k]; },
            [&](std::size_t done) { lastProgress = done; }, std::chrono::milliseconds(1));
        for (std::size_t k = 0; k < runs.size(); ++k) EXPECT_EQ(runs[k], 1) << k << " " << jobs;
        EXPECT_EQ(lastProgress, runs.size());
    }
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
    EXPECT_LT(started, 100000);
}

}  // namespace
}  // namespace vandro
