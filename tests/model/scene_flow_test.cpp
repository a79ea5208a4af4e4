// What a scene's frame does between two steps: wrapping, exits, waypoints and births.
#include "model/scene_flow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "model/plane_geometry.h"
#include "model/scene.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::SameBytes;

// Gives the corners in order round the edge, so that neighbours in the list share a side. Exits
// and the area of a source are both made from it.
std::vector<LayoutPoint> Box(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A room: walkers from the left to an exit on the right.
Scene ExitScene(int walkers) {
    PersonTable table = testing::UnusedTable();
    for (int i = 0; i < walkers; ++i) {
        const float y = -200.0f + 200.0f * static_cast<float>(i);  // far apart: none slows
        // Each walker aims at its own height at x = 450, beyond the exit's far side at 300, so
        // that it does not come to rest before the exit. The starts are staggered by 20: -300,
        // -320 and -340.
        PlaceWalker(table, i, -300.0f - 20.0f * static_cast<float>(i), y, 0.0f, 450.0f, y);
    }
    Scene scene(table, RandomGenerator(7));
    scene.layout.exits.push_back({Box(200, -400, 300, 400)});
    return scene;
}

// Births from a source on the left of an empty corridor, walking right.
Scene SourceScene(std::uint64_t seed, double rate) {
    Scene scene(testing::UnusedTable(), RandomGenerator(seed));
    Source source;
    source.points = Box(-450, -40, -400, 40);
    source.rate = rate;
    PersonTable pattern{};
    DefaultScene(pattern);
    source.person = pattern[0];
    source.person.DestX = 450.0f;
    source.person.DestY = 0.0f;
    scene.layout.sources.push_back(source);
    scene.layout.walls.push_back({{{-500, 50}, {500, 50}}, false});
    scene.layout.walls.push_back({{{-500, -50}, {500, -50}}, false});
    return scene;
}

// Records the persons that leave and those born.
struct FlowLog : StepObserver {
    void BeforeMove(int /*i*/) override {}
    void AfterMove(int /*i*/) override {}
    void Left(int i) override { left.push_back(i); }
    void Entered(int i) override { entered.push_back(i); }
    std::vector<int> left;
    std::vector<int> entered;
};

TEST(SceneFlow, AnExitTakesAPersonOutAndRecordsItsFrame) {
    Scene scene = ExitScene(3);
    // The walkers were written straight into the table, so the scene's count of used records is
    // taken again before the set-up.
    RecountUsed(scene);
    ResetScene(scene);
    FlowLog log;
    std::int64_t firstInside = -1;
    for (std::int64_t frame = 1; frame <= 300 && scene.flow.exited.size() < 3; ++frame) {
        StepScene(scene, &log);
        if (firstInside < 0 && !scene.flow.exited.empty()) firstInside = frame;
    }
    ASSERT_EQ(scene.flow.exited.size(), 3u);
    EXPECT_EQ(log.left.size(), 3u);
    const ExitRecord& first = scene.flow.exited.front();
    EXPECT_EQ(first.frame, firstInside);
    EXPECT_EQ(first.exit, 0);
    // -1 marks a person that was there from the start rather than born from a source. That is also
    // why its start frame is 0 and its travel time equals the frame of its exit.
    EXPECT_EQ(first.source, -1);
    EXPECT_EQ(first.startFrame, 0);
    EXPECT_EQ(first.TravelFrames(), first.frame);
    for (const ExitRecord& exited : scene.flow.exited) {
        const PersonRecord& p = scene.table[exited.person];
        EXPECT_EQ(p.Activity, Activity::Unused);
        EXPECT_GE(p.PosX, 200.0f);  // the centre came into the exit
    }
    // From the frame after, a person out takes no part: not moved, not counted.
    const PersonTable out = scene.table;
    StepScene(scene, &log);
    EXPECT_TRUE(SameBytes(scene.table, out));
    EXPECT_EQ(scene.usedCount, 0);
    EXPECT_EQ(CountFlow(scene.table, scene.flow).out, 3);
    EXPECT_EQ(CountFlow(scene.table, scene.flow).inScene, 0);
}

TEST(SceneFlow, TheSetUpPutsEveryRecordBackAsItWas) {
    Scene scene = SourceScene(3, 6.0);
    // A walker present from the start, besides the births. It is the one person still counted
    // after the second set-up.
    PlaceWalker(scene.table, 200, -300.0f, 0.0f, 0.0f, 450.0f, 0.0f);
    scene.layout.exits.push_back({Box(300, -50, 400, 50)});
    scene.table[17].InitX = 12.0f;  // a free record holds values of its own
    RecountUsed(scene);
    ResetScene(scene);
    const PersonTable atStart = scene.table;
    for (int frame = 0; frame < 400; ++frame) StepScene(scene, nullptr);
    // Without an exit and an overwritten record, the checks after the reset would have nothing to
    // prove.
    ASSERT_FALSE(scene.flow.exited.empty());
    ASSERT_FALSE(scene.flow.replaced.empty());
    const std::vector<ReplacedRecord> replaced = scene.flow.replaced;
    ResetScene(scene);
    // The records births wrote over hold their bytes again; everybody has the Activity and
    // the place of the start (the walker's loops keep their last values, as a set-up leaves
    // them).
    for (const ReplacedRecord& r : replaced) {
        // This comparison takes in every byte of the record, reserved ones included, while the
        // loop over the whole table looks only at Activity and PosX.
        EXPECT_EQ(std::memcmp(&scene.table[r.person], &atStart[r.person], sizeof(PersonRecord)), 0)
            << r.person;
    }
    for (int i = 0; i < scene.table.Count(); ++i) {
        EXPECT_EQ(scene.table[i].Activity, atStart[i].Activity) << i;
        EXPECT_EQ(scene.table[i].PosX, atStart[i].PosX) << i;
    }
    EXPECT_EQ(scene.table[17].InitX, 12.0f);
    EXPECT_EQ(scene.usedCount, 1);
    EXPECT_TRUE(scene.flow.exited.empty());
}

TEST(SceneFlow, BirthsNeverOverlapAnybodyOrAWall) {
    Scene scene = SourceScene(11, 30.0);  // one a frame: far more than the source has room for
    // Stands in the middle of the source's area, which runs from -450 to -400 and from -40 to 40,
    // so births have to find room around it. Fixed placement keeps it there; otherwise the set-up
    // would scatter it.
    PlaceObstacle(scene.table, 250, -425.0f, 0.0f);
    scene.options.obstacles = ObstaclePlacement::Fixed;
    ResetScene(scene);
    const std::vector<WallSegment> walls = WallSegmentsOf(scene.layout);
    struct BirthCheck : StepObserver {
        void BeforeMove(int /*i*/) override {}
        void AfterMove(int /*i*/) override {}
        void Entered(int i) override {
            ++births;
            const PersonRecord& born = (*table)[i];
            for (int j = 0; j < table->Count(); ++j) {
                const PersonRecord& other = (*table)[j];
                // The newborn is at distance 0 from itself, and an unused record takes up no room.
                if (j == i || other.Activity == Activity::Unused) continue;
                // At least 10 between two centres, and 5 from a centre to a wall, fit bodies of
                // radius 5 that may touch but not overlap.
                EXPECT_GE(std::hypot(born.PosX - other.PosX, born.PosY - other.PosY), 10.0);
            }
            for (const WallSegment& w : *walls) {
                const auto near =
                    geometry::NearestOnSegment({born.PosX, born.PosY}, {w.ax, w.ay}, {w.bx, w.by});
                EXPECT_GE(std::hypot(born.PosX - near.point.x, born.PosY - near.point.y), 5.0);
            }
        }
        const PersonTable* table;
        const std::vector<WallSegment>* walls;
        int births = 0;
    } check;
    // The observer holds bare pointers, which must be set before the first step and stay valid
    // until the last.
    check.table = &scene.table;
    check.walls = &walls;
    for (int frame = 0; frame < 300; ++frame) StepScene(scene, &check);
    EXPECT_GT(check.births, 20);
    // Births wait for room: far fewer than the 300 that came due.
    EXPECT_LT(check.births, 300);
    // Births that find no room stay owed instead of being dropped, so the number due runs ahead of
    // the number made.
    EXPECT_GT(BirthsDue(scene.layout.sources[0], scene.flow.sources[0],
                        scene.options.units.secondsPerFrame) -
                  check.births,
              1);
}

TEST(SceneFlow, TheSameSeedGivesTheSameRunWithSources) {
    const auto run = [](std::uint64_t seed) {
        Scene scene = SourceScene(seed, 3.0);
        RecountUsed(scene);
        ResetScene(scene);
        for (int frame = 0; frame < 300; ++frame) StepScene(scene, nullptr);
        return scene;
    };
    const Scene a = run(5);
    const Scene b = run(5);
    const Scene c = run(6);
    EXPECT_TRUE(SameBytes(a.table, b.table));
    EXPECT_EQ(a.flow, b.flow);
    // Guards against two runs agreeing merely because nobody was born.
    EXPECT_GT(a.flow.sources[0].born, 20);
    EXPECT_FALSE(SameBytes(a.table, c.table));
}

TEST(SceneFlow, ListedFramesTotalsAndEndFramesBoundTheBirths) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> frames;
        std::optional<double> rate;
        std::optional<std::int64_t> total;
        std::optional<std::int64_t> endFrame;
        std::vector<std::int64_t> birthFrames;
        double secondsPerFrame = kDefaultSecondsPerFrame;
    };
    // With a rate, the k-th birth falls on the first frame at which rate times elapsed time
    // reaches k. At the default frame length that is every 10 frames here. At 0.1 s each frame
    // adds 0.3, so 4 frames give 1.2, 7 give 2.1 and 10 give 3.0. The total of 3 ends both lists
    // there. Listed frames beyond the end frame, 20 and 30 after 15, bring no birth.
    const Case cases[] = {
        {"listed frames, 0 at the set-up", {0, 40, 40, 90}, {}, {}, {}, {0, 40, 40, 90}},
        {"a total", {0, 10, 20, 30}, {}, 2, {}, {0, 10}},
        {"an end frame", {0, 10, 20, 30}, {}, {}, 15, {0, 10}},
        {"a rate of 3 a second", {}, 3.0, 3, {}, {10, 20, 30}},
        {"a rate of 3 a second at 0.1 s a frame", {}, 3.0, 3, {}, {4, 7, 10}, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene = SourceScene(1, 1.0);
        Source& source = scene.layout.sources[0];
        source.rate = c.rate;
        source.frames = c.frames;
        source.total = c.total;
        source.endFrame = c.endFrame;
        source.points = {{-440, -400}, {-440, 400}};  // a long line, no walls: room for all
        scene.layout.walls.clear();
        scene.options.units.secondsPerFrame = c.secondsPerFrame;
        std::vector<std::int64_t> births;
        struct Births : StepObserver {
            void BeforeMove(int /*i*/) override {}
            void AfterMove(int /*i*/) override {}
            void Entered(int /*i*/) override { births->push_back(scene->flow.frame); }
            std::vector<std::int64_t>* births;
            const Scene* scene;
        } observer;
        observer.births = &births;
        observer.scene = &scene;
        ResetScene(scene);
        // ResetScene takes no observer, so births at frame 0 are found by looking for active
        // persons; the table had none before.
        for (const PersonRecord& p : scene.table) {
            if (p.Activity == Activity::Active) births.push_back(0);
        }
        for (int frame = 0; frame < 120; ++frame) StepScene(scene, &observer);
        EXPECT_EQ(births, c.birthFrames);
    }
}

