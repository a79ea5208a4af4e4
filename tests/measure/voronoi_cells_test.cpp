// Voronoi cells: a regular grid gives the grid's cells; the cut-off, the walkable area and
// shared spots cut them as they should.
#include "measure/voronoi_cells.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <numbers>

namespace vandro {
namespace {

Polygon Rectangle(double left, double bottom, double right, double top) {
    Polygon r;
    r.outer() = {MetrePoint(left, bottom), MetrePoint(left, top), MetrePoint(right, top),
                 MetrePoint(right, bottom), MetrePoint(left, bottom)};
    return r;
}

// Persons on a grid of `columns` by `rows` places `spacing` apart, the first at (x0, y0).
std::vector<PersonPlace> Grid(int columns, int rows, double spacing, double x0, double y0) {
    std::vector<PersonPlace> places;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            places.push_back({static_cast<std::int64_t>(places.size()), x0 + column * spacing,
                              y0 + row * spacing});
        }
    }
    return places;
}

Box Everywhere() { return Box(MetrePoint(-1e9, -1e9), MetrePoint(1e9, 1e9)); }

TEST(VoronoiCells, OfARegularGridHaveTheGridsCellArea) {
    struct Case {
        double spacing;
        double x0;  // the grid's first place; the walkable area is the grid's own cells
    };
    for (const Case c : {Case{0.5, 0.25}, Case{0.8, -3.7}, Case{1.25, 10.0}}) {
        SCOPED_TRACE(c.spacing);
        const int n = 7;
        const std::vector<PersonPlace> grid = Grid(n, n, c.spacing, c.x0, c.x0);
        const double half = c.spacing / 2;
        const Polygon walkable = Rectangle(c.x0 - half, c.x0 - half, c.x0 + n * c.spacing - half,
                                           c.x0 + n * c.spacing - half);
        const std::vector<VoronoiCell> cells =
            VoronoiCells(grid, walkable, std::nullopt, Everywhere());
        ASSERT_EQ(cells.size(), grid.size());
        for (const VoronoiCell& cell : cells) {
            // Sites on a grid of 2^-27 of the extent: exact to about 1e-7 of a cell.
            EXPECT_NEAR(cell.area, c.spacing * c.spacing, 1e-7 * c.spacing * c.spacing);
            EXPECT_EQ(cell.sharers, 1u);
        }
    }
}

TEST(VoronoiCells, AreCutToTheCircleAndTheWalkableArea) {
    const std::vector<PersonPlace> grid = Grid(5, 5, 1.0, 0.0, 0.0);
    const Polygon walkable = Rectangle(-0.5, -0.5, 4.5, 4.5);
    const double circle = kCircleCorners / 2.0 * std::sin(2 * std::numbers::pi / kCircleCorners);
    // A radius within half the spacing leaves each cell the circle's polygon.
    const std::vector<VoronoiCell> small = VoronoiCells(grid, walkable, 0.3, Everywhere());
    for (const VoronoiCell& cell : small) EXPECT_NEAR(cell.area, circle * 0.09, 1e-12);
    // Persons on the edge of a smaller walkable area keep the part inside it: the corner's
    // cell a quarter, an edge's a half, as the walkable area's edge runs through them.
    const std::vector<VoronoiCell> cut =
        VoronoiCells(grid, Rectangle(0, 0, 4, 4), std::nullopt, Everywhere());
    EXPECT_NEAR(cut[0].area, 0.25, 1e-9);
    EXPECT_NEAR(cut[2].area, 0.5, 1e-9);
    EXPECT_NEAR(cut[12].area, 1.0, 1e-9);
}

TEST(VoronoiCells, SharedSpotsShareAndOthersTakeNoPart) {
    const std::vector<PersonPlace> places = {
        {0, 0.5, 0.5}, {1, 1.5, 0.5}, {2, 1.5, 0.5}, {3, std::nan(""), 0.5}, {4, 40.0, 0.5}};
    const Polygon walkable = Rectangle(0, 0, 2, 1);
    const std::vector<VoronoiCell> cells =
        VoronoiCells(places, walkable, std::nullopt, Everywhere());
    EXPECT_NEAR(cells[0].area, 1.0, 1e-9);
    EXPECT_NEAR(cells[1].area, 1.0, 1e-9);
    EXPECT_EQ(cells[1].sharers, 2u);
    EXPECT_EQ(cells[2].sharers, 2u);
    EXPECT_TRUE(cells[3].shape.empty());  // not finite
    EXPECT_TRUE(cells[4].shape.empty());  // outside the walkable area
    // Cells away from what is of interest are left uncut.
    const std::vector<VoronoiCell> left = VoronoiCells(
        places, walkable, std::nullopt, Box(MetrePoint(0.1, 0.1), MetrePoint(0.2, 0.2)));
    EXPECT_FALSE(left[0].shape.empty());
    EXPECT_TRUE(left[1].shape.empty());
}

}  // namespace
}  // namespace vandro
