// The fast step against the reference: the same bytes and the same observer calls from the same
// state, with each scan kernel this processor has; and the AVX2 kernel's atan2 and cos against
// the C library over the ranges the scan gives them.

#include "model/fast_steer_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/parameter_file.h"
#include "model/scene_reset.h"
#include "model/steer_step_parts.h"
#include "model/vector_math.h"
#include "tests/support/crowds.h"
#include "tests/support/step_comparison.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

using testing::AvailableKernels;
using testing::ComparedFrames;
using testing::KernelName;
using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::StepsAgree;
using testing::UnusedTable;

constexpr float kPiF = std::numbers::pi_v<float>;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

PersonTable Example(const std::string& name) {
    PersonTable table{};
    const std::string path = std::string(VANDRO_BUILT_EXAMPLES) + "/" + name + ".per";
    EXPECT_TRUE(ReadParameterFile(path, table).Loaded()) << path;
    RandomGenerator random(3);
    ResetPersons(table, random);
    return table;
}

PersonTable Crowd256() {
    PersonTable table = UnusedTable();
    for (int i = 0; i < kFilePersonCount; ++i) {
        PlaceWalker(table, i, static_cast<float>(-450 + (i % 16) * 20),
                    static_cast<float>(-150 + (i / 16) * 20), 0.1f * static_cast<float>(i % 63));
    }
    return table;
}

PersonTable OnOneSpot() {
    PersonTable table = UnusedTable();
    for (int i = 0; i < 9; ++i) PlaceWalker(table, i, 10.0f, -20.0f, 0.7f * static_cast<float>(i));
    PlaceObstacle(table, 9, 10.0f, -20.0f);
    return table;
}

// Others exactly ahead, behind and beside persons facing along the axes, so that the bearing
// less the heading is exactly 0, pi or pi/2.
PersonTable AheadAndBehind() {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, 0, 0, 0);
    PlaceObstacle(table, 1, 20, 0);
    PlaceObstacle(table, 2, -20, 0);
    PlaceWalker(table, 3, 0, 40, kPiF);
    PlaceObstacle(table, 4, 0, -40);
    PlaceWalker(table, 5, 0, -60, -kPiF / 2);
    PlaceObstacle(table, 6, -0.0f, 60);
    return table;
}

PersonTable HeadingsAtTheBounds() {
    PersonTable table = UnusedTable();
    const float headings[] = {kPiF,
                              -kPiF,
                              2 * kPiF,
                              -2 * kPiF,
                              std::nextafter(kPiF, 0.0f),
                              std::nextafter(2 * kPiF, 0.0f),
                              std::nextafter(-2 * kPiF, -10.0f),
                              4 * kPiF,
                              -0.0f,
                              1e30f};
    int i = 0;
    for (const float h : headings) {
        PlaceWalker(table, i, static_cast<float>(30 * i), static_cast<float>(i % 3), h);
        ++i;
    }
    return table;
}

PersonTable OddModesAndTargets() {
    PersonTable table = Crowd256();
    const std::int16_t modes[] = {-1, 3, 7, 2, 2, 2, 32767, -32768};
    const std::int16_t targets[] = {0, 5, 9, -1, 256, 300, -32768, 255};
    for (int i = 0; i < 8; ++i) {
        table[i * 30].SeekMode = modes[i];
        table[i * 30].SeekPerNum = targets[i];
        table[i * 30].SeekDir.Out = 0.3f;
    }
    for (int i = 200; i < 256; i += 3) table[i].Activity = static_cast<std::int16_t>(i % 2 - 1);
    return table;
}

PersonTable NonFinite() {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, 0, 0, kNaN);
    PlaceWalker(table, 1, kNaN, 5, 0);
    PlaceWalker(table, 2, 10, kInf, 1);
    PlaceWalker(table, 3, 20, 0, kInf);
    PlaceWalker(table, 4, 30, 0, 0.5f).DestX = kNaN;
    PlaceObstacle(table, 5, -kInf, 3);
    PlaceWalker(table, 6, 40, 0, 2).AvoidProx.G = kInf;
    PlaceWalker(table, 7, 50, 0, 2).AvoidDir.R = kNaN;
    PlaceWalker(table, 8, 60, 5, -1);
    return table;
}

