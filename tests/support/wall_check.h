#pragma once
// Checks a run against its walls: whether an Active person's circle overlaps a wall segment, or
// whether a person's centre went through one from one frame to the next. For tests that run
// scenes with walls and check them after every step.

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "model/person_table.h"
#include "model/plane_geometry.h"
#include "model/scene.h"
#include "model/scene_flow.h"
#include "model/scene_layout.h"
#include "model/scene_options.h"

namespace vandro::testing {

/// A person found too near a wall, or across one.
struct WallBreach {
    int person = 0;
    std::size_t segment = 0;  ///< its number in the order of WallSegmentsOf
    double distance = 0.0;    ///< from the centre to the segment (0 for a crossing)
};

/// The shifts that take a point to its images over the spans that wrap: none, and one span
/// either way along each.
inline std::vector<geometry::Vec> ImageShifts(const SceneOptions& options) {
    const auto along = [](const std::optional<WrapSpan>& span) {
        if (!span) return std::vector<double>{0.0};
        const double s = static_cast<double>(span->high) - span->low;
        return std::vector<double>{0.0, -s, s};
    };
    std::vector<geometry::Vec> shifts;
    for (const double sx : along(options.wrapX)) {
        for (const double sy : along(options.wrapY)) shifts.push_back({sx, sy});
    }
    return shifts;
}

/// The distance from (x, y) to the segment, at the point's image nearest to it.
inline double DistanceToWall(double x, double y, const WallSegment& w,
                             const SceneOptions& options = {}) {
    double best = INFINITY;
    for (const geometry::Vec shift : ImageShifts(options)) {
        const geometry::Vec p{x + shift.x, y + shift.y};
        const auto nearest = geometry::NearestOnSegment(p, {w.ax, w.ay}, {w.bx, w.by});
        best = std::min(best, std::hypot(p.x - nearest.point.x, p.y - nearest.point.y));
    }
    return best;
}

/// The first Active person (in index order, then segment order) whose centre lies nearer than
/// `PersonRadius` less `slack` to a segment; none when every circle is clear of the walls.
inline std::optional<WallBreach> FindWallOverlap(const PersonTable& table,
                                                 std::span<const WallSegment> walls,
                                                 const SceneOptions& options = {},
                                                 double slack = 1e-3) {
    for (int i = 0; i < table.Count(); ++i) {
        const PersonRecord& p = table[i];
        if (p.Activity != Activity::Active) continue;
        for (std::size_t k = 0; k < walls.size(); ++k) {
            const double d = DistanceToWall(p.PosX, p.PosY, walls[k], options);
            if (d < kPersonRadius - slack) return WallBreach{i, k, d};
        }
    }
    return std::nullopt;
}

/// The first person Active in both tables whose move from `before` to `after` (taken at its
/// shortest over the spans that wrap, at every image) meets a segment: a centre that went
/// through a wall, even one that ended clear of it. With `flow`, a record born in its last frame
/// (perhaps over one that left through an exit in it) made no move and is passed over.
inline std::optional<WallBreach> FindWallCrossing(const PersonTable& before,
                                                  const PersonTable& after,
                                                  std::span<const WallSegment> walls,
                                                  const SceneOptions& options = {},
                                                  const SceneFlow* flow = nullptr) {
    const auto shortest = [](double d, const std::optional<WrapSpan>& span) {
        if (!span) return d;
        const double s = static_cast<double>(span->high) - span->low;
        return d - s * std::round(d / s);
    };
    const std::vector<geometry::Vec> shifts = ImageShifts(options);
    const int count = std::min(before.Count(), after.Count());
    for (int i = 0; i < count; ++i) {
        const PersonRecord &from = before[i], &to = after[i];
        if (from.Activity != Activity::Active || to.Activity != Activity::Active) continue;
        const auto born = static_cast<std::size_t>(i);
        if (flow && born < flow->bornAt.size() && flow->bornAt[born] == flow->frame) continue;
        const geometry::Vec move{shortest(to.PosX - from.PosX, options.wrapX),
                                 shortest(to.PosY - from.PosY, options.wrapY)};
        for (const geometry::Vec shift : shifts) {
            const geometry::Vec a{from.PosX + shift.x, from.PosY + shift.y};
            for (std::size_t k = 0; k < walls.size(); ++k) {
                const WallSegment& w = walls[k];
                if (geometry::SegmentsMeet(a, a + move, {w.ax, w.ay}, {w.bx, w.by})) {
                    return WallBreach{i, k, 0.0};
                }
            }
        }
    }
    return std::nullopt;
}

/// Either breach of a scene against its own layout's walls, since the table `before`: the
/// check to make after every step.
inline std::optional<WallBreach> FindWallBreach(const PersonTable& before, const Scene& scene,
                                                double slack = 1e-3) {
    const std::vector<WallSegment> walls = WallSegmentsOf(scene.layout);
    if (auto overlap = FindWallOverlap(scene.table, walls, scene.options, slack)) return overlap;
    return FindWallCrossing(before, scene.table, walls, scene.options, &scene.flow);
}

}  // namespace vandro::testing
