// One frame of the steering step: the reference and the fast step side by side, on crowds of
// 16, 64 and 256 Active persons (the rest Unused). Compare the two within one run.
#include <benchmark/benchmark.h>

#include "model/fast_steer_step.h"
#include "model/person_table.h"
#include "model/scene_reset.h"
#include "model/steer_step.h"

namespace {

using StepFunction = void (*)(vandro::PersonTable&, std::int32_t, vandro::RandomGenerator&,
                              vandro::StepObserver*);

// `count` walkers on a grid 20 units apart, all bound for the default destination.
vandro::PersonTable Crowd(int count) {
    vandro::PersonTable table{};
    vandro::DefaultScene(table);
    for (int i = 0; i < count; ++i) {
        table[i] = table[0];
        table[i].InitX = static_cast<float>(-450 + (i % 16) * 20);
        table[i].InitY = static_cast<float>(-150 + (i / 16) * 20);
    }
    return table;
}

// Steps the crowd 20 frames before timing, so that headings and places are those of a run.
void StepCrowd(benchmark::State& state, StepFunction step) {
    vandro::PersonTable table = Crowd(static_cast<int>(state.range(0)));
    vandro::RandomGenerator random(1);
    vandro::ResetPersons(table, random);
    const std::int32_t used = vandro::CountUsed(table);
    for (int frame = 0; frame < 20; ++frame) step(table, used, random, nullptr);
    for (auto _ : state) {
        step(table, used, random, nullptr);
        benchmark::DoNotOptimize(table);
    }
}

void BM_ReferenceSteerStep(benchmark::State& state) {
    StepCrowd(state, vandro::ReferenceSteerStep);
}
void BM_SteerStep(benchmark::State& state) { StepCrowd(state, vandro::SteerStep); }
void BM_SteerStepPortable(benchmark::State& state) {
    StepCrowd(state, [](vandro::PersonTable& table, std::int32_t used,
                        vandro::RandomGenerator& random, vandro::StepObserver* observer) {
        vandro::SteerStepWith(vandro::ScanKernel::Portable, table, used, random, observer);
    });
}

BENCHMARK(BM_ReferenceSteerStep)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteerStep)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteerStepPortable)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