// Another person with one coordinate `bad` (NaN or infinite), seen by walkers whose own values
// are all finite: the other coordinate alone must not make a finite weight. One such person a
// table, as a NaN weight of another would hide a wrong one.
PersonTable OneCoordinateNotFinite(bool onX, float bad) {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, 0, 0, 0.3f);
    PlaceWalker(table, 1, 50, 10, -2.0f);
    PlaceObstacle(table, 2, onX ? bad : 20.0f, onX ? 20.0f : bad);
    PlaceObstacle(table, 3, 40, 0);
    return table;
}

PersonTable HugePositions() {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, 1e30f, 0, 0);
    PlaceWalker(table, 1, -1e30f, 1e30f, 1);
    PlaceWalker(table, 2, 3e38f, -3e38f, 2);  // differences overflow single precision
    PlaceWalker(table, 3, 0, 0, 3);
    PlaceWalker(table, 4, 1e-40f, -1e-42f, 0);  // subnormal
    PlaceObstacle(table, 5, -3e38f, 3e38f);
    PlaceWalker(table, 6, 1e20f, 1e20f + 1e13f, -2);
    return table;
}

struct SceneCase {
    std::string name;
    std::function<PersonTable()> make;
    std::int32_t usedCount = -1;  // -1: the table's own count
};

std::vector<SceneCase> SceneCases() {
    PersonTable defaultScene = UnusedTable();
    DefaultScene(defaultScene);
    return {
        {"default", [=] { return defaultScene; }},
        {"queue", [] { return Example("queue"); }},
        {"crossing", [] { return Example("crossing"); }},
        {"obstacles", [] { return Example("obstacles"); }},
        {"crowd of 256", Crowd256},
        {"on one spot", OnOneSpot},
        {"ahead and behind", AheadAndBehind},
        {"headings at the bounds", HeadingsAtTheBounds},
        {"used count 0", Crowd256, 0},
        {"odd modes and targets", OddModesAndTargets},
        {"non-finite fields", NonFinite},
        {"x NaN", [] { return OneCoordinateNotFinite(true, kNaN); }},
        {"y NaN", [] { return OneCoordinateNotFinite(false, kNaN); }},
        {"x infinite", [] { return OneCoordinateNotFinite(true, -kInf); }},
        {"y infinite", [] { return OneCoordinateNotFinite(false, kInf); }},
        {"huge positions", HugePositions},
    };
}

TEST(FastSteerStep, OneFrameGivesTheReferencesBytesAndSignals) {
    for (const ScanKernel kernel : AvailableKernels()) {
        for (const SceneCase& scene : SceneCases()) {
            SCOPED_TRACE(KernelName(kernel) + ": " + scene.name);
            PersonTable table = scene.make();
            const std::int32_t used = scene.usedCount >= 0 ? scene.usedCount : CountUsed(table);
            EXPECT_TRUE(StepsAgree(table, used, 1, kernel));
            // The second frame starts where persons moved, headings wrapped and NaN spread.
            EXPECT_TRUE(StepsAgree(table, used, 1, kernel));
        }
    }
}

// The scene options each way they change the step, alone and together.
std::vector<std::pair<std::string, SceneOptions>> OptionCases() {
    SceneOptions range50, range0, norm, simultaneous, all;
    range50.avoidRange = 50;
    range0.avoidRange = 0;
    norm.avoidNorm = 3.5;
    simultaneous.update = UpdateOrder::Simultaneous;
    all = range50;
    all.avoidNorm = 100;
    all.update = UpdateOrder::Simultaneous;
    return {{"range 50", range50},
            {"range 0", range0},
            {"norm 3.5", norm},
            {"simultaneous", simultaneous},
            {"all three", all}};
}

TEST(FastSteerStep, EveryOptionGivesTheReferencesBytesAndSignals) {
    for (const ScanKernel kernel : AvailableKernels()) {
        for (const auto& [optionName, options] : OptionCases()) {
            for (const SceneCase& scene : SceneCases()) {
                SCOPED_TRACE(KernelName(kernel) + ", " + optionName + ": " + scene.name);
                PersonTable table = scene.make();
                const std::int32_t used = scene.usedCount >= 0 ? scene.usedCount : CountUsed(table);
                EXPECT_TRUE(StepsAgree(table, RulesOf(options, used), 2, kernel));
            }
        }
    }
}

