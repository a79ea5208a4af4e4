// The example scenes do what their descriptions promise, for a few seeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/sim_run.h"
#include "json/scene_json.h"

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

}  // namespace
}  // namespace vandro
