#pragma once
// Running a sweep: every run an independent run of the scene, handed to a pool of threads.
//
// The pool is the standard library's threads taking run after run from one shared counter.
// The runs are few and long (a scene set-up and hundreds of frames each) and share nothing, so
// a counter is all the scheduling they need; a task library such as oneTBB would add a
// dependency and a scheduler of its own for no gain, and an exact thread count is what
// --jobs promises and what the speed-up is measured against.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "cli/sweep/sweep_metrics.h"
#include "cli/sweep/sweep_plan.h"
#include "model/person_table.h"

namespace vandro {

struct SweepRunSettings {
    std::int64_t frames = 300;  ///< frames of each run, 0 to kMaxRunFrames
    bool noNoise = false;       ///< heading noise exactly zero
};

/// Run `run` of the sweep: the scene with the run's values set, seeded with the run's seed, set
/// up and stepped. It depends only on the scene, the run's combination and its seed.
RunMetrics RunOneOfSweep(const PersonTable& scene, const SweepPlan& plan,
                         const SweepRunSettings& settings, std::size_t run);

/// The runs of `shard` on `jobs` threads (at least 1), their measures in run index order.
/// `onProgress(done)` is called on the calling thread while they run, a few times a second,
/// and once at the end.
std::vector<RunMetrics> RunSweep(const PersonTable& scene, const SweepPlan& plan,
                                 const SweepRunSettings& settings, Shard shard, unsigned jobs,
                                 const std::function<void(std::size_t done)>& onProgress);

/// Calls task(k) for each k from 0 to count - 1, exactly once, on min(jobs, count) threads of
/// its own, in no fixed order. `onProgress(done)` is called on the calling thread every
/// `interval` while tasks are left and once at the end with `count`. When a task throws, no
/// further task starts, and the exception is thrown again here once every thread has ended.
void RunInParallel(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& task,
                   const std::function<void(std::size_t done)>& onProgress,
                   std::chrono::milliseconds interval);

/// The cores this process may run on (at least 1): the default of --jobs.
unsigned AvailableCores();

}  // namespace vandro