// A table drawn at random: up to 256 records of every Activity, clusters, shared spots, exact
// axes, headings over three turns and a few extreme values.
PersonTable RandomTable(std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(engine);
    };
    auto below = [&](int n) { return static_cast<int>(engine() % static_cast<unsigned>(n)); };
    PersonTable table = UnusedTable();
    const int count = 1 + below(seed % 4 == 0 ? 256 : 64);
    const double spread = seed % 3 == 0 ? 30.0 : 500.0;
    for (int n = 0; n < count; ++n) {
        const int i = below(kFilePersonCount);
        float x = static_cast<float>(uniform(-spread, spread));
        float y = static_cast<float>(uniform(-spread, spread));
        if (below(8) == 0) x = static_cast<float>(10 * below(4));  // shared spots and axes
        if (below(8) == 0) y = static_cast<float>(10 * below(4));
        PersonRecord& p = PlaceWalker(table, i, x, y, static_cast<float>(uniform(-7.0, 7.0)),
                                      static_cast<float>(uniform(-500, 500)),
                                      static_cast<float>(uniform(-400, 400)));
        if (below(20) == 0) p.Heading = std::array{kPiF, -kPiF, 2 * kPiF, 1e9f, kNaN}[below(5)];
        p.Activity = static_cast<std::int16_t>(below(3) - 1);
        p.SeekMode = static_cast<std::int16_t>(below(4));
        p.SeekPerNum = static_cast<std::int16_t>(below(260) - 2);
        p.AvoidProx.R = static_cast<float>(uniform(0, 300));
        p.AvoidProx.G = static_cast<float>(uniform(0, 50));
        p.AvoidDir.R = static_cast<float>(uniform(0, 300));
        p.AvoidDir.G = static_cast<float>(uniform(0, 150));
        p.SeekProx.R = static_cast<float>(uniform(0, 25500));
        p.SeekProx.G = static_cast<float>(uniform(0, 40));
        p.SeekDir.G = static_cast<float>(uniform(0, 100));
    }
    return table;
}

TEST(FastSteerStep, RandomTablesGiveTheReferencesBytesOverTwentyFrames) {
    for (const ScanKernel kernel : AvailableKernels()) {
        for (std::uint64_t seed = 1; seed <= 300; ++seed) {
            SCOPED_TRACE(KernelName(kernel) + " seed " + std::to_string(seed));
            PersonTable table = RandomTable(seed);
            const int frames = ComparedFrames(20);
            if (!StepsAgree(table, CountUsed(table), frames, kernel, RandomGenerator(seed))) break;
        }
    }
}

// Lists longer than a tile of the vector scans (512 slots): the scanning person in each of the
// tiles, the last one short; persons on one spot and a NaN one among them.
TEST(FastSteerStep, ListsOfSeveralTilesGiveTheReferencesBytes) {
    PersonTable crowd = testing::ScatteredCrowd(1300, 400.0, 5);
    crowd[700].PosX = crowd[701].PosX;
    crowd[700].PosY = crowd[701].PosY;
    crowd[1100].PosY = kNaN;
    for (const ScanKernel kernel : AvailableKernels()) {
        for (const UpdateOrder update : {UpdateOrder::Sequential, UpdateOrder::Simultaneous}) {
            SCOPED_TRACE(KernelName(kernel) + (update == UpdateOrder::Sequential ? "" : " sim"));
            PersonTable table = crowd;
            SceneOptions options;
            options.update = update;
            EXPECT_TRUE(
                StepsAgree(table, RulesOf(options, CountUsed(table)), ComparedFrames(2), kernel));
        }
    }
}

// The two vector kernels take the same operations on vectors of four and of eight: the same
// sums, bit for bit, not only within the bound.
TEST(FastSteerStep, BothVectorWidthsGiveTheSameSumsBitForBit) {
    if (!ScanKernelAvailable(ScanKernel::Avx512)) GTEST_SKIP() << "no AVX-512";
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        PersonTable four = seed == 1 ? testing::ScatteredCrowd(1100, 300.0, 9) : RandomTable(seed);
        PersonTable eight = four;
        RandomGenerator a(seed), b(seed);
        StepWorkspace workspaceFour, workspaceEight;
        const StepRules rules = RulesOf({}, CountUsed(four));
        for (int frame = 0; frame < ComparedFrames(5); ++frame) {
            testing::HookLog fourHooks, eightHooks;
            SteerStepWith({ScanKernel::Avx2, 1}, four, rules, a, &fourHooks, workspaceFour);
            SteerStepWith({ScanKernel::Avx512, 1}, eight, rules, b, &eightHooks, workspaceEight);
            ASSERT_EQ(testing::SumsDiffer(fourHooks, eightHooks, 0.0), "") << "frame " << frame;
            ASSERT_EQ(testing::FirstDifference(four, eight), "") << "frame " << frame;
        }
    }
}

