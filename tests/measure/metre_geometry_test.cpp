// Measurement geometry: what is refused, the walkable area and WKT.
#include "measure/metre_geometry.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <limits>

namespace vandro {
namespace {

// Checks how drawn areas, lines and walls in scene units become polygons and segments in metres. A
// table of bad geometries goes through the conversion, each expected to throw with its list and
// index named, while malformed text gives an empty result instead. The walkable area is then built
// from the arena, the persons' places in metres and the walls, and judged mostly by its size and
// number of holes, since these do not depend on where a ring starts.
MeasurementGeometry WithArea(std::vector<WorldPoint> corners) {
    return {{MeasurementArea{std::move(corners)}}, {}};
}

TEST(MeasurementGeometry, RefusesWhatCannotBeMeasuredByItsPlace) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        MeasurementGeometry geometry;
        const char* problem;
    };
    // The fourth area's first and third edges, y = x/2 and y = 1 - x/4, meet at x = 4/3. The last
    // case puts a good line first, so the index must be that of the bad one.
    const Case cases[] = {
        {WithArea({{0, 0}, {1, 0}}), "measurement_areas[0]: fewer than three corners (2)"},
        {WithArea({{0, 0}, {1, 0}, {2, 0}}), "measurement_areas[0]: encloses no area"},
        {WithArea({{0, 0}, {nan, 0}, {2, 1}}), "measurement_areas[0]: a corner is not a finite"},
        {WithArea({{0, 0}, {4, 2}, {4, 0}, {0, 1}}), "measurement_areas[0]: crosses itself"},
        {{{}, {MeasurementLine{{0, 0}, {1, 1}}, MeasurementLine{{3, 4}, {3, 4}}}},
         "measurement_lines[1]: has zero length"},
    };
    for (const Case& c : cases) {
        try {
            GeometryInMetres(c.geometry, SceneUnits{});
            ADD_FAILURE() << "not refused: " << c.problem;
        } catch (const GeometryError& e) {
            // rfind from position 0 can match only at the start, so the message may go on after
            // the expected text.
            EXPECT_EQ(std::string(e.what()).rfind(c.problem, 0), 0u) << e.what();
        }
    }
}

TEST(MeasurementGeometry, AreasComeInMetresEitherWayRound) {
    const SceneUnits units{0.5, 0.1};
    // The same rectangle counter-clockwise, then clockwise. Boost's area is signed by ring
    // direction, so a ring left the wrong way round would give -2.
    for (const auto& corners : {std::vector<WorldPoint>{{0, 0}, {4, 0}, {4, 2}, {0, 2}},
                                std::vector<WorldPoint>{{0, 2}, {4, 2}, {4, 0}, {0, 0}}}) {
        const Polygon area = AreaInMetres(MeasurementArea{corners}, units);
        EXPECT_DOUBLE_EQ(boost::geometry::area(area), 2.0);  // 2 m by 1 m
    }
    const Segment line = LineInMetres({{2, 4}, {6, 4}}, units);
    EXPECT_DOUBLE_EQ(line.from.x(), 1.0);
    EXPECT_DOUBLE_EQ(line.to.y(), 2.0);
}

TEST(MeasurementGeometry, ParsesTheCommandLinesLists) {
    const auto area = ParseAreaText("-100,-50 100,-50  100,50 -100,50");
    ASSERT_TRUE(area);
    EXPECT_EQ(area->corners.size(), 4u);
    EXPECT_EQ(area->corners[0], (WorldPoint{-100, -50}));
    const auto line = ParseLineText("0,-40 0,40");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->to, (WorldPoint{0, 40}));
    for (const char* bad : {"0,0 1", "0;0 1,1 2,2", "a,b c,d e,f", "0,0 1,1,1 2,2"}) {
        EXPECT_FALSE(ParseAreaText(bad)) << bad;
    }
    EXPECT_FALSE(ParseLineText("0,0 1,1 2,2"));
}

