// One frame of the steering step: the reference and the fast step side by side, on crowds of
// 16, 64 and 256 Active persons (the rest Unused). Compare the two within one run.
//
// Both steps are timed on the same states of one run of the crowd: the cost of the reference's
// C library calls grows as the walkers close in on their destination (by a quarter over the
// first 1000 frames), so a step timed on later frames than the other would look slower.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bench/crowd.h"
#include "model/fast_steer_step.h"
#include "model/person_table.h"
#include "model/scene_reset.h"
#include "model/steer_step.h"

namespace {

using StepFunction = std::function<void(vandro::PersonTable&, std::int32_t,
                                        vandro::RandomGenerator&, vandro::StepObserver*)>;

// The crowd of `count` after frames 20, 40, ..., 640 of the reference's run: headings and
// places as a run has them.
const std::vector<vandro::PersonTable>& CrowdStates(int count) {
    static std::vector<vandro::PersonTable> states[vandro::kFilePersonCount + 1];
    std::vector<vandro::PersonTable>& kept = states[count];
    if (kept.empty()) {
        vandro::PersonTable table = vandro::bench::Crowd(count);
        vandro::RandomGenerator random(1);
        vandro::ResetPersons(table, random);
        const std::int32_t used = vandro::CountUsed(table);
        for (int frame = 1; frame <= 640; ++frame) {
            vandro::ReferenceSteerStep(table, vandro::RulesOf({}, used), random, nullptr);
            if (frame % 20 == 0) kept.push_back(table);
        }
    }
    return kept;
}

// Each pass steps one frame from the next of the kept states.
void StepCrowd(benchmark::State& state, StepFunction step) {
    const std::vector<vandro::PersonTable>& states = CrowdStates(static_cast<int>(state.range(0)));
    const std::int32_t used = vandro::CountUsed(states.front());
    vandro::RandomGenerator random(1);
    vandro::PersonTable table;
    std::size_t next = 0;
    for (auto _ : state) {
        table = states[next];
        next = (next + 1) % states.size();
        step(table, used, random, nullptr);
        benchmark::DoNotOptimize(table);
    }
}

// The fast step with a given kernel; counts the persons scanned again the reference's way (their
// avoidance sums too near a rounding boundary or a tie to be vouched for), per frame.
void StepCrowdWith(benchmark::State& state, vandro::ScanKernel kernel) {
    vandro::ScanCounts counts;
    StepCrowd(state, [&](vandro::PersonTable& table, std::int32_t used,
                         vandro::RandomGenerator& random, vandro::StepObserver* observer) {
        vandro::SteerStepWith(vandro::StepChoice{kernel, 0}, table, vandro::RulesOf({}, used),
                              random, observer, &counts);
    });
    state.counters["rescans/frame"] = benchmark::Counter(
        static_cast<double>(counts.referenceScans) / static_cast<double>(state.iterations()));
}

void BM_ReferenceSteerStep(benchmark::State& state) {
    StepCrowd(state, [](vandro::PersonTable& table, std::int32_t used,
                        vandro::RandomGenerator& random, vandro::StepObserver* observer) {
        vandro::ReferenceSteerStep(table, used, random, observer);
    });
}
void BM_SteerStep(benchmark::State& state) { StepCrowdWith(state, vandro::FastestScanKernel()); }
void BM_SteerStepPortable(benchmark::State& state) {
    StepCrowdWith(state, vandro::ScanKernel::Portable);
}

BENCHMARK(BM_ReferenceSteerStep)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteerStep)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteerStepPortable)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