TEST(FastSteerStep, SteerStepUsesTheFastestKernel) {
    EXPECT_TRUE(ScanKernelAvailable(ScanKernel::Portable));
    const bool avx2 = ScanKernelAvailable(ScanKernel::Avx2);
    const bool avx512 = ScanKernelAvailable(ScanKernel::Avx512);
    EXPECT_EQ(FastestScanKernel(), avx512 ? ScanKernel::Avx512
                                   : avx2 ? ScanKernel::Avx2
                                          : ScanKernel::Portable);
}

// Sums whose last bits could decide the stored results otherwise than the reference's do: on a
// rounding boundary of single precision, at or near a tie, or not finite.
TEST(SumsDecideAlike, OnlySumsClearOfBoundariesAndTiesAndFinite) {
    const double tolerance = VectorSumTolerance(256);
    const float f = 100.0f;
    const double midpoint = (static_cast<double>(f) + std::nextafter(f, 200.0f)) / 2;  // exact
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        double left, right;
        bool alike;
    };
    const Case cases[] = {
        {"clear of both", 30.0, 70.0, true},
        {"crowding on a float", 30.0, f - 30.0, true},
        {"crowding on a midpoint", 30.0, midpoint - 30.0, false},
        {"crowding within the bound below a midpoint", 30.0, midpoint * (1 - tolerance / 2) - 30.0,
         false},
        {"crowding within the bound above a midpoint", 30.0, midpoint * (1 + tolerance / 2) - 30.0,
         false},
        {"crowding beyond the bound of a midpoint", 30.0, midpoint * (1 + 0x1p-30) - 30.0, true},
        {"exact tie", 35.0, 35.0, false},
        {"both zero", 0.0, 0.0, false},
        {"tie within the bound", 35.0, 35.0 * (1 + tolerance), false},
        {"near tie beyond the bound", 35.0, 35.0 * (1 + 0x1p-30), true},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 1.0, false},
        {"infinite", 1.0, inf, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SumsDecideAlike(c.left, c.right, tolerance), c.alike) << c.name;
        EXPECT_EQ(SumsDecideAlike(c.right, c.left, tolerance), c.alike) << c.name << ", mirrored";
    }
}

// A walker at the origin facing along x, another used person standing at (x, y), and the
// other 254 records obstacles so far away that they weigh exactly 0: the walker's sums hold
// one weight, and the bound is that of 256 used persons.
PersonTable OneOtherAt(float x, float y) {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, 0.0f, 0.0f, 0.0f);
    PlaceObstacle(table, 1, x, y);
    for (int i = 2; i < kFilePersonCount; ++i) PlaceObstacle(table, i, 1e37f, 1e37f);
    return table;
}

// The vector kernels' sums may differ from the reference's in their last bits; where these
// could decide the stored crowding or the side, the person is scanned again the reference's
// way, and the bytes stay the reference's.
TEST(FastSteerStep, SumsOnABoundaryOrATieAreScannedAgainTheReferencesWay) {
    if (!ScanKernelAvailable(ScanKernel::Avx2)) GTEST_SKIP() << "no AVX2 and FMA";
    // The first distance ahead at which the reference's crowding lies well within the bound
    // of a rounding boundary of single precision (the far obstacles add exactly 0).
    const double tolerance = VectorSumTolerance(kFilePersonCount);
    const PersonRecord walker = OneOtherAt(0.0f, 0.0f)[0];
    float ahead = 20.0f;
    for (;; ahead = std::nextafter(ahead, 100.0f)) {
        ASSERT_LT(ahead, 30.0f) << "no distance found";
        const steer::OtherWeight seen = steer::WeighOther(walker, ahead, 0.0f);
        const steer::SideSums sums = steer::NormaliseSums({0.0, seen.weight}, kFilePersonCount);
        if (!SumsDecideAlike(sums.left, sums.right, tolerance / 4)) break;
    }
    struct Case {
        std::string name;
        PersonTable table;
    };
    const Case cases[] = {
        {"crowding on a boundary", OneOtherAt(ahead, 0.0f)},
        {"mirrored persons, a tie",
         [] {
             PersonTable table = OneOtherAt(30.0f, 20.0f);
             PlaceObstacle(table, 2, 30.0f, -20.0f);
             return table;
         }()},
    };
    for (const ScanKernel kernel : AvailableKernels()) {
        if (kernel == ScanKernel::Portable) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(KernelName(kernel) + ": " + c.name);
            PersonTable table = c.table;
            ScanCounts counts;
            EXPECT_TRUE(
                StepsAgree(table, kFilePersonCount, 1, kernel, RandomGenerator(7), &counts));
            EXPECT_EQ(counts.persons, 1);
            EXPECT_EQ(counts.referenceScans, 1);
        }
    }
}

