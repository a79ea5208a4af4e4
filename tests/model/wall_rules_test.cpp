// The step's wall rules: each segment's term in the avoidance scan, the cut of a move at a wall,
// the nearest image across a periodic seam, and the fast step against the reference with them.
#include "model/wall_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "model/fast_steer_step.h"
#include "model/scene.h"
#include "tests/support/crowds.h"
#include "tests/support/step_comparison.h"
#include "tests/support/table_builders.h"
#include "tests/support/wall_check.h"

namespace vandro {
namespace {

using steer::WallPiece;
using testing::PlaceWalker;

constexpr double kPi = std::numbers::pi;

std::vector<WallPiece> Pieces(std::vector<WallSegment> segments,
                              const std::optional<WrapSpan>& wrapX = {},
                              const std::optional<WrapSpan>& wrapY = {}) {
    std::vector<WallPiece> pieces;
    steer::CollectWallPieces(segments, wrapX, wrapY, pieces);
    return pieces;
}

double Closeness(double gap) { return 255.0 * 200.0 / (200.0 + gap * gap); }

// The weight of the rule: cos(cos(rel / 4)) times the closeness of the gap, the gap the
// distance less one radius.
double WallWeight(double rel, double distance) {
    const double gap = std::max(distance - kPersonRadius, 0.0);
    return std::cos(std::cos(rel / 4.0)) * static_cast<float>(Closeness(gap));
}

TEST(WallTerm, HasTheWeightAndSideTheRuleGives) {
    struct Case {
        const char* what;
        WallSegment segment;
        double rel;       ///< the nearest point's bearing less the heading
        double distance;  ///< from the centre to the nearest point
        bool onLeft;
    };
    const double corner = std::hypot(10.0, 10.0);
    const Case cases[] = {
        {"ahead", {20, -50, 20, 50}, 0.0, 20.0, false},
        {"on the left", {-50, 20, 50, 20}, kPi / 2, 20.0, true},
        {"on the right", {-50, -20, 50, -20}, -kPi / 2, 20.0, false},
        // The float nearest pi lies above it: the wrap takes it to just above -pi, the right.
        {"behind", {-20, 50, -20, -50}, -kPi, 20.0, false},
        {"a corner: the segment's end is nearest", {10, 10, 30, 10}, kPi / 4, corner, true},
        // The centre on the wall: distance 0, bearing 0, the full closeness straight ahead.
        {"a person exactly on the wall", {-30, 0, 30, 0}, 0.0, 0.0, false},
        {"a person touching the wall", {-30, -5, 30, -5}, -kPi / 2, 5.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PersonTable table(1);
        PersonRecord& p = PlaceWalker(table, 0, 0.0f, 0.0f, 0.0f);
        steer::SideSums sums;
        EXPECT_EQ(steer::AddWallTerms(p, Pieces({c.segment}), std::nullopt, sums), 1);
        // Within the rounding of rel to single precision.
        const double expected = WallWeight(c.rel, c.distance);
        EXPECT_NEAR(c.onLeft ? sums.left : sums.right, expected, 1e-7 * expected);
        EXPECT_EQ(c.onLeft ? sums.right : sums.left, 0.0);
    }
    // A heading turns the sides: facing +y, the wall at y = 20 lies ahead, the one at x = 20
    // on the right.
    PersonTable table(1);
    PersonRecord& p = PlaceWalker(table, 0, 0.0f, 0.0f, static_cast<float>(kPi / 2));
    steer::SideSums sums;
    steer::AddWallTerms(p, Pieces({{20, -50, 20, 50}}), std::nullopt, sums);
    EXPECT_GT(sums.right, 0.0);
    EXPECT_EQ(sums.left, 0.0);
}

TEST(WallTerm, CountsWithinTheRangeByItsGapOfOneRadius) {
    PersonTable table(1);
    PersonRecord& p = PlaceWalker(table, 0, 0.0f, 0.0f, 0.0f);
    const std::vector<WallPiece> wall = Pieces({{20, -50, 20, 50}});  // gap 15
    for (const auto& [range, counts] : {std::pair{15.0, false}, {15.5, true}, {0.0, false}}) {
        steer::SideSums sums;
        EXPECT_EQ(steer::AddWallTerms(p, wall, range, sums), counts ? 1 : 0) << range;
        EXPECT_EQ(sums.right > 0.0, counts) << range;
    }
}

TEST(WallTerm, EachSegmentCountsOnceAtItsNearestImage) {
    // Span [-100, 100): the wall at x = 90 lies 20 units behind a person at -90, across the seam.
    const WrapSpan span{-100.0f, 100.0f};
    PersonTable table(1);
    PersonRecord& p = PlaceWalker(table, 0, -90.0f, 0.0f, static_cast<float>(kPi));
    steer::SideSums sums;
    EXPECT_EQ(steer::AddWallTerms(p, Pieces({{90, -50, 90, 50}}, span), std::nullopt, sums), 1);
    EXPECT_NEAR(sums.right + sums.left, WallWeight(0.0, 20.0), 1e-9);
}

TEST(NearestImage, TakesTheImageNearestAcrossTheSeam) {
    const WrapSpan span{-500.0f, 500.0f};
    struct Case {
        float from, to, seen;
    };
    const Case cases[] = {
        {490.0f, -495.0f, 505.0f}, {-490.0f, 480.0f, -520.0f}, {0.0f, 499.0f, 499.0f},
        {0.0f, 500.0f, 500.0f},  // a half span ties, and the even move (none) wins
        {0.0f, 2600.0f, -400.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(steer::NearestImage(c.from, c.to, span), c.seen) << c.to;
    EXPECT_EQ(steer::NearestImage(490.0f, -495.0f, std::nullopt), -495.0f);
    EXPECT_TRUE(std::isnan(steer::NearestImage(0.0f, std::nanf(""), span)));
}

// Two walkers meeting at the seam of a periodic span: each must steer as it would with the
// other standing at its image, on the same side of the seam, in a scene without wrap.
TEST(NearestImage, ANeighbourAcrossTheSeamIsSensedAsItsImageWouldBe) {
    struct Case {
        const char* what;
        bool alongY;
        std::optional<double> range;
    };
    const Case cases[] = {
        {"across the seam of x", false, std::nullopt},
        {"across the seam of x, ranged", false, 30.0},
        {"across the seam of y, ranged", true, 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // `other` is where the second walker stands along the span; none: there is none.
        const auto stepOnce = [&c](bool wrap, std::optional<float> other) {
            PersonTable table = testing::UnusedTable();
            const auto place = [&c, &table](int i, float along, float across, float heading,
                                            float destAlong) {
                if (c.alongY) {
                    PlaceWalker(table, i, across, along, heading + static_cast<float>(kPi / 2),
                                across, destAlong);
                } else {
                    PlaceWalker(table, i, along, across, heading, destAlong, across);
                }
            };
            place(0, 495.0f, 0.0f, 0.0f, 5000.0f);
            if (other) place(1, *other, 3.0f, static_cast<float>(kPi), -5000.0f);
            Scene scene(table, RandomGenerator(1, RandomGenerator::HeadingNoise::Off));
            scene.options.avoidRange = c.range;
            if (wrap) (c.alongY ? scene.options.wrapY : scene.options.wrapX) = {-500.0f, 500.0f};
            RecountUsed(scene);
            ResetScene(scene);
            StepScene(scene, nullptr);
            return scene.table;
        };
        const PersonTable acrossTheSeam = stepOnce(true, -497.0f);
        const PersonTable atTheImage = stepOnce(false, 503.0f);
        const PersonTable alone = stepOnce(true, std::nullopt);
        for (const int i : {0, 1}) {
            EXPECT_NEAR(acrossTheSeam[i].Heading, atTheImage[i].Heading, 1e-5) << i;
        }
        // The first walker turned for the other: it was sensed.
        EXPECT_GT(std::abs(acrossTheSeam[0].Heading - alone[0].Heading), 1e-2);
    }
}

TEST(WallMove, IsCutWhereTheCircleTouchesAndNeverCrosses) {
    struct Case {
        const char* what;
        std::vector<WallSegment> walls;
        float x, y;
        double dx, dy;
        float toX, toY;  ///< where it ends
    };
    const Case cases[] = {
        {"straight into a wall: it stops touching it", {{-50, 0, 50, 0}}, 0, 20, 0, -30, 0, 5},
        {"much faster than a wall is thin", {{-50, 0, 50, 0}}, 0, 20, 0, -300, 0, 5},
        {"away from the wall: the plain move", {{-50, 0, 50, 0}}, 0, 20, 3, 4, 3, 24},
        {"along it, touching: the whole move", {{-50, 0, 50, 0}}, 0, 5, 4, 0, 4, 5},
        {"into a corner: it stops in it", {{0, 0, 100, 0}, {0, 0, 0, 100}}, 20, 20, -40, -40, 5, 5},
        {"started nearer than a radius: put out to one", {{-50, 0, 50, 0}}, 0, 2, 0, 0.5, 0, 5},
        {"started on the wall, moving down: put out above", {{-50, 0, 50, 0}}, 0, 0, 0, -1, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const steer::Position to = steer::MoveAgainstWalls(c.x, c.y, c.dx, c.dy, Pieces(c.walls));
        EXPECT_NEAR(to.x, c.toX, 1e-4);
        EXPECT_NEAR(to.y, c.toY, 1e-4);
        for (const WallSegment& w : c.walls) {
            EXPECT_GE(testing::DistanceToWall(to.x, to.y, w), kPersonRadius - 1e-4);
        }
    }
}

TEST(WallMove, APersonSlidingAlongAWallKeepsItsSpeedAlongIt) {
    // A walker bound through a wall at 30 degrees below +x, 3 units a frame: once it touches,
    // it slides along the wall at 3 cos 30 a frame and stays touching.
    const std::vector<WallPiece> wall = Pieces({{-1000, 0, 1000, 0}});
    const double angle = -kPi / 6, speed = 3.0;
    float x = 0.0f, y = 8.0f;
    int touching = 0;
    for (int frame = 0; frame < 50; ++frame) {
        const steer::Position to =
            steer::MoveAgainstWalls(x, y, std::cos(angle) * speed, std::sin(angle) * speed, wall);
        if (y == 5.0f) {
            ++touching;
            EXPECT_NEAR(to.x - x, speed * std::cos(angle), 1e-4);
        }
        EXPECT_GE(to.y, 5.0f);
        x = to.x;
        y = to.y;
    }
    EXPECT_GE(touching, 45);
    EXPECT_EQ(y, 5.0f);
}

TEST(WallMove, SlidesRoundTheEndOfAWall) {
    const std::vector<WallPiece> wall = Pieces({{-100, 0, 0, 0}});
    float x = -20.0f, y = 3.0f;  // overlapping the wall's end side at the start
    for (int frame = 0; frame < 20; ++frame) {
        const steer::Position to = steer::MoveAgainstWalls(x, y, 2.0, -1.0, wall);
        EXPECT_GE(testing::DistanceToWall(to.x, to.y, {-100, 0, 0, 0}), kPersonRadius - 1e-4);
        x = to.x;
        y = to.y;
    }
    EXPECT_GT(x, 0.0f);  // past the end
    EXPECT_LT(y, 0.0f);  // and round it, below
}

// Walls and seams of every kind around a crowd: the fast step must store the reference's bytes.
struct WallScene {
    std::string name;
    PersonTable table;
    SceneOptions options;
    std::vector<WallSegment> walls;
    int frames = 60;  ///< compared with the reference; five times as many checked for crossings
};

std::vector<WallScene> WallScenes() {
    std::vector<WallScene> scenes;
    const std::vector<WallSegment> room = {
        {-200, -150, 200, -150}, {200, -150, 200, 150},   {200, 150, -200, 150},
        {-200, 150, -200, 20},   {-200, -20, -200, -150}, {-60, -40, 60, 40},  // a door, a baffle
        {0, -150, 0, -60}};
    PersonTable crowd = testing::ScatteredCrowd(200, 380.0, 3);
    for (PersonRecord& p : crowd) {  // inside the room, bound for the door
        p.InitX = p.PosX = std::clamp(p.PosX, -190.0f, 190.0f);
        p.InitY = p.PosY = std::clamp(p.PosY, -140.0f, 140.0f);
        p.DestX = -400.0f;
        p.DestY = 0.0f;
    }
    SceneOptions plain;
    SceneOptions ranged;
    ranged.avoidRange = 40.0;
    ranged.avoidNorm = 100.0;
    SceneOptions simultaneous = ranged;
    simultaneous.update = UpdateOrder::Simultaneous;
    scenes.push_back({"a room with a door", crowd, plain, room});
    scenes.push_back({"a room, ranged", crowd, ranged, room});
    scenes.push_back({"a room, simultaneous", crowd, simultaneous, room});

    // A periodic corridor: two flows, walls along it, one across the seam.
    PersonTable corridor = testing::UnusedTable();
    for (int i = 0; i < 120; ++i) {
        const bool right = i % 2 == 0;
        const float x = -480.0f + 8.0f * static_cast<float>(i);
        const float y = -30.0f + static_cast<float>((i * 7) % 60);
        PlaceWalker(corridor, i, x, y, right ? 0.0f : static_cast<float>(kPi),
                    right ? 5000.0f : -5000.0f, y);
    }
    PlaceWalker(corridor, 130, 495.0f, 0.0f, 0.0f, 5000.0f, 0.0f);
    corridor[131] = corridor[130];
    corridor[131].InitX = corridor[131].PosX = -497.0f;
    corridor[131].SeekMode = SeekMode::SeekPerson;
    corridor[131].SeekPerNum = 130;  // seeks across the seam
    corridor[131].SeekProx.R = 255.0f;
    corridor[131].SeekProx.G = 18.0f;
    corridor[131].SeekDir.G = 100.0f;
    SceneOptions wrapped;
    wrapped.wrapX = WrapSpan{-500.0f, 500.0f};
    wrapped.avoidNorm = 100.0;
    SceneOptions wrappedRanged = wrapped;
    wrappedRanged.avoidRange = 30.0;
    SceneOptions wrappedBoth = wrappedRanged;
    wrappedBoth.wrapY = WrapSpan{-50.0f, 50.0f};
    const std::vector<WallSegment> sides = {
        {-500, -45, 500, -45}, {-500, 45, 500, 45}, {480, -10, 520, 10}};
    // A thousand persons among two hundred short walls at random, with a range: the wall grid
    // has many cells.
    std::mt19937_64 engine(17);
    std::uniform_real_distribution<double> along(-400.0, 400.0), turn(-kPi, kPi);
    std::vector<WallSegment> maze;
    for (int k = 0; k < 200; ++k) {
        const double x = along(engine), y = along(engine), a = turn(engine);
        maze.push_back({static_cast<float>(x), static_cast<float>(y),
                        static_cast<float>(x + 30 * std::cos(a)),
                        static_cast<float>(y + 30 * std::sin(a))});
    }
    SceneOptions dense = ranged;
    dense.avoidRange = 25.0;
    scenes.push_back({"a thousand among two hundred walls, ranged",
                      testing::ScatteredCrowd(1000, 800.0, 9), dense, maze, 8});
    scenes.push_back({"a periodic corridor", corridor, wrapped, sides});
    scenes.push_back({"a periodic corridor, ranged", corridor, wrappedRanged, sides});
    scenes.push_back({"periodic both ways", corridor, wrappedBoth, {}});
    return scenes;
}

TEST(WallsInTheStep, TheFastStepStoresTheReferencesBytes) {
    for (const ScanKernel kernel : testing::AvailableKernels()) {
        for (WallScene& scene : WallScenes()) {
            SCOPED_TRACE(testing::KernelName(kernel) + ": " + scene.name);
            StepRules rules = RulesOf(scene.options, CountUsed(scene.table));
            rules.walls = scene.walls;
            EXPECT_TRUE(testing::StepsAgree(
                scene.table, rules, testing::ComparedFrames(scene.frames), StepChoice{kernel, 0}));
        }
    }
}

TEST(WallsInTheStep, NoPersonEverCrossesAWall) {
    for (WallScene& scene : WallScenes()) {
        SCOPED_TRACE(scene.name);
        Scene run(scene.table, RandomGenerator(5));
        run.options = scene.options;
        for (const WallSegment& w : scene.walls) {
            run.layout.walls.push_back({{{w.ax, w.ay}, {w.bx, w.by}}, false});
        }
        RecountUsed(run);
        // Those that start too near a wall are put out of it by their first move; after it
        // every circle stays clear and no centre goes through a wall.
        for (int frame = 0; frame < 5 * scene.frames; ++frame) {
            const PersonTable before = run.table;
            StepScene(run, nullptr);
            if (frame == 0) continue;
            const auto breach = testing::FindWallBreach(before, run);
            ASSERT_FALSE(breach) << "frame " << frame << ": person " << breach->person
                                 << ", segment " << breach->segment << " at " << breach->distance;
        }
    }
}

TEST(WallCheck, FindsAnOverlapAndACrossingAtTheNearestImage) {
    const std::vector<WallSegment> wall = {{-50, 0, 50, 0}, {80, 0, 100, 0}};
    SceneOptions wrapped;
    wrapped.wrapX = WrapSpan{-100.0f, 100.0f};
    struct Case {
        const char* what;
        float fromX, fromY, toX, toY;
        SceneOptions options;
        bool overlap, crossing;
    };
    const Case cases[] = {
        {"clear of it", 0, 20, 10, 10, {}, false, false},
        {"touching it", 0, 20, 0, 5, {}, false, false},
        {"overlapping it", 0, 20, 0, 4, {}, true, false},
        {"through it and clear beyond", 0, 20, 0, -20, {}, false, true},
        {"past its end", 60, 20, 60, -20, {}, false, false},
        // From 95 by 8 to 103, wrapped to -97: through the wall ending at the seam, and near
        // its end across the seam.
        {"over the seam, through a wall", 95, 3, -97, -3, wrapped, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PersonTable before = testing::UnusedTable();
        PlaceWalker(before, 3, c.fromX, c.fromY, 0.0f);
        PersonTable after = before;
        after[3].PosX = c.toX;
        after[3].PosY = c.toY;
        EXPECT_EQ(testing::FindWallOverlap(after, wall, c.options).has_value(), c.overlap);
        const auto crossing = testing::FindWallCrossing(before, after, wall, c.options);
        EXPECT_EQ(crossing.has_value(), c.crossing);
        if (crossing) {
            EXPECT_EQ(crossing->person, 3);
        }
    }
}

}  // namespace
}  // namespace vandro