TEST(SceneFlow, ABirthWithoutAFreeRecordWaits) {
    Scene scene = SourceScene(2, 30.0);
    // With just two records, both cleared, a third birth has nowhere to go. One comes due each
    // frame, so five are due and two are made; the scene has no exit that could free a record.
    scene.table = PersonTable(2);
    ClearRecord(scene.table, 0);
    ClearRecord(scene.table, 1);
    ResetScene(scene);
    for (int frame = 0; frame < 5; ++frame) StepScene(scene, nullptr);
    EXPECT_EQ(scene.flow.sources[0].born, 2);
    EXPECT_EQ(CountFlow(scene.table, scene.flow).inScene, 2);
}

TEST(SceneFlow, APersonTurnsToItsNextWaypointWhereItWouldComeToRest) {
    PersonTable table = testing::UnusedTable();
    PlaceWalker(table, 4, -300.0f, 0.0f, 0.0f);
    Scene scene(table, RandomGenerator(1, RandomGenerator::HeadingNoise::Off));
    scene.layout.exits.push_back({Box(300, -300, 320, -280)});
    // Two points, marked by -1, and then exit 0, whose centre serves as the target.
    SetWaypoints(scene.layout, 4, {{{0, 0}, -1}, {{0, 200}, -1}, {{}, 0}});
    RecountUsed(scene);
    ResetScene(scene);
    EXPECT_EQ(scene.table[4].DestX, 0.0f);
    EXPECT_EQ(scene.table[4].DestY, 0.0f);
    std::vector<int> stops;
    for (int frame = 0; frame < 600 && scene.flow.exited.empty(); ++frame) {
        const int before = scene.flow.nextStop[4];
        StepScene(scene, nullptr);
        if (scene.flow.nextStop[4] != before) {
            stops.push_back(scene.flow.nextStop[4]);
            // The turn came within the rest distance (2 units for the default walker) plus one.
            const PersonRecord& p = scene.table[4];
            const LayoutPoint reached = before == 0 ? LayoutPoint{0, 0} : LayoutPoint{0, 200};
            EXPECT_LE(std::hypot(p.PosX - reached.x, p.PosY - reached.y), 3.0 + 1e-3);
        }
    }
    // The index goes from 0 to 1 to 2 and stays at 2, the exit, because no stop follows it.
    EXPECT_EQ(stops, (std::vector<int>{1, 2}));
    EXPECT_EQ(scene.table[4].DestX, 310.0f);  // the exit's centre
    EXPECT_EQ(scene.table[4].DestY, -290.0f);
    ASSERT_EQ(scene.flow.exited.size(), 1u);
    ResetScene(scene);
    EXPECT_EQ(scene.flow.nextStop[4], 0);
    EXPECT_EQ(scene.table[4].DestX, 0.0f);
}

