// The example scenes do what their descriptions promise, for a few seeds.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/scene_json.h"
#include "cli/sim_run.h"

namespace vandro {
namespace {

PersonTable Example(const std::string& name) {
    std::ifstream in(std::string(VANDRO_EXAMPLES_DIR) + "/" + name + ".json");
    return TableFromJsonText(std::string(std::istreambuf_iterator<char>(in), {}));
}

double Distance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

double DistanceToDestination(const PersonRecord& p) {
    return Distance(p.PosX, p.PosY, p.DestX, p.DestY);
}

constexpr std::uint64_t kSeeds[] = {1, 2, 3};

TEST(Examples, TheQueueFilesBehindItsLeaderWithin300Frames) {
    for (std::uint64_t seed : kSeeds) {
        PersonTable table = Example("queue");
        RandomGenerator random(seed);
        RunScene(table, RunSettings{300, false}, random, nullptr, {});
        // Every follower walks close behind the one it follows, and the queue has left the
        // crowd it started in: the leader is well on its way.
        for (int i = 1; i <= 15; ++i) {
            const double gap =
                Distance(table[i].PosX, table[i].PosY, table[i - 1].PosX, table[i - 1].PosY);
            EXPECT_GT(gap, 15.0) << "person " << i << " seed " << seed;
            EXPECT_LT(gap, 80.0) << "person " << i << " seed " << seed;
        }
        EXPECT_LT(DistanceToDestination(table[0]), 400.0) << "seed " << seed;
    }
}

TEST(Examples, TheCrossingGroupsPassEachOtherAndArrive) {
    for (std::uint64_t seed : kSeeds) {
        PersonTable table = Example("crossing");
        RandomGenerator random(seed);
        double closest = 1e9;
        RunScene(table, RunSettings{350, false}, random, nullptr,
                 [&](int, const PersonTable& state) {
                     for (int a = 0; a < 16; ++a) {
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
    }
}

TEST(Examples, TheWalkerFindsItsWayThroughTheObstacles) {
    for (std::uint64_t seed : kSeeds) {
        PersonTable table = Example("obstacles");
        RandomGenerator random(seed);
        RunScene(table, RunSettings{500, false}, random, nullptr, {});
        EXPECT_NEAR(DistanceToDestination(table[0]), 2.0, 1.0) << "seed " << seed;
        EXPECT_EQ(CountUsed(table), 21);
    }
}

}  // namespace
}  // namespace vandro
