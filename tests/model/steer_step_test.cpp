#include "model/steer_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "tests/support/table_builders.h"

namespace vandro {
namespace {

using testing::Bits;
using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::UnusedTable;

constexpr double kPi = std::numbers::pi;
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kPiF = static_cast<float>(kPi);  // a little above pi
const float kBelowPiF = std::nextafter(kPiF, 0.0f);
const float kTwoPiF = static_cast<float>(2 * kPi);  // a little above 2 pi

float OnePass(float x, double delta) { return static_cast<float>(x + delta); }

// A generator without heading noise, for deterministic runs.
RandomGenerator Quiet() { return RandomGenerator(1, RandomGenerator::HeadingNoise::Off); }

void RunFrames(PersonTable& table, int frames, RandomGenerator random = Quiet()) {
    const std::int32_t used = CountUsed(table);
    for (int f = 0; f < frames; ++f) SteerStep(table, used, random, nullptr);
}

double DistanceToDestination(const PersonRecord& p) {
    return std::hypot(p.PosX - p.DestX, p.PosY - p.DestY);
}

struct WrapCase {
    float in;
    float bearing;
    float error;
    float heading;
};

TEST(Wraps, KeepTheirPassesAtAndAroundTheBounds) {
    const WrapCase cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},
        {kBelowPiF, kBelowPiF, kBelowPiF, kBelowPiF},
        {-kBelowPiF, -kBelowPiF, -kBelowPiF, -kBelowPiF},
        // float(pi) lies above pi, so both short wraps take one pass.
        {kPiF, OnePass(kPiF, -2 * kPi), OnePass(kPiF, -2 * kPi), kPiF},
        {-kPiF, OnePass(-kPiF, 2 * kPi), OnePass(-kPiF, 2 * kPi), -kPiF},
        {4.0f, OnePass(4.0f, -2 * kPi), OnePass(4.0f, -2 * kPi), 4.0f},
        {-4.0f, OnePass(-4.0f, 2 * kPi), OnePass(-4.0f, 2 * kPi), -4.0f},
        {kTwoPiF, OnePass(kTwoPiF, -2 * kPi), OnePass(kTwoPiF, -2 * kPi),
         OnePass(kTwoPiF, -2 * kPi)},
        {-kTwoPiF, OnePass(-kTwoPiF, 2 * kPi), OnePass(-kTwoPiF, 2 * kPi),
         OnePass(-kTwoPiF, 2 * kPi)},
        {std::nextafter(kTwoPiF, 0.0f), OnePass(std::nextafter(kTwoPiF, 0.0f), -2 * kPi),
         OnePass(std::nextafter(kTwoPiF, 0.0f), -2 * kPi), std::nextafter(kTwoPiF, 0.0f)},
    };
    for (const WrapCase& c : cases) {
        EXPECT_EQ(Bits(WrapBearing(c.in)), Bits(c.bearing)) << c.in;
        EXPECT_EQ(Bits(WrapError(c.in)), Bits(c.error)) << c.in;
        EXPECT_EQ(Bits(WrapHeading(c.in)), Bits(c.heading)) << c.in;
    }
}

TEST(Wraps, TakeAsManyPassesAsNeeded) {
    EXPECT_NEAR(WrapBearing(20.0f), 20.0 - 6 * kPi, 1e-5);
    EXPECT_NEAR(WrapError(-20.0f), -20.0 + 6 * kPi, 1e-5);
    EXPECT_NEAR(WrapHeading(-20.0f), -20.0 + 6 * kPi, 1e-5);
}