TEST(SceneFlow, APersonCrossingTheEndOfAWrappedSpanAppearsAtTheOtherWithItsHeading) {
    PersonTable table = testing::UnusedTable();
    // Starts ten units short of the end at 500, with a target at 5000, outside the span, so that
    // it is still walking right when it crosses.
    PlaceWalker(table, 0, 490.0f, 20.0f, 0.0f, 5000.0f, 20.0f);
    Scene scene(table, RandomGenerator(1, RandomGenerator::HeadingNoise::Off));
    scene.options.wrapX = WrapSpan{-500.0f, 500.0f};
    RecountUsed(scene);
    ResetScene(scene);
    float lastX = scene.table[0].PosX;
    bool wrapped = false;
    for (int frame = 0; frame < 10; ++frame) {
        const float heading = scene.table[0].Heading;
        StepScene(scene, nullptr);
        const PersonRecord& p = scene.table[0];
        EXPECT_GE(p.PosX, -500.0f);
        EXPECT_LT(p.PosX, 500.0f);
        if (p.PosX < lastX) {
            wrapped = true;
            // The overshoot is carried over: a person that comes to 500 + d appears at -500 + d,
            // here with d below 10.
            EXPECT_LT(p.PosX, -490.0f);
            EXPECT_NEAR(p.Heading, heading, 1e-6);
        }
        lastX = p.PosX;
    }
    EXPECT_TRUE(wrapped);
}

