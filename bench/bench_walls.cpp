// What walls cost the step: 10,000 persons scanned within a range of 50, with 200 wall segments
// and without walls, side by side in one run (the machine may be shared), medians of repetitions:
//   build/bench/bench_walls --benchmark_repetitions=5 --benchmark_report_aggregates_only
//
// - BM_StepWithWalls/walls/simultaneous: the fast step over 10,000 Active persons at one a 400
//   square units (a square of 2000 units), bound for random points of it, among `walls` segments
//   of 60 units at random places and angles over the same square (0: none); in sequential order
//   on one core (0), or in simultaneous order on every core (1). Each pass steps the next of the
//   same 32 states of the crowd's run without walls, so that with walls and without the step
//   is timed on the same places.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench/crowd.h"
#include "model/fast_steer_step.h"
#include "model/person_table.h"
#include "model/scene_layout.h"
#include "model/steer_step.h"

namespace {

constexpr int kPersons = 10000;
constexpr double kAreaPerPerson = 400.0;

// `count` segments of 60 units over the crowd's square, from a seeded generator: the same in
// every run.
std::vector<vandro::WallSegment> RandomWalls(int count) {
    const double half = std::sqrt(kPersons * kAreaPerPerson) / 2;
    std::mt19937_64 engine(17);
    std::uniform_real_distribution<double> along(-half, half);
    std::uniform_real_distribution<double> turn(-std::numbers::pi, std::numbers::pi);
    std::vector<vandro::WallSegment> walls;
    for (int k = 0; k < count; ++k) {
        const double x = along(engine), y = along(engine), a = turn(engine);
        walls.push_back({static_cast<float>(x), static_cast<float>(y),
                         static_cast<float>(x + 60 * std::cos(a)),
                         static_cast<float>(y + 60 * std::sin(a))});
    }
    return walls;
}

vandro::StepRules RangedRules(bool simultaneous = false) {
    vandro::SceneOptions options;
    options.avoidRange = 50.0;
    options.avoidNorm = 100.0;
    options.update =
        simultaneous ? vandro::UpdateOrder::Simultaneous : vandro::UpdateOrder::Sequential;
    return vandro::RulesOf(options, kPersons);
}

// Frames 10, 20, ..., 320 of the crowd's run without walls.
const std::vector<vandro::PersonTable>& CrowdStates() {
    static const std::vector<vandro::PersonTable> states = [] {
        std::vector<vandro::PersonTable> kept;
        vandro::PersonTable table = vandro::bench::ScatteredCrowd(kPersons, kAreaPerPerson);
        vandro::RandomGenerator random(1);
        vandro::StepWorkspace workspace;
        for (int frame = 1; frame <= 320; ++frame) {
            vandro::SteerStepWith({vandro::FastestScanKernel(), 0}, table, RangedRules(), random,
                                  nullptr, workspace);
            if (frame % 10 == 0) kept.push_back(table);
        }
        return kept;
    }();
    return states;
}

void BM_StepWithWalls(benchmark::State& state) {
    const std::vector<vandro::WallSegment> walls = RandomWalls(static_cast<int>(state.range(0)));
    const bool simultaneous = state.range(1) != 0;
    vandro::StepRules rules = RangedRules(simultaneous);
    rules.walls = walls;
    const vandro::StepChoice choice{vandro::FastestScanKernel(), simultaneous ? 0 : 1};
    const std::vector<vandro::PersonTable>& states = CrowdStates();
    vandro::StepWorkspace workspace;
    vandro::ScanCounts counts;
    vandro::RandomGenerator random(1);
    vandro::PersonTable table;
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        table = states[next];
        next = (next + 1) % states.size();
        state.ResumeTiming();
        vandro::SteerStepWith(choice, table, rules, random, nullptr, workspace, &counts);
        benchmark::DoNotOptimize(table);
    }
    state.counters["pairs/frame"] = benchmark::Counter(static_cast<double>(counts.pairs) /
                                                       static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StepWithWalls)
    ->ArgNames({"walls", "simultaneous"})
    ->Args({0, 0})
    ->Args({200, 0})
    ->Args({0, 1})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
