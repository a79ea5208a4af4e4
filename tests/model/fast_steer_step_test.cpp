// The fast step against the reference: the same bytes and the same observer calls from the same
// state, with each scan kernel this processor has; and the AVX2 kernel's atan2 and cos against
// the C library over the ranges the scan gives them.

#include "model/fast_steer_step.h"

#include <gtest/gtest.h>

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
#include <tuple>
#include <vector>

#include "model/parameter_file.h"
#include "model/scene_reset.h"
#include "model/vector_math_avx2.h"
#include "tests/support/step_comparison.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

using testing::AvailableKernels;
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
    for (int i = 0; i < kPersonCount; ++i) {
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
        const int i = below(kPersonCount);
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
            if (!StepsAgree(table, CountUsed(table), 20, kernel, RandomGenerator(seed))) break;
        }
    }
}

TEST(FastSteerStep, SteerStepUsesTheFastestKernel) {
    EXPECT_TRUE(ScanKernelAvailable(ScanKernel::Portable));
    const bool avx2 = ScanKernelAvailable(ScanKernel::Avx2);
    EXPECT_EQ(FastestScanKernel(), avx2 ? ScanKernel::Avx2 : ScanKernel::Portable);
}

// The AVX2 functions need the processor; these tests skip without it.
#define SKIP_WITHOUT_AVX2() \
    if (!ScanKernelAvailable(ScanKernel::Avx2)) GTEST_SKIP() << "no AVX2 and FMA"

std::int64_t UlpDistance(double a, double b) {
    const auto ordered = [](double v) {
        const auto bits = std::bit_cast<std::int64_t>(v);
        return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
    };
    return std::llabs(ordered(a) - ordered(b));
}

// Differences of single-precision positions, as the scan gives atan2: signs, zeros of both
// signs, axes and diagonals, and magnitudes from subnormal to beyond the arena.
TEST(VectorMath, Atan2IsWithinOneUlpOfTheCLibrary) {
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
    avx2::Atan2Array(ys.data(), xs.data(), result.data(), ys.size());
    int beyond = 0;
    for (std::size_t k = 0; k < ys.size(); ++k) {
        const double expected = std::atan2(ys[k], xs[k]);
        if (UlpDistance(result[k], expected) > 1 && ++beyond <= 5) {
            ADD_FAILURE() << std::hexfloat << "atan2(" << ys[k] << ", " << xs[k]
                          << ") = " << result[k] << ", C library " << expected;
        }
    }
    EXPECT_EQ(beyond, 0);
}

// cos takes |rel| / 4 for every single-precision rel in [0, pi], then the cos of that. Every
// unflagged result must be the C library's bit for bit; flagged ones are still within 1 ulp.
// VANDRO_EXHAUSTIVE=1 runs every float of the range (about 1.1e9, a minute); else a stride.
TEST(VectorMath, CosMatchesTheCLibraryOverTheScansRanges) {
    SKIP_WITHOUT_AVX2();
    const bool exhaustive = std::getenv("VANDRO_EXHAUSTIVE") != nullptr;
    const std::uint32_t stride = exhaustive ? 1 : 4099;
    const std::uint32_t last = std::bit_cast<std::uint32_t>(std::nextafter(kPiF, 0.0f));
    constexpr std::size_t kBatch = 1 << 16;
    std::vector<double> quarter, cosine, outer(kBatch);
    std::vector<char> flaggedQuarter(kBatch), flaggedOuter(kBatch);
    std::int64_t checked = 0, flagged = 0, wrong = 0;
    auto checkBatch = [&] {
        const std::size_t n = quarter.size();
        cosine.resize(n);
        avx2::CosUpToOneArray(quarter.data(), cosine.data(),
                              reinterpret_cast<bool*>(flaggedQuarter.data()), n);
        std::vector<double> inner(n);
        for (std::size_t k = 0; k < n; ++k) {
            inner[k] = std::cos(quarter[k]);
            // The scan takes the cos of |rel| / 4 where the reference takes that of rel / 4.
            if (std::cos(-quarter[k]) != inner[k] && ++wrong <= 5) ADD_FAILURE() << "cos(-x)";
        }
        avx2::CosUpToOneArray(inner.data(), outer.data(),
                              reinterpret_cast<bool*>(flaggedOuter.data()), n);
        for (std::size_t k = 0; k < n; ++k) {
            const double expectedOuter = std::cos(inner[k]);
            for (const auto& [got, expected, flag] :
                 {std::tuple{cosine[k], inner[k], flaggedQuarter[k]},
                  std::tuple{outer[k], expectedOuter, flaggedOuter[k]}}) {
                ++checked;
                flagged += flag ? 1 : 0;
                const bool bad = flag ? UlpDistance(got, expected) > 1 : got != expected;
                if (bad && ++wrong <= 5) {
                    ADD_FAILURE() << std::hexfloat << "cos near " << quarter[k] << ": " << got
                                  << ", C library " << expected;
                }
            }
        }
        quarter.clear();
    };
    for (std::uint64_t bits = 0; bits <= last; bits += stride) {
        const float rel = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        quarter.push_back(rel / 4.0);
        if (quarter.size() == kBatch) checkBatch();
    }
    checkBatch();
    EXPECT_EQ(wrong, 0);
    // About one in sixty values is flagged and recomputed; many more would cost the speed.
    EXPECT_LT(flagged, checked / 30) << flagged << " of " << checked;
    std::cout << "[          ] " << checked << " values, " << flagged << " flagged\n";
}

}  // namespace
}  // namespace vandro