TEST(Wraps, ReduceHugeValuesIntoRangeAndPassNaN) {
    const float huge[] = {1e30f,
                          -1e30f,
                          3e8f,
                          -1e7f,
                          123456.7f,
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max()};
    for (float x : huge) {
        const float b = WrapBearing(x), e = WrapError(x), h = WrapHeading(x);
        EXPECT_TRUE(b > -kPi && b <= kPi) << x << " -> " << b;
        EXPECT_TRUE(e >= -kPi && e <= kPi) << x << " -> " << e;
        EXPECT_TRUE(h >= -2 * kPi && h <= 2 * kPi) << x << " -> " << h;
    }
    for (float x : {kInf, -kInf, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(WrapBearing(x)));
        EXPECT_TRUE(std::isnan(WrapError(x)));
        EXPECT_TRUE(std::isnan(WrapHeading(x)));
    }
}

TEST(Signals, ProximityAndRangeAndBearing) {
    EXPECT_EQ(ProximitySignal(200, 0), 255.0f);
    EXPECT_EQ(ProximitySignal(10, 10), static_cast<float>(255.0 * 10 / 110));
    const RangeBearing rb = RangeAndBearing(1, 1, 4, 5);
    EXPECT_DOUBLE_EQ(rb.distance, 5.0);
    EXPECT_DOUBLE_EQ(rb.bearing, std::atan2(4.0, 3.0));
    const RangeBearing zero = RangeAndBearing(-0.0f, 0.0f, 0.0f, -0.0f);
    EXPECT_EQ(zero.distance, 0.0);
    EXPECT_EQ(zero.bearing, 0.0);
}

TEST(SteerStep, DefaultPersonStartsAtSpeedThreePointSevenFive) {
    PersonTable table = UnusedTable();
    DefaultScene(table);
    table[0].PosX = table[0].InitX;
    table[0].PosY = table[0].InitY;
    table[0].Heading = 0.0f;
    RunFrames(table, 1);
    EXPECT_NEAR(std::hypot(table[0].PosX + 450.0, table[0].PosY - 100.0), 3.75, 1e-4);
    // Open space never speeds a person up: the crowding term is negative zero.
    EXPECT_EQ(Bits(table[0].AvoidProx.Out), 0x80000000u);
}

TEST(SteerStep, DefaultPersonComesToRestAboutTwoUnitsFromItsDestination) {
    for (auto noise : {RandomGenerator::HeadingNoise::Off, RandomGenerator::HeadingNoise::On}) {
        PersonTable table = UnusedTable();
        PlaceWalker(table, 0, -450, 100, 0);
        RunFrames(table, 1500, RandomGenerator(42, noise));
        EXPECT_NEAR(DistanceToDestination(table[0]), 2.0, 0.05);
        const float restX = table[0].PosX;
        RunFrames(table, 50, RandomGenerator(43, noise));
        EXPECT_NEAR(table[0].PosX, restX, 1e-3);
    }
}

TEST(SteerStep, HeadingConvergesOnTheBearingOfTheDestination) {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, -450, 100, 2.0f);  // starts facing away up and to the left
    RunFrames(table, 60);
    const double bearing = std::atan2(-350.0 - table[0].PosY, 450.0 - table[0].PosX);
    EXPECT_NEAR(table[0].Heading, bearing, 1e-3);
    EXPECT_NEAR(table[0].DestDir.In, 0.0, 1e-3);
}

// A still person at the origin facing +x, whose only loop is avoidance by side.
PersonRecord& PlaceStillObserver(PersonTable& table) {
    PersonRecord& p = PlaceWalker(table, 0, 0, 0, 0);
    p.DestProx.G = 0;
    p.DestDir.G = 0;
    p.AvoidDir.R = 0;
    return p;
}

struct SideCase {
    const char* name;
    std::vector<std::pair<float, float>> others;  // obstacles around the person at the origin
    bool counted;                                 // the crowding input is above zero
    float errorSign;  // +1: the error was negated (more on the right), -1: kept, 0: exactly +0
};

