/*
 * Tests the distances at which the destination and seek loops settle, and the observers a step
 * reports to. The rest distances are checked by closed form and by feeding them back into the
 * closeness signal, then by stepping a default scene until its person stands still. The observer
 * tests run single steps with heading noise off, so the recorded calls and signals depend on the
 * table alone. An empty optional stands for a reference with no such distance, or a person with no
 * recorded signals.
 */
#include "model/steering_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/steer_step.h"
#include "model/step_observers.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::UnusedTable;

// Ordered comparisons with NaN are false, so a range check that merely rejects values too low or
// too high would let it through; the empty result has to be reached another way.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(RestDistance, IsWhereTheClosenessSignalMeetsTheReference) {
    ASSERT_TRUE(DestinationRestDistance(250.0f));
    EXPECT_NEAR(*DestinationRestDistance(250.0f), 2.0, 1e-12);
    EXPECT_NEAR(*SeekRestDistance(255.0f), std::sqrt(990.0), 1e-12);
    // The round trip: the distance goes back into the signal and must return the reference. The
    // tolerance is relative because the references run from 1 to 25000.
    for (const float reference : {1.0f, 100.0f, 254.0f}) {
        const double d = *DestinationRestDistance(reference);
        EXPECT_NEAR(ProximitySignal(kNearCloseness, d), reference, 1e-4 * reference);
    }
    for (const float reference : {1.0f, 255.0f, 25000.0f}) {
        const double d = *SeekRestDistance(reference);
        EXPECT_NEAR(kSeekSignalScale * ProximitySignal(kSeekCloseness, d), reference,
                    1e-4 * reference);
    }
}

// The reference 255 has no rest distance although the formula gives 0 for it: the signal gets that
// high only at the destination itself. The settling distance of the same reference is 0, not
// empty.
TEST(RestDistance, NoneWhereTheSignalNeverEqualsTheReference) {
    // 0.5 would lie beyond the 255-unit cut-off, where the destination input is 0.
    for (const float reference : {0.0f, -0.0f, -5.0f, 255.0f, 300.0f, 0.5f, kNaN}) {
        EXPECT_FALSE(DestinationRestDistance(reference)) << reference;
    }
    for (const float reference : {0.0f, -5.0f, 25500.0f, 30000.0f, kNaN}) {
        EXPECT_FALSE(SeekRestDistance(reference)) << reference;
    }
    EXPECT_TRUE(SeekRestDistance(0.5f));  // no cut-off for the sought person
}

TEST(SettlingDistance, IsTheRestDistanceOrWhereTheSeekerStopsWithoutOne) {
    struct Case {
        float reference;
        std::optional<double> settling;
    };
    const Case cases[] = {
        {250.0f, 2.0},         // sqrt(200 * (255 / 250 - 1)) = sqrt(4), the rest distance
        {5.0f, 100.0},         // sqrt(200 * 50)
        {255.0f, 0.0},         // only at the destination itself
        {0.5f, 255.0},         // the formula gives 319: the signal starts only inside 255
        {0.0f, std::nullopt},  // the loop never draws the person toward its destination
        {-1.0f, std::nullopt},
        {255.5f, std::nullopt},  // the signal never reaches it: the person never stops
        {kNaN, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> settling = DestinationSettlingDistance(c.reference);
        // Compares presence first and stops on a mismatch, so the expected value is dereferenced
        // below only when both sides hold one; two empty results agree.
        ASSERT_EQ(settling.has_value(), c.settling.has_value()) << c.reference;
        if (settling) {
            EXPECT_DOUBLE_EQ(*settling, *c.settling) << c.reference;
        }
    }
}

TEST(RestDistance, TheDefaultPersonComesToRestOnItsRing) {
    PersonTable table{};
    DefaultScene(table);
    RandomGenerator quiet(1, RandomGenerator::HeadingNoise::Off);
    // Noise is off, so the heading is not disturbed and the person can stay within 0.01 of the
    // ring after 2000 frames.
    for (int f = 0; f < 2000; ++f) SteerStep(table, CountUsed(table), quiet, nullptr);
    const PersonRecord& p = table[0];
    EXPECT_NEAR(std::hypot(p.PosX - p.DestX, p.PosY - p.DestY),
                *DestinationRestDistance(p.DestProx.R), 0.01);
}

// Notes every call it gets, with the name of the observer.
class CallLog : public StepObserver {
  public:
    CallLog(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void Stepped(int i, const StepSignals&) override { Note("Stepped", i); }
    void BeforeMove(int i) override { Note("BeforeMove", i); }
    void AfterMove(int i) override { Note("AfterMove", i); }

  private:
    void Note(const char* call, int i) {
        log_.push_back(name_ + ' ' + call + ' ' + std::to_string(i));
    }
    std::string name_;
    // Held by reference, so several logs can write into one vector and show how their calls
    // interleave. The vector must outlive them.
    std::vector<std::string>& log_;
};

TEST(StepObserverFanOut, HandsEveryCallToEachObserverInTurn) {
    PersonTable table = UnusedTable();
    // The walker sits in record 4 while the step is told of 1 used record: the argument counts
    // used records and does not bound the index.
    PlaceWalker(table, 4, 0, 0, 0);
    std::vector<std::string> log;
    CallLog first("first", log), second("second", log);
    StepObserverFanOut fanOut;
    fanOut.Add(first);
    fanOut.Add(second);
    RandomGenerator quiet(1, RandomGenerator::HeadingNoise::Off);
    SteerStep(table, 1, quiet, &fanOut);
    EXPECT_EQ(log, (std::vector<std::string>{"first Stepped 4", "second Stepped 4",
                                             "first BeforeMove 4", "second BeforeMove 4",
                                             "first AfterMove 4", "second AfterMove 4"}));
    fanOut.Remove(first);
    log.clear();
    SteerStep(table, 1, quiet, &fanOut);
    EXPECT_EQ(log.front(), "second Stepped 4");
    // One call of each kind for the single walker; the six earlier entries were cleared first.
    EXPECT_EQ(log.size(), 3u);
}

TEST(LastStepSignals, KeepsTheValuesOfEachSteppedPersonUntilCleared) {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, -20, 0, 0);
    PlaceWalker(table, 1, 0, 0, 0);
    PlaceObstacle(table, 2, 0, 30);
    LastStepSignals last;
    RandomGenerator quiet(1, RandomGenerator::HeadingNoise::Off);
    SteerStep(table, CountUsed(table), quiet, &last);
    for (const int i : {0, 1}) {
        ASSERT_TRUE(last.Of(i)) << i;
        const StepSignals s = *last.Of(i);
        // The sums are added in double and narrowed once, right before left, to equal the stored
        // float exactly.
        EXPECT_EQ(static_cast<float>(s.rightSum + s.leftSum), table[i].AvoidProx.In);
        EXPECT_GT(s.leftSum, 0.0);  // the obstacle lies to the left of both
        EXPECT_EQ(s.u, 0.5);
    }
    EXPECT_FALSE(last.Of(2));  // an obstacle is not stepped
    // Record 3 is Unused, and the two indices below lie just outside the table; each gives an
    // empty result.
    EXPECT_FALSE(last.Of(3));
    EXPECT_FALSE(last.Of(-1));
    EXPECT_FALSE(last.Of(kFilePersonCount));
    last.Clear();
    EXPECT_FALSE(last.Of(0));
}

}  // namespace
}  // namespace vandro
