/*
 * Carries out the runs of a sweep on several threads. RunSweep maps a shard's positions to run
 * indexes and passes MeasuredRunOfSweep to RunInOrder, which rests on RunInParallel: worker
 * threads draw task numbers from an atomic counter while the calling thread waits and reports
 * progress.
 */
#include "cli/sweep/sweep_runs.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "model/scene.h"

namespace vandro {
namespace {

// How often the runs done are handed on: often enough that few wait, which would take memory,
// and seldom enough that handing them on costs little beside the runs.
constexpr std::chrono::milliseconds kHandOnInterval{10};

}  // namespace

SweepRun MeasuredRunOfSweep(const PersonTable& scene, const SweepPlan& plan,
                            const SweepRunSettings& settings, std::size_t run) {
    // Each run changes its own copy, since threads share the scene and the plan. The varied values
    // go in before the Scene is built from the table.
    PersonTable table = scene;
    plan.Apply(run, table);
    Scene state(table, MakeRunGenerator(plan.Seed(run), settings.noNoise));
    state.options = settings.options;
    state.layout = settings.layout;
    RunMetricsRecorder recorder(settings.frames);
    std::optional<RunColumnMeasures> columns;
    if (settings.measures && settings.measures->Any()) {
        columns.emplace(*settings.measures, settings.frames);
    }
    RunScene(state, RunSettings{settings.frames, false}, &recorder,
             [&](std::int64_t frame, const PersonTable& now) {
                 recorder.Frame(frame, now);
                 if (columns) columns->Frame(frame, now, state.flow.exited);
             });
    SweepRun result{recorder.Finish(state.table), {}, {}};
    if (columns) {
        result.columns = columns->Values();
        result.series = columns->TakeSeries();
    }
    return result;
}

RunMetrics RunOneOfSweep(const PersonTable& scene, const SweepPlan& plan,
                         const SweepRunSettings& settings, std::size_t run) {
    return MeasuredRunOfSweep(scene, plan, settings, run).metrics;
}

void RunSweep(const PersonTable& scene, const SweepPlan& plan, const SweepRunSettings& settings,
              Shard shard, unsigned jobs, const RunConsumer& onRun,
              const std::function<void(std::size_t done)>& onProgress) {
    // The consumer gets the position k, not the run index: in shard 1/4 of 10 runs, k = 0, 1, 2
    // are runs 1, 5, 9.
    RunInOrder<SweepRun>(
        shard.RunCount(plan.RunCount()), jobs,
        [&](std::size_t k) { return MeasuredRunOfSweep(scene, plan, settings, shard.Run(k)); },
        onRun, onProgress, kHandOnInterval);
}

void RunInParallel(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& task,
                   const std::function<void(std::size_t done)>& onProgress,
                   std::chrono::milliseconds interval) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t done = 0;        // guarded by mutex
    std::exception_ptr failure;  // guarded by mutex
    const auto work = [&] {
        for (std::size_t k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
            // An exception that left a thread's function would end the process, so it is caught
            // here and only the first is kept.
            std::exception_ptr error;
            try {
                task(k);
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            ++done;
            if (error && !failure) {
                failure = error;
                next.store(count);  // hands out no further task
            }
            if (done == count || failure) finished.notify_all();
        }
    };
    {
        std::vector<std::jthread> threads;
        // 0 jobs count as 1. A count of 0 starts no thread, and the wait below ends at once.
        const auto threadCount = std::min<std::size_t>(std::max(jobs, 1u), count);
        for (std::size_t t = 0; t < threadCount; ++t) threads.emplace_back(work);
        // Declared after the threads, so it is released before they are joined; a worker needs the
        // mutex to finish its task.
        std::unique_lock lock(mutex);
        // After a failure `done` may never reach `count`, as the remaining tasks don't start.
        const auto over = [&] { return done == count || failure != nullptr; };
        while (!finished.wait_for(lock, interval, over)) {
            const std::size_t doneNow = done;
            lock.unlock();  // the tasks go on while the progress is shown
            if (onProgress) onProgress(doneNow);
            lock.lock();
        }
    }  // the threads are joined here
    if (failure) std::rethrow_exception(failure);
    if (onProgress) onProgress(count);
}

unsigned AvailableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // The affinity mask respects a limit such as taskset sets, which the machine's core count may
    // not. hardware_concurrency may return 0 when it can't tell.
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<unsigned>(std::max(CPU_COUNT(&cores), 1));
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace vandro
