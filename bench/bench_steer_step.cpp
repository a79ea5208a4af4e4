// The steering step per frame: the reference and the fast step side by side, and the fast step
// at scale. Compare within one run (the machine may be shared), medians of repetitions:
//   build/bench/bench_steer_step --benchmark_repetitions=5 --benchmark_report_aggregates_only
//
// - BM_ReferenceSteerStep, BM_SteerStep (the fastest kernel), BM_SteerStepAvx2,
//   BM_SteerStepPortable: crowds of 16, 64 and 256 Active persons (the rest Unused), all timed
//   on the same states of one run of the crowd: the cost of the reference's C library calls
//   grows as the walkers close in on their destination (by a quarter over the first 1000
//   frames), so a step timed on later frames than the other would look slower.
// - BM_LargeCrowd/N/range/order/threads: N Active persons at one a 400 square units, scanned
//   within a range of 50 (range 1, the norm 100) or all of them (range 0); order 0 sequential,
//   1 simultaneous; threads 0 for every core. BM_LargeCrowdReference the same by the reference.
// - BM_MillionPersonsMemory/frames: the heap of a million persons' table and step workspace,
//   and what each half of a run of that many frames adds to it.
// - BM_ScanKernel/kernel/others: one person's scan of 4096 others (a crowd without a range) or
//   of 28 (as many as a range of 50 finds at this density), with the cycles a scanned pair takes
//   on this core (the clock measured by BM_CoreClock's chain of dependent additions).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "bench/crowd.h"
#include "model/fast_steer_step.h"
#include "model/person_table.h"
#include "model/scene_reset.h"
#include "model/steer_step.h"
#include "model/steer_step_parts.h"
#include "model/used_persons.h"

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
    vandro::StepWorkspace workspace;
    StepCrowd(state, [&](vandro::PersonTable& table, std::int32_t used,
                         vandro::RandomGenerator& random, vandro::StepObserver* observer) {
        vandro::SteerStepWith({kernel, 1}, table, vandro::RulesOf({}, used), random, observer,
                              workspace, &counts);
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
void BM_SteerStepAvx2(benchmark::State& state) { StepCrowdWith(state, vandro::ScanKernel::Avx2); }
void BM_SteerStepPortable(benchmark::State& state) {
    StepCrowdWith(state, vandro::ScanKernel::Portable);
}

BENCHMARK(BM_ReferenceSteerStep)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteerStep)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteerStepAvx2)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteerStepPortable)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// --- Large crowds ----------------------------------------------------------------------------

constexpr double kAreaPerPerson = 400.0;  // square units a person

vandro::SceneOptions LargeCrowdOptions(const benchmark::State& state) {
    vandro::SceneOptions options;
    if (state.range(1) != 0) {
        options.avoidRange = 50.0;
        options.avoidNorm = 100.0;
    }
    options.update =
        state.range(2) != 0 ? vandro::UpdateOrder::Simultaneous : vandro::UpdateOrder::Sequential;
    return options;
}

// Steps a large crowd frame after frame from its scattered start; counts the pairs weighed.
void StepLargeCrowd(
    benchmark::State& state,
    const std::function<void(vandro::PersonTable&, const vandro::StepRules&,
                             vandro::RandomGenerator&, vandro::ScanCounts&)>& step) {
    const int count = static_cast<int>(state.range(0));
    vandro::PersonTable table = vandro::bench::ScatteredCrowd(count, kAreaPerPerson);
    const vandro::StepRules rules = vandro::RulesOf(LargeCrowdOptions(state), count);
    vandro::RandomGenerator random(1);
    vandro::ScanCounts counts;
    for (auto _ : state) {
        step(table, rules, random, counts);
        benchmark::DoNotOptimize(table);
    }
    state.counters["pairs/frame"] = benchmark::Counter(static_cast<double>(counts.pairs) /
                                                       static_cast<double>(state.iterations()));
}

void BM_LargeCrowd(benchmark::State& state) {
    vandro::StepWorkspace workspace;
    const vandro::StepChoice choice{vandro::FastestScanKernel(), static_cast<int>(state.range(3))};
    StepLargeCrowd(state, [&](vandro::PersonTable& table, const vandro::StepRules& rules,
                              vandro::RandomGenerator& random, vandro::ScanCounts& counts) {
        vandro::SteerStepWith(choice, table, rules, random, nullptr, workspace, &counts);
    });
}

void BM_LargeCrowdReference(benchmark::State& state) {
    StepLargeCrowd(state, [&](vandro::PersonTable& table, const vandro::StepRules& rules,
                              vandro::RandomGenerator& random, vandro::ScanCounts&) {
        vandro::ReferenceSteerStep(table, rules, random, nullptr);
    });
}

