// The example scenes do what their descriptions promise, for a few seeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/sim_run.h"
#include "json/scene_json.h"
#include "tests/support/wall_check.h"

namespace vandro {
namespace {

SceneContent ExampleScene(const std::string& name) {
    std::ifstream in(std::string(VANDRO_EXAMPLES_DIR) + "/" + name + ".json");
    return SceneFromJsonText(std::string(std::istreambuf_iterator<char>(in), {}));
}

PersonTable Example(const std::string& name) { return ExampleScene(name).table; }

double Distance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

double DistanceToDestination(const PersonRecord& p) {
    return Distance(p.PosX, p.PosY, p.DestX, p.DestY);
}

constexpr std::uint64_t kSeeds[] = {1, 2, 3};

// The world part of the arena the window shows.
constexpr double kArenaHalfWidth = 500.0;
constexpr double kArenaHalfHeight = 400.0;

bool InsideArena(const PersonRecord& p) {
    return std::fabs(p.PosX) <= kArenaHalfWidth && std::fabs(p.PosY) <= kArenaHalfHeight;
}

TEST(Examples, TheQueueFilesBehindItsLeaderWithin300Frames) {
    for (std::uint64_t seed : kSeeds) {
        Scene scene(Example("queue"), RandomGenerator(seed));
        const PersonTable& table = scene.table;
        int timesOutside = 0;  // person-frames outside the arena
        RunScene(scene, RunSettings{300, false}, nullptr,
                 [&](std::int64_t, const PersonTable& state) {
                     for (int i = 0; i <= 15; ++i) timesOutside += InsideArena(state[i]) ? 0 : 1;
                 });
        EXPECT_EQ(timesOutside, 0) << "seed " << seed;
        // Every follower walks close behind the one it follows, and the queue has left the
        // crowd it started in: the leader is well on its way, and the persons stand in their
        // order along the way to its destination, which the crowd at the start does not.
        const PersonRecord& leader = table[0];
        for (int i = 1; i <= 15; ++i) {
            const double gap =
                Distance(table[i].PosX, table[i].PosY, table[i - 1].PosX, table[i - 1].PosY);
            EXPECT_GT(gap, 15.0) << "person " << i << " seed " << seed;
            EXPECT_LT(gap, 80.0) << "person " << i << " seed " << seed;
            EXPECT_GT(Distance(table[i].PosX, table[i].PosY, leader.DestX, leader.DestY),
                      Distance(table[i - 1].PosX, table[i - 1].PosY, leader.DestX, leader.DestY))
                << "person " << i << " is ahead of the one it follows, seed " << seed;
        }
        EXPECT_LT(DistanceToDestination(leader), 400.0) << "seed " << seed;
    }
}

TEST(Examples, TheCrossingGroupsPassEachOtherAndArrive) {
    for (std::uint64_t seed : kSeeds) {
        Scene scene(Example("crossing"), RandomGenerator(seed));
        const PersonTable& table = scene.table;
        double closest = 1e9;
        int timesOutside = 0;  // person-frames outside the arena
        RunScene(scene, RunSettings{350, false}, nullptr,
                 [&](std::int64_t, const PersonTable& state) {
                     for (int a = 0; a < 16; ++a) {
                         timesOutside += InsideArena(state[a]) ? 0 : 1;
                         for (int b = a + 1; b < 16; ++b) {
                             closest = std::min(closest, Distance(state[a].PosX, state[a].PosY,
                                                                  state[b].PosX, state[b].PosY));
                         }
                     }
                 });
        for (int i = 0; i < 16; ++i) {
            EXPECT_LT(DistanceToDestination(table[i]), 15.0) << "person " << i << " seed " << seed;
        }
        EXPECT_GT(closest, 2.0 * 5) << "two persons overlapped, seed " << seed;
        EXPECT_EQ(timesOutside, 0) << "seed " << seed;
    }
}

TEST(Examples, TheWalkerFindsItsWayThroughTheObstacles) {
    for (std::uint64_t seed : kSeeds) {
        Scene scene(Example("obstacles"), RandomGenerator(seed));
        RunScene(scene, RunSettings{500, false}, nullptr, {});
        EXPECT_NEAR(DistanceToDestination(scene.table[0]), 2.0, 1.0) << "seed " << seed;
        EXPECT_EQ(scene.usedCount, 21);
    }
}

// The two crowds of a thousand cross, with their options: every person stands at its
// destination after 1500 frames, as their walk takes about 680 frames, alone about 630.
TEST(Examples, TheCrowdsOfTheCrowdCrossingPassEachOtherAndAllArrive) {
    Scene scene{RandomGenerator(1)};
    TakeContent(scene, ExampleScene("crowd-crossing"));
    ASSERT_EQ(scene.table.Count(), 2000);
    ASSERT_EQ(scene.options.avoidNorm, 200.0);
    RunScene(scene, RunSettings{1500, false}, nullptr, {});
    double farthest = 0.0;
    for (const PersonRecord& p : scene.table) {
        farthest = std::max(farthest, DistanceToDestination(p));
    }
    EXPECT_LT(farthest, 5.0);
}

// The examples with a layout: walls, and exits, sources or periodic spans.
const char* const kLayoutExamples[] = {"counterflow-corridor", "bottleneck", "t-junction",
                                       "source-exit-corridor"};

/// The example as the runner takes it: persons, options and layout, with the run's generator.
Scene LoadedExample(const std::string& name, std::uint64_t seed) {
    Scene scene{RandomGenerator(seed)};
    TakeContent(scene, ExampleScene(name));
    return scene;
}

TEST(Examples, NoWalkerEverCrossesAWallIn10000FramesWithNoise) {
    for (const char* name : kLayoutExamples) {
        Scene scene = LoadedExample(name, 1);
        const std::vector<WallSegment> walls = WallSegmentsOf(scene.layout);
        ASSERT_FALSE(walls.empty()) << name;
        PersonTable before = scene.table;
        std::optional<testing::WallBreach> breach;
        std::int64_t breachFrame = 0, walkerFrames = 0;
        RunScene(scene, RunSettings{10000, false}, nullptr,
                 [&](std::int64_t frame, const PersonTable& table) {
                     // Frame 0 is the set-up: nobody has moved yet, so only overlaps count.
                     if (!breach) {
                         breach = frame == 0 ? testing::FindWallOverlap(table, walls, scene.options)
                                             : testing::FindWallBreach(before, scene);
                         breachFrame = frame;
                     }
                     walkerFrames += CountFlow(table, scene.flow).inScene;
                     before = table;
                 });
        EXPECT_FALSE(breach) << name << ", frame " << breachFrame << ": person " << breach->person
                             << ", segment " << breach->segment << " at " << breach->distance;
        EXPECT_GT(walkerFrames, 100000) << name << ": too few walkers to tell";
    }
}

// Of the pairs of walkers in one lane (less than 8 apart across the corridor, less than 150
// along it, across the seam), the share going the same way: about a half for a random mix, 1
// for lanes of one direction each.
double SameWayShareInLanes(const PersonTable& table, const WrapSpan& span) {
    const double length = static_cast<double>(span.high) - span.low;
    int same = 0, pairs = 0;
    for (int a = 0; a < table.Count(); ++a) {
        for (int b = a + 1; b < table.Count(); ++b) {
            const double d = static_cast<double>(table[b].PosX) - table[a].PosX;
            const double along = d - length * std::round(d / length);
            if (std::fabs(table[b].PosY - table[a].PosY) >= 8.0 || std::fabs(along) >= 150.0) {
                continue;
            }
            ++pairs;
            same += (table[a].DestX > 0.0f) == (table[b].DestX > 0.0f) ? 1 : 0;
        }
    }
    return pairs == 0 ? 0.0 : static_cast<double>(same) / pairs;
}

TEST(Examples, TheCorridorsTwoFlowsSortThemselvesIntoLanes) {
    for (std::uint64_t seed : kSeeds) {
        Scene scene = LoadedExample("counterflow-corridor", seed);
        const WrapSpan span = *scene.options.wrapX;
        double atStart = 0.0, later = 0.0;
        int laterFrames = 0;
        RunScene(scene, RunSettings{3000, false}, nullptr,
                 [&](std::int64_t frame, const PersonTable& table) {
                     if (frame == 0) atStart = SameWayShareInLanes(table, span);
                     if (frame >= 1000 && frame % 50 == 0) {
                         later += SameWayShareInLanes(table, span);
                         ++laterFrames;
                     }
                 });
        EXPECT_LT(atStart, 0.55) << "seed " << seed;
        EXPECT_GT(later / laterFrames, 0.7) << "seed " << seed;
    }
}

TEST(Examples, TheBottlenecksRoomEmptiesWithin1800Frames) {
    for (std::uint64_t seed : kSeeds) {
        Scene scene = LoadedExample("bottleneck", seed);
        RunScene(scene, RunSettings{1800, false}, nullptr, {});
        EXPECT_EQ(CountFlow(scene.table, scene.flow).inScene, 0) << "seed " << seed;
        EXPECT_EQ(scene.flow.exited.size(), 200u) << "seed " << seed;
    }
}

// The streams from sources to an exit come to a steady count from about frame 300 on, as many
// leaving as coming in, and every source's walkers reach the exit.
TEST(Examples, TheStreamsFromSourcesToAnExitComeToASteadyCount) {
    struct Case {
        const char* name;
        std::int64_t fewest, most;  // walkers in the scene from frame 600 on
        std::size_t sources;
    };
    for (const Case& c : {Case{"t-junction", 45, 75, 2}, Case{"source-exit-corridor", 60, 80, 1}}) {
        Scene scene = LoadedExample(c.name, 1);
        std::int64_t fewest = std::numeric_limits<std::int64_t>::max(), most = 0;
        RunScene(scene, RunSettings{3000, false}, nullptr,
                 [&](std::int64_t frame, const PersonTable& table) {
                     if (frame < 600) return;
                     const std::int64_t in = CountFlow(table, scene.flow).inScene;
                     fewest = std::min(fewest, in);
                     most = std::max(most, in);
                 });
        EXPECT_GE(fewest, c.fewest) << c.name;
        EXPECT_LE(most, c.most) << c.name;
        std::set<std::int32_t> sourcesOut;
        for (const ExitRecord& out : scene.flow.exited) sourcesOut.insert(out.source);
        EXPECT_EQ(sourcesOut.size(), c.sources) << c.name;
    }
}

}  // namespace
}  // namespace vandro
