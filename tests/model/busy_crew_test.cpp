// The crew that shares out short jobs: every part of a job runs exactly once, whatever the
// number of threads; a caller that finds it busy is told so and nothing of its job runs.

#include "model/busy_crew.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vandro::steer {
namespace {

TEST(BusyCrew, RunsEveryPartExactlyOnceOnAnyNumberOfThreads) {
    const struct {
        int parts;
        int most;
    } cases[] = {{1, 0}, {2, 0}, {7, 4}, {64, 0}, {64, 1}, {kMostParts, 0}, {kMostParts + 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.parts) + " parts, at most " + std::to_string(c.most));
        for (int job = 0; job < 200; ++job) {  // many jobs back to back, as a frame asks them
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.parts));
            ASSERT_TRUE(RunOnCrew(c.parts, c.most, [&](int k) { ++runs[k]; }));
            for (int k = 0; k < c.parts; ++k) ASSERT_EQ(runs[k].load(), 1) << "part " << k;
        }
    }
}

TEST(BusyCrew, ACallerThatFindsItBusyRunsNothingThere) {
    // From inside a part the crew is busy with that part's job.
    std::atomic<int> refused = 0, nestedRuns = 0;
    ASSERT_TRUE(RunOnCrew(8, 0, [&](int) {
        if (!RunOnCrew(4, 0, [&](int) { ++nestedRuns; })) ++refused;
    }));
    EXPECT_EQ(refused.load(), 8);
    EXPECT_EQ(nestedRuns.load(), 0);

    // Two threads at once: each job either runs whole or not at all.
    std::atomic<int> wrong = 0;
    const auto caller = [&] {
        for (int job = 0; job < 500; ++job) {
            std::vector<std::atomic<int>> runs(16);
            const bool ran = RunOnCrew(16, 0, [&](int k) { ++runs[k]; });
            for (const std::atomic<int>& r : runs) wrong += r.load() != (ran ? 1 : 0);
        }
    };
    std::thread other(caller);
    caller();
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A child made by fork() has the crew's memory but none of its threads: it takes every part
// itself. (The child ends with _exit: after a fork a threaded process's child may only call
// what is safe there, and the sanitizers' check at exit is not.)
TEST(BusyCrew, AForkedChildRunsItsJobsAlone) {
    ASSERT_TRUE(RunOnCrew(8, 0, [](int) {}));  // the crew's workers exist in this process
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<int> runs = 0;
        const bool ran = RunOnCrew(8, 0, [&](int) { ++runs; });
        _exit(ran && runs == 8 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vandro::steer