TEST(WalkableArea, IsTheArenaGrownToHoldTheFirstFrame) {
    const SceneUnits units{};
    const Polygon arena = WalkableArea({}, units);
    EXPECT_DOUBLE_EQ(boost::geometry::area(arena), 40.0 * 32.0);  // 1000 by 800 units of 4 cm
    // The first person stands 5 m beyond the arena's right edge at 20 m, which moves to 25.2 m.
    // The second has a NaN x and must be passed over whole, or its y of 1e9 would stretch the
    // height.
    const PersonPlace beyond[] = {{0, 25.0, 0.0}, {1, std::nan(""), 1e9}};
    const Polygon grown = WalkableArea(beyond, units);
    EXPECT_NEAR(boost::geometry::area(grown), (25.2 + 20.0) * 32.0, 1e-9);
}

TEST(WalkableArea, WallsAreCutOutAndThePiecePersonsStandInIsKept) {
    // At 4 cm a unit the arena is 40 by 32 m, and a wall's strip is 2 cm across and 1 cm
    // longer at each end.
    const Wall box{{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}, true};  // 4 by 4 m
    const Wall open{{{-100, 0}, {100, 0}}, false};                       // 8 m
    // With `upper`, this leaves 3.2 m less two half strips, 3.18 m. The strips overrun the span's
    // ends at 16 m, so they part the corridor from the rest.
    const Wall lower{{{-400, -40}, {400, -40}}, false};
    const Wall upper{{{-400, 40}, {400, 40}}, false};
    const WrapSpan span{-400, 400};
    struct Case {
        const char* what;
        WalkableLimits limits;
        PersonPlace person;
        double area;
        std::size_t holes;
    };
    const Case cases[] = {
        {"a room, from outside", {{{box}}, {}, {}}, {0, 12.0, 0.0}, 1280.0 - 4.02 * 4.02, 1},
        {"a room, from inside", {{{box}}, {}, {}}, {0, 0.0, 0.0}, 3.98 * 3.98, 0},
        {"an open wall", {{{open}}, {}, {}}, {0, 0.0, 4.0}, 1280.0 - 8.02 * 0.02, 1},
        {"a periodic corridor", {{{lower, upper}}, span, {}}, {0, 0.0, 0.0}, 32.0 * 3.18, 0},
        {"a span alone", {{}, span, {}}, {0, 0.0, 0.0}, 32.0 * 32.0, 0},
    };
    for (const Case& c : cases) {
        const PersonPlace persons[] = {c.person};
        const Polygon area = WalkableArea(persons, SceneUnits{}, c.limits);
        EXPECT_NEAR(boost::geometry::area(area), c.area, 1e-6) << c.what;
        EXPECT_EQ(area.inners().size(), c.holes) << c.what;
        EXPECT_NEAR(boost::geometry::area(PolygonFromWkt(WktOf(area))), c.area, 1e-6) << c.what;
    }
}

TEST(WalkableArea, ReadsBackFromItsWkt) {
    const Polygon area = WalkableArea({}, SceneUnits{0.1, 1.0});
    const std::string wkt = WktOf(area);
    // 1000 by 800 units of 0.1 m, centred on the origin; the ring runs clockwise and repeats its
    // first corner.
    EXPECT_EQ(wkt, "POLYGON ((-50 -40, -50 40, 50 40, 50 -40, -50 -40))");
    EXPECT_DOUBLE_EQ(boost::geometry::area(PolygonFromWkt(wkt)), 100.0 * 80.0);
    // Text cut short and well-formed WKT of another type must both end in GeometryError.
    EXPECT_THROW(PolygonFromWkt("POLYGON ((0 0, 1 1"), GeometryError);
    EXPECT_THROW(PolygonFromWkt("POINT (1 2)"), GeometryError);
}

}  // namespace
}  // namespace vandro
