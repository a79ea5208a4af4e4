// The measures frame by frame: densities against hand counts and the grid, speeds, the flow of
// crossings at a known rate, the time gaps and the passages through an area.
#include "measure/frame_measures.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <map>
#include <vector>

namespace vandro {
namespace {

class RowCollector : public TableSink {
  public:
    void Row(std::span<const TableValue> values) override {
        rows.emplace_back(values.begin(), values.end());
    }
    std::vector<std::vector<TableValue>> rows;
};

struct Collected {
    std::array<RowCollector, kMeasureTableCount> tables;
    MeasureSinks Sinks() {
        MeasureSinks sinks{};
        for (std::size_t k = 0; k < kMeasureTableCount; ++k) sinks[k] = &tables[k];
        return sinks;
    }
    const std::vector<std::vector<TableValue>>& Rows(MeasureTable table) const {
        return tables[static_cast<std::size_t>(table)].rows;
    }
    // The values of one column of a table, every row.
    std::vector<TableValue> Column(MeasureTable table, std::string_view column) const {
        std::vector<TableValue> values;
        for (const auto& row : Rows(table)) values.push_back(row[ColumnIndex(table, column)]);
        return values;
    }
};

Polygon Outline(std::vector<MetrePoint> corners) {
    Polygon p;
    p.outer().assign(corners.begin(), corners.end());
    boost::geometry::correct(p);
    return p;
}

Polygon Rectangle(double left, double bottom, double right, double top) {
    return Outline({{left, bottom}, {left, top}, {right, top}, {right, bottom}});
}

MeasureSettings Settings(std::vector<Polygon> areas, std::vector<Segment> lines = {},
                         double secondsPerFrame = 0.1) {
    MeasureSettings settings;
    settings.geometry = {std::move(areas), std::move(lines)};
    settings.walkable = Rectangle(-50, -50, 50, 50);
    settings.secondsPerFrame = secondsPerFrame;
    return settings;
}

TEST(FrameMeasures, ClassicDensityIsAHandCount) {
    // Inside, on the edge (counts), on a corner (counts), outside.
    const std::vector<PersonPlace> persons = {{0, 0.5, 0.5}, {1, 1.5, 1.5}, {2, 2.0, 1.0},
                                              {3, 0.0, 0.0}, {4, 3.0, 3.0}, {5, 1.5, 0.5}};
    struct Case {
        Polygon area;
        std::int64_t inside;
        double squareMetres;
    };
    const Case cases[] = {
        {Rectangle(0, 0, 2, 2), 5, 4.0},
        {Rectangle(1, 0, 4, 4), 4, 12.0},  // from x = 1: persons 1, 2, 4, 5
        // An L: the square of side 2 without its upper right quarter.
        {Outline({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}), 4, 3.0},
        {Outline({{0, 0}, {3, 0}, {0, 3}}), 5, 4.5},  // up to x + y = 3: 2 is on the edge
    };
    for (const Case& c : cases) {
        Collected out;
        FrameMeasures measures(Settings({c.area}), out.Sinks());
        measures.Frame(0, persons);
        ASSERT_EQ(out.Rows(MeasureTable::AreaFrames).size(), 1u);
        EXPECT_EQ(out.Column(MeasureTable::AreaFrames, "persons")[0], c.inside);
        EXPECT_DOUBLE_EQ(*out.Column(MeasureTable::AreaFrames, "density_per_m2")[0],
                         static_cast<double>(c.inside) / c.squareMetres);
        // No speed at the first frame a person is seen.
        EXPECT_FALSE(out.Column(MeasureTable::AreaFrames, "speed_m_per_s")[0]);
    }
}

TEST(FrameMeasures, SpeedsAreTheStepsOverTheirTime) {
    Collected out;
    FrameMeasures measures(Settings({Rectangle(0, 0, 10, 10)}, {}, 0.5), out.Sinks());
    measures.Frame(4, std::vector<PersonPlace>{{0, 1, 1}, {1, 5, 5}});
    // Person 0 moves 0.3 then 0.4 m (frames 5 and 7 follow each other here); person 1 is gone
    // for a frame and comes back 1.5 m on: a record that may be someone else by then, with no
    // speed.
    measures.Frame(5, std::vector<PersonPlace>{{0, 1.3, 1}});
    measures.Frame(7, std::vector<PersonPlace>{{0, 1.3, 1.4}, {1, 5, 6.5}});
    const auto speeds = out.Column(MeasureTable::AreaFrames, "speed_m_per_s");
    ASSERT_EQ(speeds.size(), 3u);
    EXPECT_FALSE(speeds[0]);
    EXPECT_DOUBLE_EQ(*speeds[1], 0.6);
    EXPECT_DOUBLE_EQ(*speeds[2], 0.4 / 1.0);  // over 2 frames of 0.5 s
    EXPECT_DOUBLE_EQ(*out.Column(MeasureTable::AreaFrames, "time_s")[2], 3.5);
}

TEST(FrameMeasures, VoronoiDensityAndSpeedOfAMovingGrid) {
    // A 10 by 10 grid 0.5 m apart, the walkable area its own cells; the area holds the middle
    // 4 by 4 cells exactly, so the Voronoi density is one person a cell of 0.25 m2.
    std::vector<PersonPlace> grid;
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column) {
            grid.push_back({row * 10 + column, 0.25 + 0.5 * column, 0.25 + 0.5 * row});
        }
    }
    MeasureSettings settings = Settings({Rectangle(1.5, 1.5, 3.5, 3.5)}, {}, 0.1);
    settings.walkable = Rectangle(0, 0, 5, 5);
    Collected out;
    FrameMeasures measures(settings, out.Sinks());
    measures.Frame(0, grid);
    for (PersonPlace& p : grid) p.y += 0.08;  // all walk 0.8 m/s; the walkable area stays
    settings.walkable = Rectangle(0, 0.08, 5, 5.08);
    FrameMeasures moved(settings, out.Sinks());
    moved.Frame(0, grid);
    const auto density = out.Column(MeasureTable::AreaFrames, "voronoi_density_per_m2");
    EXPECT_NEAR(*density[0], 4.0, 1e-9);
    EXPECT_NEAR(*density[1], 4.0, 1e-9);
    // Speed: the same grid seen moving, in one session.
    Collected walking;
    settings.walkable = Rectangle(0, 0, 5, 6);
    FrameMeasures both(settings, walking.Sinks());
    for (PersonPlace& p : grid) p.y -= 0.08;
    both.Frame(0, grid);
    for (PersonPlace& p : grid) p.y += 0.08;
    both.Frame(1, grid);
    const auto speed = walking.Column(MeasureTable::AreaFrames, "voronoi_speed_m_per_s");
    EXPECT_FALSE(speed[0]);
    EXPECT_NEAR(*speed[1], 0.8, 1e-9);
    EXPECT_NEAR(*walking.Column(MeasureTable::AreaFrames, "speed_m_per_s")[1], 0.8, 1e-9);
}