// The AVX2 functions exist in x86-64 builds only, and need the processor: these tests skip
// without it.
#if defined(VANDRO_VECTOR_SCAN)
#define SKIP_WITHOUT_AVX2() \
    if (!ScanKernelAvailable(ScanKernel::Avx2)) GTEST_SKIP() << "no AVX2 and FMA"

// Differences of single-precision positions, as the scan gives atan2: signs, zeros of both
// signs, axes and diagonals, and magnitudes from subnormal to beyond the arena.
TEST(VectorMath, Atan2IsWithinItsBoundOfTheCLibraryExactOnTheAxesAndNaNForNaN) {
    SKIP_WITHOUT_AVX2();
    std::mt19937_64 engine(11);
    std::vector<double> ys, xs;
    auto magnitude = [&] {
        const int kind = static_cast<int>(engine() % 8);
        if (kind == 0) return 0.0;
        const int exponent = kind == 1 ? -140 + static_cast<int>(engine() % 260) : 11;
        return static_cast<double>(static_cast<float>(
            std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(engine), exponent)));
    };
    for (int n = 0; n < 400000; ++n) {
        double y = magnitude(), x = magnitude();
        if (n % 16 == 0) y = x * static_cast<double>(n % 3);  // diagonals
        if (engine() % 2) y = -y;
        if (engine() % 2) x = -x;
        if (x == 0.0 && y == 0.0) continue;
        ys.push_back(y);
        xs.push_back(x);
    }
    std::vector<double> result(ys.size());
    vec::Atan2Array(ys.data(), xs.data(), result.data(), ys.size());
    int beyond = 0;
    double worst = 0.0;
    for (std::size_t k = 0; k < ys.size(); ++k) {
        const double expected = std::atan2(ys[k], xs[k]);
        const double error = std::fabs(result[k] - expected);
        worst = std::max(worst, error);
        // On an axis the scan counts on the bits (a bearing of 0 needs no rounding check).
        const bool axis = xs[k] == 0.0 || ys[k] == 0.0;
        if ((axis ? !std::isnan(error) && result[k] != expected : error > vec::kAtan2Error) &&
            ++beyond <= 5) {
            ADD_FAILURE() << std::hexfloat << "atan2(" << ys[k] << ", " << xs[k]
                          << ") = " << result[k] << ", C library " << expected;
        }
        if (axis && std::signbit(result[k]) != std::signbit(expected) && ++beyond <= 5) {
            ADD_FAILURE() << std::hexfloat << "sign of atan2(" << ys[k] << ", " << xs[k] << ")";
        }
    }
    EXPECT_EQ(beyond, 0);
    std::cout << "[          ] largest error " << std::log2(worst) << " (log2 radians)\n";

    // Not finite: NaN in, NaN out; two infinities give NaN, one the C library's result.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> y = {nan, 3.0, nan, 0.0, 5.0, -5.0, inf, -inf, inf, 0.0};
    const std::vector<double> x = {3.0, nan, nan, 0.0, inf, -inf, 2.0, -2.0, -inf, -inf};
    std::vector<double> out(y.size());
    vec::Atan2Array(y.data(), x.data(), out.data(), y.size());
    for (std::size_t k = 0; k < y.size(); ++k) {
        const bool nanExpected = std::isnan(y[k]) || std::isnan(x[k]) ||
                                 (std::isinf(y[k]) && std::isinf(x[k])) ||
                                 (y[k] == 0.0 && x[k] == 0.0);
        if (nanExpected) {
            EXPECT_TRUE(std::isnan(out[k])) << "atan2(" << y[k] << ", " << x[k] << ")";
        } else {
            EXPECT_EQ(out[k], std::atan2(y[k], x[k])) << "atan2(" << y[k] << ", " << x[k] << ")";
        }
    }
}