// The person at the origin faces +x with AvoidDir.R 0, so its error before the side rule is
// minus the crowding. The side rule negates it only when the right sum is the larger.
TEST(SteerStep, AvoidDirectionErrorTakesItsSignFromTheSideOfTheOthers) {
    const SideCase cases[] = {
        {"exactly ahead counts on the right", {{20, 0}}, true, +1},
        {"on the left", {{0, 20}}, true, -1},
        {"on the right", {{0, -20}}, true, +1},
        // atan2 gives pi, rounded to single precision above pi, so the wrap turns it to -pi.
        {"exactly behind counts on the right", {{-20, 0}}, true, +1},
        {"balanced either side: a tie keeps the sign", {{0, 20}, {0, -20}}, true, -1},
        {"nobody near: the clipped error stays +0.0", {{400, 300}}, false, 0},
    };
    for (const SideCase& c : cases) {
        PersonTable table = UnusedTable();
        PersonRecord& p = PlaceStillObserver(table);
        if (!c.counted) p.AvoidDir.R = 100;  // R above the input: the error is clipped to 0
        int index = 1;
        for (const auto& [x, y] : c.others) PlaceObstacle(table, index++, x, y);
        RunFrames(table, 1);
        SCOPED_TRACE(c.name);
        if (c.errorSign == 0) {
            EXPECT_EQ(Bits(p.AvoidDir.Err), Bits(0.0f));
            continue;
        }
        EXPECT_GT(p.AvoidDir.In, 1.0f);
        EXPECT_EQ(Bits(p.AvoidDir.Err), Bits(c.errorSign * p.AvoidDir.In));
    }
    // The weight of a person 20 units ahead: gap 10, cos(cos(0)), over a used count of 2.
    PersonTable table = UnusedTable();
    PersonRecord& p = PlaceStillObserver(table);
    PlaceObstacle(table, 1, 20, 0);
    RunFrames(table, 1);
    EXPECT_NEAR(p.AvoidProx.In, 100.0 * std::cos(1.0) * 255.0 * 200 / (200 + 100) / 2, 1e-2);
}

TEST(SteerStep, TwoPersonsAtOnePlaceAndTheSecondSeesTheFirstMoved) {
    PersonTable table = UnusedTable();
    PersonRecord& first = PlaceWalker(table, 0, 0, 0, 0, 400, 0);
    first.AvoidProx.R = 1e6f;  // not slowed by crowding: moves 3.75 along +x
    PersonRecord& second = PlaceWalker(table, 1, 0, 0, 0, 400, 0);
    second.SeekMode = SeekMode::SeekPerson;
    second.SeekPerNum = 0;
    RunFrames(table, 1);
    // Gap 0 and rel 0: closeness 255, weight cos(1), on the right, over a count of 2.
    EXPECT_NEAR(first.AvoidProx.In, 100.0 * std::cos(1.0) * 255.0 / 2, 1e-2);
    const double d = 3.75;
    EXPECT_NEAR(second.SeekProx.In, 100.0 * 255.0 * 10 / (10 + d * d), 0.05);
}

TEST(SteerStep, StoredSeekTurnKeepsTurningADestinationSeeker) {
    PersonTable table = UnusedTable();
    PersonRecord& p = PlaceWalker(table, 0, 0, 0, 0);
    p.DestDir.G = 0;
    p.SeekDir.Out = 0.2f;
    p.SeekDir.In = 7.0f;
    RunFrames(table, 10);
    EXPECT_NEAR(p.Heading, 10 * 0.05 * 0.2, 1e-5);
    EXPECT_EQ(p.SeekDir.Out, 0.2f);
    EXPECT_EQ(p.SeekDir.In, 7.0f);
}

TEST(SteerStep, PersonSeekingItself) {
    PersonTable table = UnusedTable();
    PersonRecord& p = PlaceWalker(table, 5, 10, 10, 1.0f);
    p.SeekMode = SeekMode::SeekPerson;
    p.SeekPerNum = 5;
    RunFrames(table, 1);
    EXPECT_EQ(p.SeekProx.In, 25500.0f);
    EXPECT_EQ(p.SeekDir.In, -1.0f);  // bearing 0 less the heading
}

