// The measures of a run on small scenes whose numbers follow by hand. The walkers have no
// avoidance gains and no noise, so they walk straight along the x axis, and their destination
// closeness loop gives a fixed speed while they are 255 units or more from the destination,
// where the closeness signal is 0: speed = 0.1 * 0.01 * DestProx.g * DestProx.r.

#include <gtest/gtest.h>

#include <cmath>

#include "cli/sweep/sweep_runs.h"
#include "model/run_metrics.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

// An Active destination seeker at (x, 0) facing +x, heading for (destX, 0).
PersonRecord& StraightWalker(PersonTable& table, int i, float x, float destX, float reference,
                             float gain) {
    PersonRecord& p = testing::PlaceWalker(table, i, x, 0.0f, 0.0f, destX, 0.0f);
    p.AvoidProx.G = 0.0f;
    p.AvoidDir.G = 0.0f;
    p.DestProx.R = reference;
    p.DestProx.G = gain;
    return p;
}

RunMetrics Measure(const PersonTable& table, std::int64_t frames) {
    const SweepPlan plan({}, {1});  // nothing varied, one seed
    return RunOneOfSweep(table, plan, SweepRunSettings{frames, true}, 0);
}

TEST(RunMetrics, TwoWalkersOneCatchingUpOverlapForNineteenFrames) {
    // Person 0 walks 2 units a frame from x = 0, person 1 one unit a frame from x = 60: after
    // frame f they are |60 - f| apart, closer than 10 for f = 51 to 69, and level at f = 60.
    PersonTable table = testing::UnusedTable();
    StraightWalker(table, 0, 0.0f, 10000.0f, 5.0f, 400.0f);
    StraightWalker(table, 1, 60.0f, 10000.0f, 5.0f, 200.0f);
    const RunMetrics m = Measure(table, 100);
    EXPECT_EQ(m[Metric::OverlapFrames], 19.0);
    EXPECT_EQ(m[Metric::ClosestApproach], 0.0);
    EXPECT_DOUBLE_EQ(*m[Metric::MeanSpeed], 1.5);
    EXPECT_DOUBLE_EQ(*m[Metric::MeanFinalDistance], ((10000 - 200) + (10000 - 160)) / 2.0);
    EXPECT_EQ(m[Metric::Seekers], 2.0);  // rest distance 100 each, never reached
    EXPECT_EQ(m[Metric::Arrived], 0.0);
    EXPECT_FALSE(m[Metric::MeanArrivalFrame].has_value());
    EXPECT_FALSE(m[Metric::FollowGap].has_value());
}

TEST(RunMetrics, TwoPersonsOverlapOnlyWhenCloserThanTwoRadii) {
    // Two walkers without gains stand where they start, `apart` units from each other.
    struct Case {
        float apart;
        double overlapFrames;
    };
    const Case cases[] = {{9.5f, 5.0}, {10.0f, 0.0}, {10.5f, 0.0}};  // 10 = 2 x PersonRadius
    for (const Case& c : cases) {
        PersonTable table = testing::UnusedTable();
        StraightWalker(table, 0, 0.0f, 1000.0f, 5.0f, 0.0f);
        StraightWalker(table, 1, c.apart, 1000.0f, 5.0f, 0.0f);
        const RunMetrics m = Measure(table, 5);
        EXPECT_EQ(m[Metric::OverlapFrames], c.overlapFrames) << c.apart;
        EXPECT_EQ(m[Metric::ClosestApproach], c.apart) << c.apart;
    }
}

TEST(RunMetrics, ALoneWalkerArrivesAtAKnownFrame) {
    // One unit a frame from x = 0 toward x = 300. With DestProx.r 0.5 its rest distance is the
    // 255-unit cut-off: it arrives, within 255 + 1, after frame 44. Frame 46 takes it from 255
    // to 254 units, inside the cut-off, where the signal (0.79) passes the reference: from
    // frame 47 on it stands.
    PersonTable table = testing::UnusedTable();
    StraightWalker(table, 0, 0.0f, 300.0f, 0.5f, 2000.0f);
    const RunMetrics m = Measure(table, 60);
    EXPECT_EQ(m[Metric::Seekers], 1.0);
    EXPECT_EQ(m[Metric::Arrived], 1.0);
    EXPECT_EQ(m[Metric::MeanArrivalFrame], 44.0);
    EXPECT_DOUBLE_EQ(*m[Metric::MeanFinalDistance], 254.0);
    EXPECT_DOUBLE_EQ(*m[Metric::MeanSpeed], 46.0 / 60.0);
    EXPECT_FALSE(m[Metric::ClosestApproach].has_value());  // nobody to come close to
    EXPECT_EQ(m[Metric::OverlapFrames], 0.0);
}

TEST(RunMetrics, TheFollowGapIsTheMeanOverTheLastQuarterRoundedUp) {
    // The leader walks one unit a frame from x = 10; its follower has no gains and stands at 0,
    // 10 + f behind after frame f. A follower whose target is outside the table is not counted.
    PersonTable table = testing::UnusedTable();
    StraightWalker(table, 0, 10.0f, 10000.0f, 5.0f, 200.0f);
    PersonRecord& follower = StraightWalker(table, 1, 0.0f, 0.0f, 0.0f, 0.0f);
    follower.SeekMode = SeekMode::SeekPerson;
    follower.SeekPerNum = 0;
    follower.SeekProx.G = follower.SeekDir.G = 0.0f;
    PersonRecord& lost = testing::PlaceWalker(table, 2, 0.0f, 300.0f, 0.0f);
    lost = follower;
    lost.InitY = 300.0f;
    lost.SeekPerNum = 300;

    const RunMetrics ten = Measure(table, 10);  // frames 8, 9 and 10: 18, 19 and 20 behind
    EXPECT_DOUBLE_EQ(*ten[Metric::FollowGap], 19.0);
    EXPECT_DOUBLE_EQ(*ten[Metric::MeanSpeed], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(*ten[Metric::ClosestApproach], 11.0);          // after the first frame
    EXPECT_EQ(ten[Metric::OverlapFrames], 0.0);                     // 10 apart only at the start
    EXPECT_DOUBLE_EQ(*Measure(table, 8)[Metric::FollowGap], 17.5);  // frames 7 and 8
    EXPECT_DOUBLE_EQ(*Measure(table, 1)[Metric::FollowGap], 11.0);  // the one frame

    const RunMetrics none = Measure(table, 0);  // no frame: nothing measured but the end
    EXPECT_FALSE(none[Metric::FollowGap].has_value());
    EXPECT_FALSE(none[Metric::MeanSpeed].has_value());
    EXPECT_FALSE(none[Metric::ClosestApproach].has_value());
    EXPECT_DOUBLE_EQ(*none[Metric::MeanFinalDistance], 10000.0 - 10.0);
}

}  // namespace
}  // namespace vandro