TEST(SceneFlow, WrapIntoSpanMovesByWholeSpans) {
    const WrapSpan span{-500.0f, 500.0f};
    struct Case {
        float in;
        float out;
    };
    // The span is 1000 long and takes in its low end but not its high one, so 500 becomes -500.
    // 503.5 - 1000 gives -496.5, and 2750 loses three spans to give -250. At 1e30 neighbouring
    // floats lie much further apart than a span, so no exact place is expected, just one inside
    // the span.
    const Case cases[] = {{0.0f, 0.0f},      {-500.0f, -500.0f}, {500.0f, -500.0f},
                          {503.5f, -496.5f}, {-501.0f, 499.0f},  {2750.0f, -250.0f},
                          {1e30f, span.low}};
    for (const Case& c : cases) {
        const float wrapped = WrapIntoSpan(c.in, span);
        EXPECT_GE(wrapped, span.low) << c.in;
        EXPECT_LT(wrapped, span.high) << c.in;
        if (c.in != 1e30f) {
            EXPECT_EQ(wrapped, c.out) << c.in;
        }
    }
    EXPECT_TRUE(std::isnan(WrapIntoSpan(std::nanf(""), span)));
}

TEST(SceneFlow, FixedObstaclesStayAtTheirStart) {
    PersonTable table = testing::TwoWalkersAndAnObstacle();
    table[5].InitX = -320.0f;
    table[5].InitY = 270.0f;
    Scene fixed(table, RandomGenerator(4));
    fixed.options.obstacles = ObstaclePlacement::Fixed;
    // The same table and seed with the default placement serve as the contrast: there the set-up
    // changes even the obstacle's InitX.
    Scene scattered(table, RandomGenerator(4));
    ResetScene(fixed);
    ResetScene(scattered);
    EXPECT_EQ(fixed.table[5].PosX, -320.0f);
    EXPECT_EQ(fixed.table[5].PosY, 270.0f);
    EXPECT_NE(scattered.table[5].InitX, -320.0f);
    // Nothing was drawn for the obstacle: the generator is where it started.
    EXPECT_TRUE(fixed.random == RandomGenerator(4));
}

}  // namespace
}  // namespace vandro