TEST(SteerStep, ObstaclesAreAvoidedButNeverMovedAndUnusedRecordsAreIgnored) {
    PersonTable table = UnusedTable();
    PersonRecord& walker = PlaceWalker(table, 0, 0, 0, 0);
    PlaceObstacle(table, 1, 30, 0);
    PersonRecord& ghost = PlaceObstacle(table, 2, 0, 0);
    ghost.Activity = Activity::Unused;
    const PersonRecord obstacleBefore = table[1];
    RunFrames(table, 1);
    EXPECT_EQ(table[1].PosX, obstacleBefore.PosX);
    EXPECT_EQ(table[1].PosY, obstacleBefore.PosY);
    EXPECT_EQ(table[1].AvoidProx.In, 0.0f);  // obstacles run no loops
    // Only the obstacle, not the overlapping Unused record, enters the sum.
    EXPECT_NEAR(walker.AvoidProx.In, 100.0 * std::cos(1.0) * 255.0 * 200 / (200 + 400) / 2, 1e-2);
}

struct CountingObserver : StepObserver {
    int before = 0, after = 0;
    float xBefore = 0, xAfter = 0;
    PersonTable* table = nullptr;
    void BeforeMove(int i) override { ++before, xBefore = (*table)[i].PosX; }
    void AfterMove(int i) override { ++after, xAfter = (*table)[i].PosX; }
};

TEST(SteerStep, ObserverIsCalledAroundEachMoveOfAnActivePerson) {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 4, 0, 0, 0, 400, 0);
    PlaceObstacle(table, 9, 0, 100);
    CountingObserver observer;
    observer.table = &table;
    RandomGenerator random = Quiet();
    SteerStep(table, CountUsed(table), random, &observer);
    EXPECT_EQ(observer.before, 1);
    EXPECT_EQ(observer.after, 1);
    EXPECT_EQ(observer.xBefore, 0.0f);
    EXPECT_GT(observer.xAfter, 3.0f);
}

TEST(SteerStepMends, UsedCountBelowOneDividesByOne) {
    PersonTable zero = UnusedTable();
    PlaceWalker(zero, 0, 0, 0, 0);
    PlaceObstacle(zero, 1, 30, 0);
    PersonTable one = zero;
    RandomGenerator a = Quiet(), b = Quiet();
    SteerStep(zero, 0, a, nullptr);
    SteerStep(one, 1, b, nullptr);
    EXPECT_TRUE(std::isfinite(zero[0].PosX));
    EXPECT_EQ(Bits(zero[0].PosX), Bits(one[0].PosX));
    EXPECT_EQ(Bits(zero[0].AvoidProx.In), Bits(one[0].AvoidProx.In));
}

TEST(SteerStepMends, TargetOutsideTheTableLeavesTheSeekSlotsUntouched) {
    for (std::int16_t target : {std::int16_t{-1}, std::int16_t{256}, std::int16_t{-32768}}) {
        PersonTable table = UnusedTable();
        PersonRecord& p = PlaceWalker(table, 0, 0, 0, 0);
        p.SeekMode = SeekMode::SeekPerson;
        p.SeekPerNum = target;
        p.DestDir.G = 0;
        p.AvoidDir.G = 0;
        p.SeekProx.In = 1.0f;
        p.SeekDir.Out = 0.5f;
        RunFrames(table, 3);
        EXPECT_EQ(p.SeekProx.In, 1.0f);
        EXPECT_EQ(p.SeekDir.Out, 0.5f);
        EXPECT_NEAR(p.Heading, 3 * 0.05 * 0.5, 1e-5);  // the stored turn still acts
    }
}

TEST(SteerStepMends, HugeHeadingIsWrappedIntoRange) {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, 0, 0, 1e30f);
    RunFrames(table, 5);
    EXPECT_TRUE(table[0].Heading >= -2 * kPi && table[0].Heading <= 2 * kPi);
    EXPECT_TRUE(std::isfinite(table[0].PosX));
}

