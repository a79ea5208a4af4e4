// The run's history on the 256-person crowd: what a 30-minute run at 30 frames a second (54000
// frames) keeps, its memory against the 256 MB bound, what recording adds to a frame, and how
// long bringing back a frame takes at the worst (29 steps from its key frame).
//
// BM_RunHistoryOf30Minutes runs once and reports the history's size at its end as counters;
// the frame benchmarks time a step with and without the recording side by side, on the same
// run: compare the two as a ratio within one run.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/crowd.h"
#include "model/run_history.h"
#include "model/scene.h"

namespace {

constexpr std::int64_t kThirtyMinutes = 30 * 60 * 30;

vandro::Scene CrowdScene() {
    vandro::Scene scene(vandro::bench::Crowd(vandro::kFilePersonCount), vandro::RandomGenerator(1));
    vandro::RecountUsed(scene);
    vandro::ResetScene(scene);
    return scene;
}

void RecordedStep(vandro::Scene& scene, vandro::RunHistory& history,
                  vandro::LastStepSignals& last) {
    history.TakeNewest(scene);
    vandro::StepScene(scene, &last);
    history.AfterStep(scene, last);
}

void BM_RunHistoryOf30Minutes(benchmark::State& state) {
    for (auto _ : state) {
        vandro::Scene scene = CrowdScene();
        vandro::RunHistory history;
        vandro::LastStepSignals last;
        history.Start(scene);
        std::size_t largest = 0;
        for (std::int64_t frame = 1; frame <= kThirtyMinutes; ++frame) {
            RecordedStep(scene, history, last);
            if (history.Bytes() > largest) largest = history.Bytes();
        }
        state.counters["frames"] = static_cast<double>(history.Newest());
        state.counters["oldest_frame"] = static_cast<double>(history.Oldest());
        state.counters["key_frames"] = static_cast<double>(history.KeyFrames());
        state.counters["MB"] = static_cast<double>(history.Bytes()) / (1 << 20);
        state.counters["largest_MB"] = static_cast<double>(largest) / (1 << 20);
        state.counters["bound_MB"] = static_cast<double>(history.Limits().bytes) / (1 << 20);
    }
}
BENCHMARK(BM_RunHistoryOf30Minutes)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StepWithoutHistory(benchmark::State& state) {
    vandro::Scene scene = CrowdScene();
    vandro::LastStepSignals last;
    for (auto _ : state) vandro::StepScene(scene, &last);
}
BENCHMARK(BM_StepWithoutHistory)->Unit(benchmark::kMicrosecond);

void BM_StepRecordedInTheHistory(benchmark::State& state) {
    vandro::Scene scene = CrowdScene();
    vandro::RunHistory history;
    vandro::LastStepSignals last;
    history.Start(scene);
    for (auto _ : state) RecordedStep(scene, history, last);
}
BENCHMARK(BM_StepRecordedInTheHistory)->Unit(benchmark::kMicrosecond);

// Frame 29 after a key frame: the longest way back a frame takes.
void BM_RestoreTheFrameFarthestFromItsKeyFrame(benchmark::State& state) {
    vandro::Scene scene = CrowdScene();
    vandro::RunHistory history;
    vandro::LastStepSignals last;
    history.Start(scene);
    for (int frame = 1; frame <= 600; ++frame) RecordedStep(scene, history, last);
    vandro::Scene shown = scene;
    for (auto _ : state) history.Restore(300 + 29, shown, last);
}
BENCHMARK(BM_RestoreTheFrameFarthestFromItsKeyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
