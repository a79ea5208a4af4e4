// One frame of the steering step over a full table of Active persons.
#include <benchmark/benchmark.h>

#include "model/person_table.h"
#include "model/scene_reset.h"
#include "model/steer_step.h"

namespace {

vandro::PersonTable CrowdOf256() {
    vandro::PersonTable table{};
    vandro::DefaultScene(table);
    for (int i = 0; i < vandro::kPersonCount; ++i) {
        table[i] = table[0];
        table[i].InitX = static_cast<float>(-450 + (i % 16) * 20);
        table[i].InitY = static_cast<float>(-150 + (i / 16) * 20);
    }
    return table;
}

void BM_SteerStep256Active(benchmark::State& state) {
    vandro::PersonTable table = CrowdOf256();
    vandro::RandomGenerator random(1);
    vandro::ResetPersons(table, random);
    const std::int32_t used = vandro::CountUsed(table);
    for (auto _ : state) {
        vandro::SteerStep(table, used, random, nullptr);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_SteerStep256Active)->Unit(benchmark::kMillisecond);

}  // namespace