TEST(SteerStepMends, NonFiniteValuesStepWithoutHanging) {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, 50, 0, kInf);
    PlaceWalker(table, 1, -50, 0, std::numeric_limits<float>::quiet_NaN());
    PlaceWalker(table, 2, 1e30f, -kInf, 0);
    PlaceWalker(table, 3, 0, 0, -1e38f).DestX = kInf;
    PlaceObstacle(table, 4, 10, 10);
    table[5].PosX = std::numeric_limits<float>::quiet_NaN();  // Unused, never looked at
    const PersonTable before = table;
    RunFrames(table, 5);  // NaN may spread among the walkers, but nothing may hang
    for (int i = 4; i < kFilePersonCount; ++i) {
        EXPECT_EQ(std::memcmp(&table[i], &before[i], sizeof table[i]), 0) << "person " << i;
    }
    for (int i = 0; i < 4; ++i) {
        const float h = table[i].Heading;
        EXPECT_TRUE(std::isnan(h) || (h >= -2 * kPi && h <= 2 * kPi)) << "person " << i;
    }
}

// --- The scene's options ---------------------------------------------------------------------

// One frame of a walker at the origin facing +x with a person ahead at (x, 0) and one behind at
// (-40, 0), under `options`: the walker's crowding input.
float CrowdingWith(const SceneOptions& options, float aheadX) {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, 0, 0, 0);
    PlaceObstacle(table, 1, aheadX, 0);
    PlaceObstacle(table, 2, -40, 0);
    RandomGenerator random = Quiet();
    SteerStep(table, RulesOf(options, CountUsed(table)), random, nullptr);
    return table[0].AvoidProx.In;
}