TEST(FrameMeasures, FlowOfCrossingsAtAKnownRate) {
    // Walkers 0 to 9 cross the line x = 0 (from (0, -1) to (0, 1): its left is -x) going +x,
    // one every 10 frames of 1/30 s: 3 a second. Walker 20 crosses back, walker 21 passes
    // beyond the line's end.
    const double second = 1.0 / 30.0;
    Collected out;
    FrameMeasures measures(Settings({}, {Segment{MetrePoint(0, -1), MetrePoint(0, 1)}}, second),
                           out.Sinks());
    for (std::int64_t frame = 0; frame <= 120; ++frame) {
        std::vector<PersonPlace> persons;
        for (int k = 0; k < 10; ++k) {
            // Walker k is on the line's right from frame 10 k + 5 on.
            persons.push_back({k, 0.01 * static_cast<double>(frame - (10 * k + 5)) + 0.005, 0.0});
        }
        persons.push_back({20, frame < 50 ? 0.2 : -0.2, 0.5});
        persons.push_back({21, frame < 50 ? -0.2 : 0.2, 1.5});
        measures.Frame(frame, persons);
    }
    const auto& crossings = out.Rows(MeasureTable::Crossings);
    ASSERT_EQ(crossings.size(), 11u);
    std::map<double, double> directionOf;
    for (const auto& row : crossings) directionOf[*row[1]] = *row[4];
    EXPECT_EQ(directionOf[20], -1.0);
    EXPECT_EQ(directionOf[3], 1.0);
    EXPECT_EQ(directionOf.count(21), 0u);
    EXPECT_EQ(out.Column(MeasureTable::Crossings, "frame")[3], 35.0);

    // The window of 30 frames holds 3 crossings wherever it lies among them.
    const auto flows = out.Column(MeasureTable::LineFrames, "flow_per_s");
    const auto frames = out.Column(MeasureTable::LineFrames, "frame");
    ASSERT_EQ(frames.front(), 30.0);  // the first window wholly within the run
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (*frames[k] >= 35 && *frames[k] <= 95) {
            EXPECT_NEAR(*flows[k], 3.0, 1e-12) << *frames[k];
        }
    }
    const auto gaps = out.Column(MeasureTable::TimeGaps, "gap_s");
    ASSERT_EQ(gaps.size(), 9u);
    for (const TableValue& gap : gaps) EXPECT_NEAR(*gap, 10 * second, 1e-12);
}

