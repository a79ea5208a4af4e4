// The step with an avoidance range against the reference with the same range: the grid finds
// each person's others and the kernels weigh them in index order, so every frame's bytes and
// observer calls are the reference's. Crowds of several densities and sizes up to 20,000,
// persons racing across the grid's cells, and hostile tables; each kernel, both update orders.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/fast_steer_step.h"
#include "tests/support/crowds.h"
#include "tests/support/step_comparison.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

using testing::ComparedCount;
using testing::ComparedFrames;
using testing::ScatteredCrowd;
using testing::SideFor;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Walkers bound far away at up to 100 units a frame: many change cells in every frame.
PersonTable FastMovers() {
    const int count = ComparedCount(1500);
    PersonTable table = ScatteredCrowd(count, SideFor(count, 400.0), 11);
    for (int i = 0; i < table.Count(); i += 2) {
        table[i].DestProx.G = 400.0f;
        table[i].DestX = table[i].PosX > 0 ? -1e4f : 1e4f;
    }
    return table;
}

// Positions a grid must not trip on: NaN and infinite coordinates, huge ones, persons walking
// into infinity or NaN during the frame, NaN headings, targets outside the table.
PersonTable Hostile() {
    PersonTable table = ScatteredCrowd(1200, SideFor(1200, 400.0), 12);
    const float odd[] = {kNaN, kInf, -kInf, 1e30f, -3e38f, 3e38f, 1e-40f};
    for (int k = 0; k < 7; ++k) {
        table[10 * k].PosX = odd[k];
        table[10 * k + 3].PosY = odd[6 - k];
        table[10 * k + 5].PosX = table[10 * k + 5].PosY = odd[k];
    }
    table[100].Heading = kNaN;
    table[101].DestX = kInf;        // walks off to infinity
    table[102].DestProx.G = 1e38f;  // a speed that overflows the move
    table[103].DestProx.G = kNaN;
    for (int i = 110; i < 120; ++i) {
        table[i].SeekMode = SeekMode::SeekPerson;
        table[i].SeekPerNum = static_cast<std::int16_t>(i % 2 ? -1 : 30000);
    }
    return table;
}

// Everybody on one spot: every person finds every other.
PersonTable OnOneSpot() {
    PersonTable table = ScatteredCrowd(400, 10.0, 13);
    for (PersonRecord& p : table) p.PosX = 3.0f, p.PosY = -7.0f;
    return table;
}

// Two crowds 10^30 units apart: the grid over both is coarsened to a few cells.
PersonTable FarApart() {
    const int count = ComparedCount(800);
    PersonTable table = ScatteredCrowd(count, SideFor(count, 400.0), 14);
    for (int i = count / 2; i < count; ++i) table[i].PosX += 1e30f, table[i].PosY -= 1e30f;
    return table;
}

// Persons on one line: a grid of one row.
PersonTable OnALine() {
    const int count = ComparedCount(1000);
    PersonTable table = ScatteredCrowd(count, SideFor(count, 400.0), 15);
    for (PersonRecord& p : table) p.PosY = 0.0f;
    return table;
}

struct RangedCase {
    std::string name;
    std::function<PersonTable()> make;
    std::vector<double> ranges;
    int frames;
};

std::vector<RangedCase> RangedCases() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int large = ComparedCount(20000), crowd = ComparedCount(2000);
    return {
        {"sparse",
         [=] { return ScatteredCrowd(crowd, SideFor(crowd, 4000.0), 1); },
         {5.0, 50.0, 300.0},
         3},
        {"dense", [=] { return ScatteredCrowd(crowd, SideFor(crowd, 100.0), 2); }, {50.0}, 3},
        {std::to_string(large) + " at one a 400 square units",
         [=] { return ScatteredCrowd(large, SideFor(large, 400.0), 3); },
         {50.0},
         1},
        {"fast movers", FastMovers, {20.0, 50.0}, 4},
        {"hostile", Hostile, {50.0, 1e-30, 1e30, inf, 0.0, -5.0, nan}, 3},
        {"on one spot", OnOneSpot, {50.0, 0.5}, 2},
        {"far apart", FarApart, {50.0}, 2},
        {"on a line", OnALine, {50.0}, 2},
    };
}