TEST(SceneOptions, TheRangeLeavesOutOthersAtAGapAtOrBeyondIt) {
    // The one ahead at x = 30 is at a gap of 20, the one behind at a gap of 30.
    const double ahead = std::cos(1.0) * 255.0 * 200 / (200 + 20 * 20);
    const double behind = std::cos(std::cos(kPi / 4)) * 255.0 * 200 / (200 + 30 * 30);
    const struct {
        std::optional<double> range;
        double expected;  // the walker's sums before scaling by 100 / 3
    } cases[] = {
        {std::nullopt, ahead + behind},
        {1e9, ahead + behind},
        {30.0001, ahead + behind},
        {30, ahead},  // a gap at the range is left out
        {20.0001, ahead},
        {20, 0},
        {0, 0},
        {-5, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SceneOptions options;
        options.avoidRange = c.range;
        EXPECT_NEAR(CrowdingWith(options, 30), 100.0 * c.expected / 3, 1e-3)
            << "range " << c.range.value_or(-1);
    }
}

TEST(SceneOptions, TheNormDividesTheSideSumsInPlaceOfTheUsedCount) {
    SceneOptions byCount, byNorm;
    byNorm.avoidNorm = 1.5;
    EXPECT_NEAR(CrowdingWith(byNorm, 30), CrowdingWith(byCount, 30) * 3 / 1.5, 1e-3);
    // A norm that is not a positive number is taken as 1, as a used count below 1 is.
    SceneOptions one;
    one.avoidNorm = 1;
    for (const double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
        SceneOptions options;
        options.avoidNorm = bad;
        EXPECT_EQ(Bits(CrowdingWith(options, 30)), Bits(CrowdingWith(one, 30))) << bad;
    }
}

TEST(SceneOptions, SimultaneousPersonsSeeThePositionsAtTheStartOfTheFrame) {
    // Two walkers on one spot, the second following the first. In sequential order the second
    // sees the first 3.75 units on; in simultaneous order still on the spot.
    for (const UpdateOrder update : {UpdateOrder::Sequential, UpdateOrder::Simultaneous}) {
        PersonTable table = UnusedTable();
        PersonRecord& first = PlaceWalker(table, 0, 0, 0, 0, 400, 0);
        first.AvoidProx.R = 1e6f;
        PersonRecord& second = PlaceWalker(table, 1, 0, 0, 0, 400, 0);
        second.SeekMode = SeekMode::SeekPerson;
        second.SeekPerNum = 0;
        SceneOptions options;
        options.update = update;
        RandomGenerator random = Quiet();
        SteerStep(table, RulesOf(options, 2), random, nullptr);
        const bool simultaneous = update == UpdateOrder::Simultaneous;
        const double d = simultaneous ? 0.0 : 3.75;
        EXPECT_NEAR(second.SeekProx.In, 100.0 * 255.0 * 10 / (10 + d * d), 0.05);
    }
}

TEST(LargeTables, AFollowerSeeksAPersonBeyondTheRecordsReach) {
    // The same leader and follower as persons 0 and 1 of a small table, and as persons 39998
    // and 39999 of a large one, whose records cannot name the leader.
    PersonTable small = UnusedTable();
    PlaceWalker(small, 0, 100, 0, 0);
    PersonRecord& smallFollower = PlaceWalker(small, 1, 0, 0, 0);
    smallFollower.SeekMode = SeekMode::SeekPerson;
    smallFollower.SeekPerNum = 0;

    PersonTable large(40000);
    for (int i = 0; i < large.Count(); ++i) ClearRecord(large, i);
    large[39998] = small[0];
    large[39999] = small[1];
    SetSeekTarget(large, 39999, 39998);
    ASSERT_EQ(large[39999].SeekPerNum, -1);

    RandomGenerator a = Quiet(), b = Quiet();
    SteerStep(small, 2, a, nullptr);
    SteerStep(large, 2, b, nullptr);
    EXPECT_GT(small[1].SeekProx.In, 0.0f);
    for (const int k : {0, 1}) {
        const PersonRecord& x = small[k];
        const PersonRecord& y = large[39998 + k];
        EXPECT_EQ(Bits(x.PosX), Bits(y.PosX)) << k;
        EXPECT_EQ(Bits(x.SeekProx.In), Bits(y.SeekProx.In)) << k;
        EXPECT_EQ(Bits(x.SeekDir.Out), Bits(y.SeekDir.Out)) << k;
    }
}

// Writes into the table from inside the frame, as another thread could: turns the Unused
// person 1 Active and points person 0 at records outside the table.
struct TableWriter : StepObserver {
    PersonTable* table = nullptr;
    void Stepped(int /*i*/, const StepSignals& /*signals*/) override {
        (*table)[1].Activity = Activity::Active;
        (*table)[2].SeekPerNum = 30000;
    }
    void BeforeMove(int /*i*/) override {}
    void AfterMove(int /*i*/) override {}
};

TEST(SteerStepMends, WritesIntoTheTableDuringAFrameStayWithinIt) {
    for (const UpdateOrder update : {UpdateOrder::Sequential, UpdateOrder::Simultaneous}) {
        PersonTable table(4);
        for (int i = 0; i < table.Count(); ++i) ClearRecord(table, i);
        PlaceWalker(table, 0, 0, 0, 0);
        PlaceWalker(table, 2, 20, 0, 0).SeekMode = SeekMode::SeekPerson;
        PlaceWalker(table, 1, 10, 0, 0).Activity = Activity::Unused;
        TableWriter writer;
        writer.table = &table;
        SceneOptions options;
        options.update = update;
        RandomGenerator random = Quiet();
        // Person 1 was Unused when the frame began: it is not stepped in this frame.
        const PersonRecord one = table[1];
        SteerStep(table, RulesOf(options, 2), random, &writer);
        EXPECT_EQ(Bits(table[1].AvoidProx.In), Bits(one.AvoidProx.In));
        EXPECT_EQ(table[2].SeekPerNum, 30000);
        SteerStep(table, RulesOf(options, 3), random, &writer);  // now it is
        EXPECT_NE(Bits(table[1].AvoidProx.In), Bits(one.AvoidProx.In));
    }
}

}  // namespace
}  // namespace vandro
