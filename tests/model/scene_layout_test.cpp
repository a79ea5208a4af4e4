/*
 * Checks the rules a scene's walls, exits, sources and waypoints must meet, the edits that change
 * them by number, and the plane geometry for polygons and segments. The fault cases start from a
 * sound layout, spoil one thing and compare the start of the returned message, so both the rule
 * and the place it names are fixed. The edit test is one running story on a single layout: each
 * step relies on the numbers and positions left by the steps before it.
 */
#include "model/scene_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/plane_geometry.h"

namespace vandro {
namespace {

// Gives the corners in order round the outline without repeating the first, since a closed wall or
// a polygon joins its last point to its first. Square(200, 200, 50) runs (200, 200), (250, 200),
// (250, 250), (200, 250).
std::vector<LayoutPoint> Square(float x0, float y0, float side) {
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

// Sets a rate because a source with neither a rate nor frames is itself a fault.
Source RateSource(std::vector<LayoutPoint> points) {
    Source source;
    source.points = std::move(points);
    source.rate = 2.0;
    return source;
}

TEST(SceneLayout, AGoodLayoutHasNoProblem) {
    SceneLayout layout;
    layout.walls.push_back({{{-100, 0}, {100, 0}}, false});
    layout.walls.push_back({Square(200, 200, 50), true});
    layout.exits.push_back({Square(-300, -300, 40)});
    layout.sources.push_back(RateSource({{-300, 100}, {-300, 150}}));
    // Person 3 is the highest number allowed under the count of 4 passed below. An exit of -1
    // marks a plain point; otherwise the exit's number counts and the point is left at its
    // default.
    SetWaypoints(layout, 3, {{{10, 10}, -1}, {{}, 0}});
    EXPECT_EQ(LayoutProblem(layout, 4), std::nullopt);
}

TEST(SceneLayout, EachFaultIsNamedWithItsPlace) {
    // Static, so that the lambdas below can use them without a capture.
    static constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    static constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::function<void(SceneLayout&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"a wall of one point", [](SceneLayout& l) { l.walls[0].points.resize(1); },
         "walls[0].points: a wall needs at least 2 points"},
        {"a segment of zero length",
         [](SceneLayout& l) {
             // A segment is reported at its end point: points 1 and 2 coincide, so the message
             // names points[2].
             l.walls[0].points = {{0, 0}, {5, 5}, {5, 5}};
         },
         "walls[0].points[2]: the segment from point 1 has no length"},
        {"a closed wall's closing segment of zero length",
         [](SceneLayout& l) {
             // The closing segment runs from point 3 back to point 0, so here the end point named
             // is points[0].
             l.walls[0] = {{{0, 0}, {5, 0}, {5, 5}, {0, 0}}, true};
         },
         "walls[0].points[0]: the segment from point 3 has no length"},
        {"a NaN coordinate", [](SceneLayout& l) { l.walls[0].points[1].y = nan; },
         "walls[0].points[1]: coordinates must be finite numbers"},
        {"an infinite exit corner", [](SceneLayout& l) { l.exits[0].points[2].x = inf; },
         "exits[0].points[2]: coordinates must be finite numbers"},
        {"an exit of two points", [](SceneLayout& l) { l.exits[0].points.resize(2); },
         "exits[0].points: a polygon needs at least 3 points"},
        {"an exit crossing itself",
         [](SceneLayout& l) {
             // A bow tie: the edges (0, 0)-(10, 10) and (10, 0)-(0, 10) meet at (5, 5).
             l.exits[0].points = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
         },
         "exits[0]: the polygon crosses itself"},
        {"an exit of no area",
         [](SceneLayout& l) {
             // The closing edge from (10, 0) to (0, 0) lies back over the other two, so a flat
             // polygon is reported as crossing itself.
             l.exits[0].points = {{0, 0}, {5, 0}, {10, 0}};
         },
         "exits[0]: the polygon crosses itself"},
        {"a source's line of no length",
         [](SceneLayout& l) {
             l.sources[0].points = {{3, 3}, {3, 3}};
         },
         "sources[0].points: the line has no length"},
        {"a source a wall passes through",
         [](SceneLayout& l) { l.sources[0].points = Square(-10, -10, 20); },
         "sources[0]: walls[0] passes through the source"},
        {"a source holding a whole wall",
         [](SceneLayout& l) {
             // Both ends lie inside the square from -5 to 5, so the wall never meets the outline;
             // a test for crossed edges alone would miss it.
             l.walls[0].points = {{-1, -1}, {1, 1}};
             l.sources[0].points = Square(-5, -5, 10);
         },
         "sources[0]: walls[0] passes through the source"},
        {"a rate of 0", [](SceneLayout& l) { l.sources[0].rate = 0.0; },
         "sources[0].rate: expected a finite number above 0"},
        {"a negative rate", [](SceneLayout& l) { l.sources[0].rate = -1.0; },
         "sources[0].rate: expected a finite number above 0"},
        {"neither rate nor frames", [](SceneLayout& l) { l.sources[0].rate.reset(); },
         "sources[0]: needs a rate or a list of frames"},
        {"both rate and frames", [](SceneLayout& l) { l.sources[0].frames = {3}; },
         "sources[0]: give either a rate or a list of frames, not both"},
        {"falling frames",
         [](SceneLayout& l) {
             // The rate must go first, or the source would also be at fault for having both a rate
             // and frames.
             l.sources[0].rate.reset();
             l.sources[0].frames = {5, 3};
         },
         "sources[0].frames[1]: the frames must not fall"},
        {"a total of 0", [](SceneLayout& l) { l.sources[0].total = 0; },
         "sources[0].total: expected at least 1"},
        {"an empty way", [](SceneLayout& l) { l.waypoints[1] = {}; },
         "persons[1].waypoints: a list of waypoints needs at least one"},
        {"a way through a missing exit",
         [](SceneLayout& l) {
             l.waypoints[1] = {{{}, 4}};
         },
         "persons[1].waypoints[0]: exit 4 is not among the scene's 1 exits"},
        {"a way of a person beyond the count",
         [](SceneLayout& l) {
             l.waypoints[9] = {{{1, 1}, -1}};
         },
         "persons[9].waypoints: person 9 is not below the count 4"},
        {"a source's way through a NaN point",
         [](SceneLayout& l) {
             l.sources[0].waypoints = {Waypoint{{nan, 0}, -1}};
         },
         "sources[0].template.waypoints[0]: coordinates must be finite numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneLayout layout;
        // Built afresh for each case, with the exit and the source well away from the wall, so
        // that the spoiled part is the only fault.
        layout.walls.push_back({{{-100, 0}, {100, 0}}, false});
        layout.exits.push_back({Square(300, 300, 40)});
        layout.sources.push_back(RateSource({{-300, 100}, {-300, 150}}));
        c.spoil(layout);
        const std::optional<std::string> problem = LayoutProblem(layout, 4);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(problem.has_value());
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test and the problem may say more after the expected words.
        EXPECT_EQ(problem->rfind(c.message, 0), 0u) << *problem;
    }
}

TEST(SceneLayout, SegmentsComeWallByWallWithTheClosingOneLast) {
    SceneLayout layout;
    layout.walls.push_back({{{0, 0}, {1, 0}, {1, 1}}, true});
    layout.walls.push_back({{{5, 5}, {6, 5}}, false});
    // Three points of a closed wall give three segments, the last from (1, 1) back to (0, 0); two
    // points of an open wall give one.
    const std::vector<WallSegment> expected = {
        {0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 0}, {5, 5, 6, 5}};
    EXPECT_EQ(WallSegmentsOf(layout), expected);
}

TEST(SceneLayout, EditsAddMoveAndRemoveByNumber) {
    SceneLayout layout;
    EXPECT_EQ(AddWall(layout, {{{0, 0}, {10, 0}}, false}), 0u);
    EXPECT_TRUE(ExtendWall(layout, 0, {10, 10}));
    EXPECT_TRUE(MoveWallPoint(layout, 0, 1, {20, 0}));
    EXPECT_TRUE(MoveWall(layout, 0, 1, 2));
    // Extending gave (0, 0), (10, 0), (10, 10); point 1 then went to (20, 0), and the whole wall
    // shifted by (1, 2).
    EXPECT_EQ(layout.walls[0].points, (std::vector<LayoutPoint>{{1, 2}, {21, 2}, {11, 12}}));
    // Numbers count from 0, so point 3 of three and wall 1 of one are both just past the end and
    // are refused.
    EXPECT_FALSE(MoveWallPoint(layout, 0, 3, {0, 0}));
    EXPECT_FALSE(RemoveWall(layout, 1));
    EXPECT_TRUE(RemoveWall(layout, 0));
    EXPECT_TRUE(layout.walls.empty());

    AddExit(layout, {Square(0, 0, 10)});
    AddExit(layout, {Square(100, 0, 10)});
    EXPECT_TRUE(MoveExit(layout, 1, 0, 10));
    Source source = RateSource({{-50, 0}, {-50, 10}});
    // Persons and sources both refer to exits by number, so removing an exit has to renumber the
    // ways of both.
    source.waypoints = {{{}, 1}};
    AddSource(layout, source);
    SetWaypoints(layout, 2, {{{}, 0}, {{}, 1}});
    // Removing exit 0: the way that led there now leads to the point where its centre was,
    // and exit 1 becomes exit 0.
    EXPECT_TRUE(RemoveExit(layout, 0));
    EXPECT_EQ(WaypointsOf(layout, 2), (std::vector<Waypoint>{{{5, 5}, -1}, {{}, 0}}));
    EXPECT_EQ(layout.sources[0].waypoints, (std::vector<Waypoint>{{{}, 0}}));
    // A waypoint through an exit resolves to the exit's centre: the square of side 10 was moved
    // from (100, 0) to (100, 10).
    EXPECT_EQ(WaypointPlace(layout, layout.sources[0].waypoints[0]), (LayoutPoint{105, 15}));
    // Setting an empty list takes the person's way out, which is why no last person is found
    // afterwards.
    SetWaypoints(layout, 2, {});
    EXPECT_TRUE(WaypointsOf(layout, 2).empty());
    EXPECT_EQ(LastPersonWithWaypoints(layout), -1);
    EXPECT_TRUE(RemoveSource(layout, 0));
    EXPECT_TRUE(RemoveExit(layout, 0));
    EXPECT_TRUE(IsEmpty(layout));
}

TEST(PlaneGeometry, InsideCountsEachPointOfASharedEdgeOnce) {
    const std::vector<LayoutPoint> left = Square(0, 0, 10);
    const std::vector<LayoutPoint> right = Square(10, 0, 10);
    // The values start at the shared lower corner and stop short of the upper one at y = 10.
    // Exactly one square must claim each point, neither both nor none.
    for (const double y : {0.0, 2.5, 5.0, 9.99}) {
        const geometry::Vec onEdge{10.0, y};
        EXPECT_NE(geometry::InsidePolygon(onEdge, left), geometry::InsidePolygon(onEdge, right))
            << y;
    }
    EXPECT_TRUE(geometry::InsidePolygon({5, 5}, left));
    EXPECT_FALSE(geometry::InsidePolygon({-1, 5}, left));
    // A NaN coordinate counts as outside.
    EXPECT_FALSE(geometry::InsidePolygon({5, std::nan("")}, left));
}

TEST(PlaneGeometry, NearestPointOfASegment) {
    using geometry::Vec;
    const Vec a{0, 0}, b{10, 0};
    struct Case {
        Vec p;
        Vec nearest;
        double t;
    };
    // t is the fraction of the way from a to b, held to 0..1: x = 5 gives 0.5, while x = -4 and x
    // = 14 would give -0.4 and 1.4 and stop at the ends.
    const Case cases[] = {{{5, 3}, {5, 0}, 0.5}, {{-4, 3}, {0, 0}, 0.0}, {{14, -3}, {10, 0}, 1.0}};
    for (const Case& c : cases) {
        const geometry::NearestPoint n = geometry::NearestOnSegment(c.p, a, b);
        EXPECT_EQ(n.point.x, c.nearest.x);
        EXPECT_EQ(n.point.y, c.nearest.y);
        EXPECT_EQ(n.t, c.t);
    }
    // With both ends at one place the squared length is 0, so t must come out as 0 and not as the
    // NaN of 0 / 0.
    EXPECT_EQ(geometry::NearestOnSegment({3, 4}, a, a).t, 0.0);
}

}  // namespace
}  // namespace vandro