// {count, range, order, threads}: within the range at four sizes, on one core sequential and
// simultaneous, and simultaneous on every core; everybody scanned at three, sequential on one
// core, on every core and on 4 and 8 (each person's scan shared out), simultaneous on every
// core.
void LargeCrowds(benchmark::internal::Benchmark* b) {
    for (const int count : {256, 1000, 10000, 100000}) {
        b->Args({count, 1, 0, 1})->Args({count, 1, 1, 1})->Args({count, 1, 1, 0});
    }
    for (const int count : {1000, 4096, 10000}) {
        b->Args({count, 0, 0, 1})
            ->Args({count, 0, 0, 0})
            ->Args({count, 0, 0, 4})
            ->Args({count, 0, 0, 8})
            ->Args({count, 0, 1, 0});
    }
}
BENCHMARK(BM_LargeCrowd)->Apply(LargeCrowds)->Unit(benchmark::kMillisecond)->UseRealTime();
// The reference's O(N^2) takes seconds a frame beyond 10,000 persons: it runs where the grid's
// gain can be seen.
BENCHMARK(BM_LargeCrowdReference)
    ->Args({1000, 1, 0, 1})
    ->Args({10000, 1, 0, 1})
    ->Args({1000, 0, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- A million persons' memory -----------------------------------------------------------------

// Bytes of the heap in use (glibc's count: what is allocated, not what the system lent).
double HeapMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1 << 20);
}

// 1,000,000 persons at one a 400 square units, within a range of 50, simultaneous on every core:
// the heap the table takes, what the workspace adds in the first frame (the listing, the grid,
// the shares' buffers), and what the first and the second half of the run add to it.
void BM_MillionPersonsMemory(benchmark::State& state) {
    constexpr int kPersons = 1'000'000;
    const int frames = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const double before = HeapMegabytes();
        vandro::PersonTable table = vandro::bench::ScatteredCrowd(kPersons, kAreaPerPerson);
        const double withTable = HeapMegabytes();
        vandro::SceneOptions options;
        options.avoidRange = 50.0;
        options.avoidNorm = 100.0;
        options.update = vandro::UpdateOrder::Simultaneous;
        const vandro::StepRules rules = vandro::RulesOf(options, kPersons);
        vandro::RandomGenerator random(1);
        vandro::StepWorkspace workspace;
        vandro::SteerStepWith({}, table, rules, random, nullptr, workspace);
        const double afterFirst = HeapMegabytes();
        double halfway = afterFirst;
        for (int frame = 2; frame <= frames; ++frame) {
            vandro::SteerStepWith({}, table, rules, random, nullptr, workspace);
            if (frame == frames / 2) halfway = HeapMegabytes();
        }
        state.counters["table_MB"] = withTable - before;
        state.counters["workspace_MB"] = afterFirst - withTable;
        state.counters["first_half_growth_MB"] = halfway - afterFirst;
        state.counters["second_half_growth_MB"] = HeapMegabytes() - halfway;
    }
}
BENCHMARK(BM_MillionPersonsMemory)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

// --- The kernels and the core's clock --------------------------------------------------------

// Nanoseconds of this thread's processor time.
double ThreadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Nanoseconds a cycle of this core, from a chain of dependent additions, one a cycle: measured
// once, so that the kernels' cycles a pair come out in the same run. In processor time, as the
// kernels' rates are: on a shared machine the time the thread waits for a core counts in
// neither.
double NanosecondsPerCycle() {
    static const double measured = [] {
        constexpr long kLinks = 200'000'000;
        std::uint64_t x = 1;
        const double start = ThreadNanoseconds();
        for (long i = 0; i < kLinks / 4; ++i) {
            asm volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0" : "+r"(x));
        }
        return (ThreadNanoseconds() - start) / kLinks;
    }();
    return measured;
}

void BM_CoreClock(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NanosecondsPerCycle());
    state.counters["GHz"] = 1.0 / NanosecondsPerCycle();
}
BENCHMARK(BM_CoreClock)->Iterations(1);

// One person of a crowd scanning its others, with each kernel.
void BM_ScanKernel(benchmark::State& state) {
    const auto kernel = static_cast<vandro::ScanKernel>(state.range(0));
    if (!vandro::ScanKernelAvailable(kernel)) {
        state.SkipWithError("not on this processor");
        return;
    }
    const auto others = static_cast<int>(state.range(1));
    const vandro::PersonTable crowd = vandro::bench::ScatteredCrowd(others + 1, kAreaPerPerson);
    vandro::steer::UsedPersons used;
    used.Refill(crowd);
    const vandro::steer::ScanList list = used.AsSeenBy(others);
    const vandro::PersonRecord& p = crowd[others];
    const vandro::steer::ListScan scan = vandro::steer::ListScanOf(kernel);
    auto lanes = std::make_unique<vandro::steer::ScanLanes>();
    for (auto _ : state) benchmark::DoNotOptimize(scan(list, p, *lanes));
    state.SetItemsProcessed(state.iterations() * others);
    state.counters["cycles/pair"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * others * NanosecondsPerCycle() * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void ScanKernels(benchmark::internal::Benchmark* b) {
    for (const vandro::ScanKernel kernel :
         {vandro::ScanKernel::Portable, vandro::ScanKernel::Avx2, vandro::ScanKernel::Avx512}) {
        for (const int others : {4096, 28}) b->Args({static_cast<int>(kernel), others});
    }
}
BENCHMARK(BM_ScanKernel)->Apply(ScanKernels);

}  // namespace