TEST(FrameMeasures, PassagesThroughAnArea) {
    Collected out;
    FrameMeasures measures(Settings({Rectangle(0, 0, 1, 1)}, {}, 0.25), out.Sinks());
    // Person 0 is inside from frame 3 to frame 7 and out at 8; person 1 starts inside and
    // leaves (no entry seen); person 2 enters and stays.
    for (std::int64_t frame = 0; frame <= 10; ++frame) {
        const double x0 = frame >= 3 && frame <= 7 ? 0.5 : 2.0;
        const double x1 = frame <= 4 ? 0.5 : 2.0;
        const double x2 = frame >= 6 ? 0.5 : -1.0;
        measures.Frame(frame, std::vector<PersonPlace>{{0, x0, 0.5}, {1, x1, 0.5}, {2, x2, 0.5}});
    }
    const auto& passages = out.Rows(MeasureTable::Passages);
    ASSERT_EQ(passages.size(), 1u);
    EXPECT_EQ(passages[0][ColumnIndex(MeasureTable::Passages, "person")], 0.0);
    EXPECT_EQ(passages[0][ColumnIndex(MeasureTable::Passages, "entry_frame")], 3.0);
    EXPECT_EQ(passages[0][ColumnIndex(MeasureTable::Passages, "exit_frame")], 8.0);
    EXPECT_DOUBLE_EQ(*passages[0][ColumnIndex(MeasureTable::Passages, "travel_time_s")], 1.25);
}

TEST(FrameMeasures, AWalkerAcrossAPeriodicSeamHasWalkedItsStep) {
    // x wraps over 200 units of 4 cm, 8 m: from 3.9 m the walker comes back at -3.9 m.
    MeasureSettings settings =
        Settings({Rectangle(-4, -1, 4, 1)}, {Segment{MetrePoint(0, -1), MetrePoint(0, 1)}}, 0.1);
    settings.metresPerUnit = 0.04;
    settings.limits.wrapX = WrapSpan{-100, 100};
    Collected out;
    FrameMeasures measures(settings, out.Sinks());
    measures.Frame(0, std::vector<PersonPlace>{{0, 3.9, 0.0}});
    measures.Frame(1, std::vector<PersonPlace>{{0, -3.9, 0.0}});
    EXPECT_NEAR(*out.Column(MeasureTable::AreaFrames, "speed_m_per_s")[1], 2.0, 1e-9);
    EXPECT_TRUE(out.Rows(MeasureTable::Crossings).empty());  // it never went through x = 0
}

TEST(FrameMeasures, EachExitRecordIsARowOnce) {
    Collected out;
    FrameMeasures measures(Settings({}, {}, 0.5), out.Sinks());
    std::vector<ExitRecord> exited = {{3, 0, 40, 0, -1}, {7, 1, 90, 30, 2}};
    measures.Exited(exited);
    exited.push_back({1, 0, 100, 0, -1});
    measures.Exited(exited);
    const auto& rows = out.Rows(MeasureTable::Exits);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(out.Column(MeasureTable::Exits, "person"), (std::vector<TableValue>{3, 7, 1}));
    EXPECT_EQ(out.Column(MeasureTable::Exits, "source"), (std::vector<TableValue>{-1, 2, -1}));
    EXPECT_EQ(out.Column(MeasureTable::Exits, "entry_s"), (std::vector<TableValue>{0, 15, 0}));
    EXPECT_EQ(out.Column(MeasureTable::Exits, "travel_time_s"),
              (std::vector<TableValue>{20, 30, 50}));
}

TEST(FrameMeasures, ARecordFilledAgainInTheFrameItsPersonLeftIsSomeoneNew) {
    Collected out;
    FrameMeasures measures(Settings({Rectangle(-10, -10, 10, 10)}, {}, 0.5), out.Sinks());
    measures.Frame(0, std::vector<PersonPlace>{{0, 0.0, 0.0}, {1, 1.0, 0.0}});
    // Person 0 leaves in frame 1 and a source fills its record at once, 5 m away.
    const ExitRecord left[] = {{0, 0, 1, 0, -1}};
    measures.Exited(left);
    measures.Frame(1, std::vector<PersonPlace>{{0, 5.0, 0.0}, {1, 1.5, 0.0}});
    EXPECT_DOUBLE_EQ(*out.Column(MeasureTable::AreaFrames, "speed_m_per_s")[1], 1.0);  // 1's
}

}  // namespace
}  // namespace vandro
