// The runner's outputs side by side with a bare run: the 256-person crowd (bench/crowd.h),
// 10,000 frames, through vandro-sim run's own command, each output written to a file in a
// temporary folder, synced and renamed in as the runner does. Every iteration runs the bare run
// and then the run with the output, so that both meet the same load of a shared machine; the
// time is the run with the output's wall-clock time, `bare_s` the bare run's and `times_bare`
// the ratio of the two:
//
//     build/bench/bench_writers --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/bench_folder.h"
#include "bench/crowd.h"
#include "cli/commands.h"
#include "model/parameter_file.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFrames = 10'000;

// The folder of the benchmark's scene and outputs.
const vandro::bench::BenchFolder& Folder() {
    static const vandro::bench::BenchFolder folder;
    static const bool written =
        (vandro::WriteParameterFile(folder.In("crowd.per"), vandro::bench::Crowd()), true);
    (void)written;
    return folder;
}

enum Output { kTrajectory, kSignals };

// One run of the crowd, with the output asked for or none; its wall-clock seconds.
double TimedRun(const vandro::RunCommandOptions& options, benchmark::State& state) {
    std::ostringstream err;
    const auto start = std::chrono::steady_clock::now();
    if (vandro::RunCommand(options, err) != vandro::kExitSuccess) {
        state.SkipWithError(err.str().c_str());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Output(benchmark::State& state, Output output, const char* name) {
    vandro::RunCommandOptions bare;
    bare.scene = Folder().In("crowd.per");
    bare.frames = kFrames;
    bare.seed = 1;
    vandro::RunCommandOptions with = bare;
    (output == kTrajectory ? with.trajectory : with.loopSignals) = Folder().In(name);
    double bareSeconds = 0.0;
    double withSeconds = 0.0;
    for (auto _ : state) {
        bareSeconds += TimedRun(bare, state);
        const double seconds = TimedRun(with, state);
        withSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["bare_s"] = bareSeconds / iterations;
    state.counters["times_bare"] = withSeconds / bareSeconds;
    state.counters["MB"] = static_cast<double>(fs::file_size(Folder().In(name))) / 1e6;
}

void Outputs(benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kSecond); }

BENCHMARK_CAPTURE(BM_Output, trajectory_csv, kTrajectory, "t.csv")->Apply(Outputs);
BENCHMARK_CAPTURE(BM_Output, trajectory_npy, kTrajectory, "t.npy")->Apply(Outputs);
BENCHMARK_CAPTURE(BM_Output, trajectory_sqlite, kTrajectory, "t.sqlite")->Apply(Outputs);
BENCHMARK_CAPTURE(BM_Output, trajectory_text, kTrajectory, "t.txt")->Apply(Outputs);
BENCHMARK_CAPTURE(BM_Output, signals_csv, kSignals, "s.csv")->Apply(Outputs);
BENCHMARK_CAPTURE(BM_Output, signals_npy, kSignals, "s.npy")->Apply(Outputs);
BENCHMARK_CAPTURE(BM_Output, signals_sqlite, kSignals, "s.sqlite")->Apply(Outputs);

}  // namespace
