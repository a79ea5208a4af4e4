// A sweep on 1, 2, 4 and 8 threads and on every core the process may use: 64 runs of the queue
// example, 300 frames each (SeekProx.g of persons 1 to 15 from 10 to 40 in steps of 2, seeds
// 1 to 4). Wall-clock time of the whole sweep; the speed-up of J jobs is the median time of
// one job over the median time of J, both from the same run (bench/sweep_speedup.sh).
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "cli/sweep/sweep_plan.h"
#include "cli/sweep/sweep_runs.h"
#include "model/parameter_file.h"

namespace {

constexpr std::int64_t kFrames = 300;

vandro::SweepPlan QueueSweep() {
    std::vector<std::uint64_t> seeds(4);
    std::iota(seeds.begin(), seeds.end(), std::uint64_t{1});
    return vandro::MakeSweepPlan({"persons[1..15].SeekProxG=10:40:2"}, seeds);
}

void BM_QueueSweep64Runs(benchmark::State& state) {
    vandro::PersonTable scene{};
    if (!vandro::ReadParameterFile(VANDRO_QUEUE_SCENE, scene).Loaded()) {
        state.SkipWithError("the queue example is not built");
        return;
    }
    const vandro::SweepPlan plan = QueueSweep();
    const auto jobs = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        double speeds = 0.0;  // a measure of every run, so that none is left out as unused
        vandro::RunSweep(scene, plan, {kFrames, false}, vandro::Shard{}, jobs,
                         [&](std::size_t, const vandro::SweepRun& run) {
                             speeds += run.metrics[vandro::Metric::MeanSpeed].value_or(0.0);
                             return true;
                         },
                         {});
        benchmark::DoNotOptimize(speeds);
    }
    state.counters["runs"] = static_cast<double>(plan.RunCount());
    state.counters["runs_per_s"] = benchmark::Counter(
        static_cast<double>(plan.RunCount() * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QueueSweep64Runs)
    ->ArgName("jobs")
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const int jobs : {1, 2, 4, 8}) b->Arg(jobs);
        b->Arg(static_cast<int>(vandro::AvailableCores()));
    })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
