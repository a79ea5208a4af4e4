#pragma once
// Running a sweep: every run an independent run of the scene, handed to a pool of threads.
//
// The pool is the standard library's threads taking run after run from one shared counter.
// The runs are few and long (a scene set-up and hundreds of frames each) and share nothing, so
// a counter is all the scheduling they need; a task library such as oneTBB would add a
// dependency and a scheduler of its own for no gain, and an exact thread count is what
// --jobs promises and what the speed-up is measured against.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "cli/sweep/sweep_measures.h"
#include "cli/sweep/sweep_plan.h"
#include "model/person_table.h"
#include "model/run_metrics.h"
#include "model/scene_layout.h"
#include "model/scene_options.h"

namespace vandro {

struct SweepRunSettings {
    std::int64_t frames = 300;  ///< frames of each run, 0 to kMaxRunFrames
    bool noNoise = false;       ///< heading noise exactly zero
    SceneOptions options{};     ///< the scene file's options, the same in every run
    /// The measure columns and series each run takes besides its measures; none when null.
    const SweepMeasures* measures = nullptr;
    SceneLayout layout{};  ///< the scene file's walls, exits, sources and waypoints
};

/// What one run of a sweep gives: its measures, the values of the measure columns asked for
/// (in their order) and, with a series, every row of its measure tables.
struct SweepRun {
    RunMetrics metrics;
    std::vector<std::optional<double>> columns;
    std::vector<SeriesRow> series;
};

/// Run `run` of the sweep: the scene with the run's values set, seeded with the run's seed, set
/// up and stepped. It depends only on the scene, the run's combination and its seed.
SweepRun MeasuredRunOfSweep(const PersonTable& scene, const SweepPlan& plan,
                            const SweepRunSettings& settings, std::size_t run);

/// The measures alone of run `run`.
RunMetrics RunOneOfSweep(const PersonTable& scene, const SweepPlan& plan,
                         const SweepRunSettings& settings, std::size_t run);

/// Calls task(k) for each k from 0 to count - 1, exactly once, on min(jobs, count) threads of
/// its own, in no fixed order. `onProgress(done)` is called on the calling thread every
/// `interval` while tasks are left and once at the end with `count`. When a task throws, no
/// further task starts, and the exception is thrown again here once every thread has ended.
void RunInParallel(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& task,
                   const std::function<void(std::size_t done)>& onProgress,
                   std::chrono::milliseconds interval);

/// Computes produce(k) for each k from 0 to count - 1 on `jobs` threads as RunInParallel does,
/// and hands the results to consume(k, result) on the calling thread in the order of k, as soon
/// as every one before is handed on (looked at every `interval`): a result that is ready early
/// is kept only until then, so a long sweep keeps few in memory. Once consume returns false, no
/// further task starts and nothing more is handed on. `onProgress(done)` as for RunInParallel.
template <class Result>
void RunInOrder(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)>& produce,
                const std::function<bool(std::size_t, const Result&)>& consume,
                const std::function<void(std::size_t done)>& onProgress,
                std::chrono::milliseconds interval) {
    std::mutex mutex;
    // Guarded by mutex: the results from k = turn on, each in its place once it is ready.
    std::deque<std::optional<Result>> waiting;
    std::size_t turn = 0;
    std::atomic<bool> stopped{false};
    const auto task = [&](std::size_t k) {
        if (stopped.load()) return;  // nothing more is wanted: the tasks left are skipped
        Result result = produce(k);
        const std::lock_guard lock(mutex);
        const std::size_t place = k - turn;
        if (place >= waiting.size()) waiting.resize(place + 1);
        waiting[place].emplace(std::move(result));
    };
    std::vector<Result> due;  // handed on outside the lock, so that the tasks go on meanwhile
    const auto handOn = [&] {
        std::size_t first = 0;
        {
            const std::lock_guard lock(mutex);
            first = turn;
            for (; !waiting.empty() && waiting.front(); ++turn) {
                due.push_back(std::move(*waiting.front()));
                waiting.pop_front();
            }
        }
        for (std::size_t n = 0; n < due.size() && !stopped.load(); ++n) {
            if (!consume(first + n, due[n])) stopped.store(true);
        }
        due.clear();
    };
    // RunInParallel's last progress call comes once every task has ended: all is handed on.
    RunInParallel(
        count, jobs, task,
        [&](std::size_t done) {
            handOn();
            if (onProgress) onProgress(done);
        },
        interval);
}

/// Takes what the shard's k-th run (k from 0) gave, on the calling thread; false when no further
/// run is wanted.
using RunConsumer = std::function<bool(std::size_t k, const SweepRun& run)>;

/// The runs of `shard` on `jobs` threads (at least 1), handed to `onRun` in order as RunInOrder
/// hands them on, every 10 ms. `onProgress(done)` is called on the calling thread as often
/// while they run, and once at the end.
void RunSweep(const PersonTable& scene, const SweepPlan& plan, const SweepRunSettings& settings,
              Shard shard, unsigned jobs, const RunConsumer& onRun,
              const std::function<void(std::size_t done)>& onProgress);

/// The cores this process may run on (at least 1): the default of --jobs.
unsigned AvailableCores();

}  // namespace vandro