// ulps of 2^-53: the spacing of doubles in [0.5, 1), where both cosines' results lie.
double Ulps(double a, double b) { return std::fabs(a - b) / 0x1p-53; }

// The inner cosine for every single-precision rel the scan gives it, |rel| <= pi (a stride of
// them; VANDRO_EXHAUSTIVE=1 takes every one, about 1.1e9, a minute or two), then the outer one
// of the C library's inner result: each within 1 ulp of the C library's, and the two together,
// as the scan takes them, within the 3 ulps that the weight's error bound counts on.
TEST(VectorMath, CosinesAreWithinOneUlpOfTheCLibraryOverTheScansRanges) {
    SKIP_WITHOUT_AVX2();
    const bool exhaustive = std::getenv("VANDRO_EXHAUSTIVE") != nullptr;
    const std::uint32_t stride = exhaustive ? 1 : 4099;
    const std::uint32_t last = std::bit_cast<std::uint32_t>(std::nextafter(kPiF, 0.0f));
    constexpr std::size_t kBatch = 1 << 16;
    std::vector<double> rels, inner(kBatch), outer(kBatch), both(kBatch), libraryInner(kBatch);
    double worstInner = 0.0, worstOuter = 0.0, worstBoth = 0.0;
    auto checkBatch = [&] {
        const std::size_t n = rels.size();
        vec::CosQuarterArray(rels.data(), inner.data(), n);
        for (std::size_t k = 0; k < n; ++k) libraryInner[k] = std::cos(rels[k] / 4.0);
        vec::CosOuterArray(libraryInner.data(), outer.data(), n);
        vec::CosOuterArray(inner.data(), both.data(), n);
        for (std::size_t k = 0; k < n; ++k) {
            const double libraryOuter = std::cos(libraryInner[k]);
            worstInner = std::max(worstInner, Ulps(inner[k], libraryInner[k]));
            worstOuter = std::max(worstOuter, Ulps(outer[k], libraryOuter));
            worstBoth = std::max(worstBoth, Ulps(both[k], libraryOuter));
        }
        rels.clear();
    };
    for (std::uint64_t bits = 0; bits <= last; bits += stride) {
        const float rel = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        rels.push_back(rel);
        rels.push_back(-rel);
        if (rels.size() >= kBatch) checkBatch();
    }
    checkBatch();
    EXPECT_LE(worstInner, 1.0);
    EXPECT_LE(worstOuter, 1.0);
    EXPECT_LE(worstBoth, 3.0);
    std::cout << "[          ] largest differences in ulps: inner " << worstInner << ", outer "
              << worstOuter << ", both " << worstBoth << "\n";
}

// Any double of the two ranges, not only those the scan gives: within 1 ulp of the C library.
TEST(VectorMath, CosinesAreWithinOneUlpOfTheCLibraryForAnyDoubleInTheirRanges) {
    SKIP_WITHOUT_AVX2();
    std::mt19937_64 engine(12);
    constexpr std::size_t kCount = 1 << 20;
    std::uniform_real_distribution<double> quarterRange(-std::numbers::pi, std::numbers::pi);
    std::uniform_real_distribution<double> outerRange(std::cos(std::numbers::pi / 4), 1.0);
    std::vector<double> x(kCount), c(kCount), got(kCount);
    for (std::size_t k = 0; k < kCount; ++k) x[k] = quarterRange(engine), c[k] = outerRange(engine);
    x[0] = std::numbers::pi, x[1] = -std::numbers::pi, x[2] = 0.0;
    c[0] = std::cos(std::numbers::pi / 4), c[1] = 1.0;
    vec::CosQuarterArray(x.data(), got.data(), kCount);
    double worstInner = 0.0, worstOuter = 0.0;
    for (std::size_t k = 0; k < kCount; ++k) {
        worstInner = std::max(worstInner, Ulps(got[k], std::cos(x[k] / 4.0)));
    }
    vec::CosOuterArray(c.data(), got.data(), kCount);
    for (std::size_t k = 0; k < kCount; ++k) {
        worstOuter = std::max(worstOuter, Ulps(got[k], std::cos(c[k])));
    }
    EXPECT_LE(worstInner, 1.0);
    EXPECT_LE(worstOuter, 1.0);
}

#endif  // VANDRO_VECTOR_SCAN

}  // namespace
}  // namespace vandro