TEST(RangedStep, EveryFrameGivesTheBytesOfTheReferenceWithTheSameRange) {
    for (const RangedCase& c : RangedCases()) {
        const PersonTable start = c.make();
        for (const double range : c.ranges) {
            for (const UpdateOrder update : {UpdateOrder::Sequential, UpdateOrder::Simultaneous}) {
                SceneOptions options;
                options.avoidRange = range;
                options.avoidNorm = 100.0;
                options.update = update;
                const StepRules rules = RulesOf(options, CountUsed(start));
                for (const ScanKernel kernel : testing::AvailableKernels()) {
                    SCOPED_TRACE(c.name + ", range " + std::to_string(range) +
                                 (update == UpdateOrder::Sequential ? "" : ", simultaneous") +
                                 ", " + testing::KernelName(kernel));
                    PersonTable table = start;
                    EXPECT_TRUE(
                        testing::StepsAgree(table, rules, ComparedFrames(c.frames), kernel));
                }
            }
        }
    }
}

// The vector kernels take the grid's others in the order the grid finds them; a person the
// reference scans (here every one: headings beyond what the kernels take) gets the reference's
// sums exactly, its others put back in index order.
TEST(RangedStep, AReferenceScanOfTheGridsOthersTakesThemInIndexOrder) {
    PersonTable table = ScatteredCrowd(1500, SideFor(1500, 100.0), 22);
    for (PersonRecord& p : table) p.Heading += 100.0f;
    SceneOptions options;
    options.avoidRange = 50.0;
    const StepRules rules = RulesOf(options, CountUsed(table));
    for (const ScanKernel kernel : testing::AvailableKernels()) {
        SCOPED_TRACE(testing::KernelName(kernel));
        PersonTable reference = table, fast = table;
        RandomGenerator referenceRandom(3), fastRandom(3);
        testing::HookLog referenceHooks, fastHooks;
        ReferenceSteerStep(reference, rules, referenceRandom, &referenceHooks);
        SteerStepWith({kernel, 1}, fast, rules, fastRandom, &fastHooks);
        EXPECT_EQ(testing::FirstDifference(reference, fast), "");
        EXPECT_EQ(testing::SumsDiffer(referenceHooks, fastHooks, 0.0), "");
    }
}

// Frames shared among threads: the same bytes, observer calls and signals, bit for bit, on 1,
// 2, 8 and every core, with and without an observer (without one, each move is stored as soon
// as it is computed). Simultaneous frames share out their persons, sequential ones each long
// scan's tiles (the hostile table's 1,200 persons fill three).
TEST(StepOnThreads, AnyNumberOfThreadsGivesTheSameBytesAsOne) {
    SceneOptions everybody, ranged, sequential;
    everybody.update = ranged.update = UpdateOrder::Simultaneous;
    ranged.avoidRange = 50.0;
    ranged.avoidNorm = 100.0;
    const int large = ComparedCount(20000);
    const struct {
        std::string name;
        PersonTable table;
        SceneOptions options;
    } cases[] = {
        {"everybody scanned", Hostile(), everybody},
        {"within a range", ScatteredCrowd(large, SideFor(large, 400.0), 21), ranged},
        {"within a range, hostile", Hostile(), ranged},
        {"sequential, everybody scanned", Hostile(), sequential},
        {"within a range, large and mixed", testing::MixedCrowd(12000), ranged},
    };
    for (const auto& c : cases) {
        const StepRules rules = RulesOf(c.options, CountUsed(c.table));
        for (const bool observed : {true, false}) {
            // Frames on one thread, then on more, from the same start.
            const auto run = [&](int threads, testing::HookLog& hooks) {
                PersonTable table = c.table;
                RandomGenerator random(5);
                StepWorkspace workspace;
                for (int frame = 0; frame < 3; ++frame) {
                    SteerStepWith({FastestScanKernel(), threads}, table, rules, random,
                                  observed ? &hooks : nullptr, workspace);
                }
                return table;
            };
            testing::HookLog oneHooks;
            const PersonTable one = run(1, oneHooks);
            for (const int threads : {2, 8, 0}) {
                SCOPED_TRACE(c.name + ", " + std::to_string(threads) + " threads" +
                             (observed ? ", observed" : ""));
                testing::HookLog hooks;
                const PersonTable more = run(threads, hooks);
                EXPECT_EQ(testing::FirstDifference(one, more), "");
                EXPECT_EQ(hooks.calls, oneHooks.calls);
                EXPECT_EQ(testing::SumsDiffer(oneHooks, hooks, 0.0), "");
            }
        }
    }
}

}  // namespace
}  // namespace vandro
