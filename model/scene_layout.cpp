/*
 * Checks, edits and reads the lists that make up a scene's layout. Checking runs from
 * LayoutProblem down through one helper for each kind of thing; each helper is handed the place it
 * is looking at as text and returns either the first fault found there or nothing. Editing goes
 * through three templates shared by walls, exits and sources, and leaves the result unchecked, so
 * the functions that read geometry have to cope with outlines that are still too short. Waypoints
 * name exits by number, which ties the two lists together: taking an exit out also rewrites the
 * ways of persons and sources.
 */
#include "model/scene_layout.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "model/plane_geometry.h"
#include "model/scene.h"

namespace vandro {
namespace {

using geometry::Of;
using geometry::Vec;

std::string Element(const std::string& where, std::size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

bool IsFinite(LayoutPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The first point that is not finite, as "points[k]: ...".
std::optional<std::string> NonFinitePoint(const std::vector<LayoutPoint>& points,
                                          const std::string& where) {
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (!IsFinite(points[k])) {
            return Element(where + ".points", k) + ": coordinates must be finite numbers";
        }
    }
    return std::nullopt;
}

// Segment k of a polyline of n points: from point k to point k + 1, the closing one back to 0.
std::optional<std::string> ZeroSegment(const std::vector<LayoutPoint>& points, bool closed,
                                       const std::string& where) {
    // The list must not be empty: with n = 0 an open polyline's n - 1 would wrap to a huge count.
    // Callers test the number of points first.
    const std::size_t n = points.size();
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t k = 0; k < segments; ++k) {
        // The modulo matters only for the closing segment: with 4 points, k = 3 gives next = 0. An
        // open polyline stops at k = 2 and never wraps.
        const std::size_t next = (k + 1) % n;
        if (points[k] == points[next]) {
            // The place names the segment's end point and the text its start, so a closing segment
            // without length is reported at points[0].
            return Element(where + ".points", next) + ": the segment from point " +
                   std::to_string(k) + " has no length";
        }
    }
    return std::nullopt;
}

// An exit's or a polygon source's outline.
std::optional<std::string> PolygonProblem(const std::vector<LayoutPoint>& points,
                                          const std::string& where) {
    if (points.size() < 3) return where + ".points: a polygon needs at least 3 points";
    if (points.size() > kMaxOutlinePoints) {
        return where + ".points: more than " + std::to_string(kMaxOutlinePoints) + " points";
    }
    // Finiteness comes before the comparison of neighbours because NaN is unequal even to itself,
    // so ZeroSegment would let two NaN points through. The crossing test comes last, on an outline
    // already known to be bounded in size and finite.
    if (auto problem = NonFinitePoint(points, where)) return problem;
    if (auto problem = ZeroSegment(points, true, where)) return problem;
    if (geometry::PolygonCrossesItself(points)) return where + ": the polygon crosses itself";
    return std::nullopt;
}

std::optional<std::string> WallProblem(const Wall& wall, const std::string& where) {
    if (wall.points.size() < 2) return where + ".points: a wall needs at least 2 points";
    // Two points closed would give the same piece twice, once there and once back.
    if (wall.closed && wall.points.size() < 3) {
        return where + ".points: a closed wall needs at least 3 points";
    }
    if (auto problem = NonFinitePoint(wall.points, where)) return problem;
    return ZeroSegment(wall.points, wall.closed, where);
}

std::optional<std::string> WaypointsProblem(const SceneLayout& layout,
                                            const std::vector<Waypoint>& stops,
                                            const std::string& where) {
    if (stops.empty()) return where + ": a list of waypoints needs at least one";
    if (stops.size() > kMaxWaypoints) {
        return where + ": more than " + std::to_string(kMaxWaypoints) + " waypoints";
    }
    for (std::size_t k = 0; k < stops.size(); ++k) {
        const Waypoint& stop = stops[k];
        // For a stop that names an exit only the number is checked; its own point is ignored here,
        // as WaypointPlace does not read it while the exit exists.
        if (stop.exit >= 0) {
            if (static_cast<std::size_t>(stop.exit) >= layout.exits.size()) {
                // Numbers run from 0, so with 2 exits a stop may name 0 or 1, and 2 is already
                // refused.
                return Element(where, k) + ": exit " + std::to_string(stop.exit) +
                       " is not among the scene's " + std::to_string(layout.exits.size()) +
                       " exits";
            }
        } else if (stop.exit != -1) {
            // Of the negative numbers only -1 has a meaning, so -2 and below are refused rather
            // than taken as a point.
            return Element(where, k) + ": exit " + std::to_string(stop.exit) +
                   " is not a number of an exit";
        } else if (!IsFinite(stop.point)) {
            return Element(where, k) + ": coordinates must be finite numbers";
        }
    }
    return std::nullopt;
}

// True when some wall segment meets the source's line or outline, or lies inside its polygon.
std::optional<std::size_t> WallThrough(const SceneLayout& layout, const Source& source) {
    // Returns the number of the first such wall. Walls need their own check beforehand, since an
    // open wall without points would wrap n - 1; LayoutProblem therefore goes through the walls
    // before the sources.
    const std::vector<LayoutPoint>& outline = source.points;
    // A line of two points has one edge; going round it as a polygon would test that edge a second
    // time in reverse.
    const std::size_t edges = outline.size() == 2 ? 1 : outline.size();
    std::size_t wallNumber = 0;
    for (const Wall& wall : layout.walls) {
        const std::size_t n = wall.points.size();
        const std::size_t segments = wall.closed ? n : n - 1;
        for (std::size_t k = 0; k < segments; ++k) {
            const Vec a = Of(wall.points[k]);
            const Vec b = Of(wall.points[(k + 1) % n]);
            // Testing the start alone is enough: a segment with only its end inside has to cross
            // the outline, which the edge loop below finds. This test catches the segment that
            // lies wholly inside and touches no edge.
            if (outline.size() >= 3 && geometry::InsidePolygon(a, outline)) return wallNumber;
            for (std::size_t e = 0; e < edges; ++e) {
                if (geometry::SegmentsMeet(a, b, Of(outline[e]),
                                           Of(outline[(e + 1) % outline.size()]))) {
                    return wallNumber;
                }
            }
        }
        ++wallNumber;
    }
    return std::nullopt;
}

std::optional<std::string> SourceProblem(const SceneLayout& layout, const Source& source,
                                         const std::string& where) {
    // Exactly two points make a line. Every other count goes to the polygon check, so a source
    // with no points or one is refused there for having fewer than 3.
    if (source.points.size() == 2) {
        if (auto problem = NonFinitePoint(source.points, where)) return problem;
        if (source.points[0] == source.points[1]) return where + ".points: the line has no length";
    } else if (auto problem = PolygonProblem(source.points, where)) {
        return problem;
    }
    if (const auto wall = WallThrough(layout, source)) {
        return where + ": walls[" + std::to_string(*wall) + "] passes through the source";
    }
    // This asks whether a rate is given, not whether it is non-zero: a rate of 0 passes here and
    // is refused by the range test below.
    if (source.rate && !source.frames.empty()) {
        return where + ": give either a rate or a list of frames, not both";
    }
    if (source.rate) {
        if (!(std::isfinite(*source.rate) && *source.rate > 0.0)) {
            return where + ".rate: expected a finite number above 0 (persons a second)";
        }
    } else if (source.frames.empty()) {
        return where + ": needs a rate or a list of frames";
    }
    for (std::size_t k = 0; k < source.frames.size(); ++k) {
        const std::int64_t frame = source.frames[k];
        if (frame < 0 || frame > kMaxRunFrames) {
            return Element(where + ".frames", k) + ": expected a frame from 0 to " +
                   std::to_string(kMaxRunFrames);
        }
        // Equal neighbours pass: 5, 5, 9 is good, while 5, 9, 7 is refused at frames[2].
        if (k > 0 && frame < source.frames[k - 1]) {
            return Element(where + ".frames", k) + ": the frames must not fall";
        }
    }
    if (source.total && *source.total < 1) return where + ".total: expected at least 1";
    if (source.endFrame && (*source.endFrame < 0 || *source.endFrame > kMaxRunFrames)) {
        return where + ".end_frame: expected a frame from 0 to " + std::to_string(kMaxRunFrames);
    }
    // A source may go without a way, but WaypointsProblem refuses an empty list, hence the guard.
    if (!source.waypoints.empty()) {
        return WaypointsProblem(layout, source.waypoints, where + ".template.waypoints");
    }
    return std::nullopt;
}

// Works for anything with a `points` list. The sums are single precision, so moving by d and then
// by -d need not restore the exact coordinates.
template <class Thing>
bool MoveOutline(std::vector<Thing>& things, std::size_t number, float dx, float dy) {
    if (number >= things.size()) return false;
    for (LayoutPoint& p : things[number].points) {
        p.x += dx;
        p.y += dy;
    }
    return true;
}

template <class Thing>
std::size_t AppendTo(std::vector<Thing>& things, Thing thing) {
    things.push_back(std::move(thing));
    return things.size() - 1;
}

// Erasing shifts every later element down by one, so a number kept elsewhere for a later thing is
// stale afterwards. RemoveExit repairs the numbers held in waypoints.
template <class Thing>
bool RemoveFrom(std::vector<Thing>& things, std::size_t number) {
    if (number >= things.size()) return false;
    things.erase(things.begin() + static_cast<std::ptrdiff_t>(number));
    return true;
}

// After exit `removed` went: stops naming it lead to where its centre was, later ones move up.
void RenumberStops(std::vector<Waypoint>& stops, std::int32_t removed, LayoutPoint centre) {
    // With exit 2 removed, stops naming exits 1, 2 and 4 become exit 1, a plain point and exit 3.
    // A plain point's -1 is below any removed number and stays untouched.
    for (Waypoint& stop : stops) {
        if (stop.exit == removed) {
            stop = Waypoint{centre, -1};
        } else if (stop.exit > removed) {
            --stop.exit;
        }
    }
}

}  // namespace

// The template is compared byte by byte, so 0.0 and -0.0 in one of its float fields count as
// different, whereas the outline's coordinates are compared as numbers and count them as equal.
bool Source::operator==(const Source& other) const {
    return points == other.points && rate == other.rate && frames == other.frames &&
           std::memcmp(&person, &other.person, sizeof person) == 0 &&
           waypoints == other.waypoints && total == other.total && endFrame == other.endFrame;
}

void CollectWallSegments(const SceneLayout& layout, std::vector<WallSegment>& segments) {
    segments.clear();
    for (const Wall& wall : layout.walls) {
        const std::size_t n = wall.points.size();
        // Walls may arrive here unchecked, for instance just begun with a single point. Skipping
        // them also keeps n - 1 from wrapping for an empty one.
        if (n < 2) continue;
        // A closed wall of two points is treated as open and yields one segment, since the closing
        // one would only repeat it backwards. Three points closed yield 3 segments, open 2.
        const std::size_t count = wall.closed && n >= 3 ? n : n - 1;
        for (std::size_t k = 0; k < count; ++k) {
            const LayoutPoint a = wall.points[k];
            const LayoutPoint b = wall.points[(k + 1) % n];
            segments.push_back({a.x, a.y, b.x, b.y});
        }
    }
}

std::vector<WallSegment> WallSegmentsOf(const SceneLayout& layout) {
    std::vector<WallSegment> segments;
    CollectWallSegments(layout, segments);
    return segments;
}

LayoutPoint ExitCentre(const Exit& exit) {
    const std::vector<LayoutPoint>& points = exit.points;
    if (points.empty()) return {};
    const double area = geometry::SignedArea(points);
    double cx = 0.0;
    double cy = 0.0;
    // A zero area would divide by zero below, and one that is not finite gives no usable centre;
    // both fall through to the mean of the points.
    if (area != 0.0 && std::isfinite(area)) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec a = Of(points[i]);
            const Vec b = Of(points[(i + 1) % points.size()]);
            // Each edge adds its end points' sum weighted by their cross product, and the total is
            // divided by six times the area. For the square (0,0), (2,0), (2,2), (0,2) the cross
            // products are 0, 4, 4, 0, so cx = 4 * 4 + 2 * 4 = 24 and 24 / (6 * 4) = 1. The area
            // must carry its sign: the products change sign with the direction of the outline, and
            // the division cancels that. For a bent outline the centre can lie outside the
            // polygon.
            const double cross = geometry::Cross(a, b);
            cx += (a.x + b.x) * cross;
            cy += (a.y + b.y) * cross;
        }
        return {static_cast<float>(cx / (6.0 * area)), static_cast<float>(cy / (6.0 * area))};
    }
    for (const LayoutPoint p : points) {
        cx += p.x;
        cy += p.y;
    }
    const auto n = static_cast<double>(points.size());
    return {static_cast<float>(cx / n), static_cast<float>(cy / n)};
}

LayoutPoint WaypointPlace(const SceneLayout& layout, const Waypoint& stop) {
    // A number beyond the list falls back to the stop's own point instead of reading past the end,
    // so an unchecked layout can be asked too.
    if (stop.exit >= 0 && static_cast<std::size_t>(stop.exit) < layout.exits.size()) {
        return ExitCentre(layout.exits[static_cast<std::size_t>(stop.exit)]);
    }
    return stop.point;
}

std::optional<std::string> LayoutProblem(const SceneLayout& layout, int persons) {
    for (std::size_t k = 0; k < layout.walls.size(); ++k) {
        if (auto problem = WallProblem(layout.walls[k], Element("walls", k))) return problem;
    }
    for (std::size_t k = 0; k < layout.exits.size(); ++k) {
        if (auto problem = PolygonProblem(layout.exits[k].points, Element("exits", k))) {
            return problem;
        }
    }
    for (std::size_t k = 0; k < layout.sources.size(); ++k) {
        if (auto problem = SourceProblem(layout, layout.sources[k], Element("sources", k))) {
            return problem;
        }
    }
    // The map is ordered by person, so the fault reported is that of the lowest index. An entry
    // with an empty list is a fault here, unlike a source's empty way.
    for (const auto& [person, stops] : layout.waypoints) {
        const std::string where =
            Element("persons", static_cast<std::size_t>(person)) + ".waypoints";
        if (person < 0 || person >= persons) {
            return where + ": person " + std::to_string(person) + " is not below the count " +
                   std::to_string(persons);
        }
        if (auto problem = WaypointsProblem(layout, stops, where)) return problem;
    }
    return std::nullopt;
}

std::size_t AddWall(SceneLayout& layout, Wall wall) {
    return AppendTo(layout.walls, std::move(wall));
}

bool ExtendWall(SceneLayout& layout, std::size_t wall, LayoutPoint point) {
    if (wall >= layout.walls.size()) return false;
    // On a closed wall the new point lands between the last and the first, so the closing segment
    // now starts from it.
    layout.walls[wall].points.push_back(point);
    return true;
}

bool MoveWallPoint(SceneLayout& layout, std::size_t wall, std::size_t point, LayoutPoint to) {
    // The wall's number is tested first, because the second test already indexes the list with it.
    if (wall >= layout.walls.size() || point >= layout.walls[wall].points.size()) return false;
    layout.walls[wall].points[point] = to;
    return true;
}

bool MoveWall(SceneLayout& layout, std::size_t wall, float dx, float dy) {
    return MoveOutline(layout.walls, wall, dx, dy);
}

bool RemoveWall(SceneLayout& layout, std::size_t wall) { return RemoveFrom(layout.walls, wall); }

std::size_t AddExit(SceneLayout& layout, Exit exit) {
    return AppendTo(layout.exits, std::move(exit));
}

bool MoveExit(SceneLayout& layout, std::size_t exit, float dx, float dy) {
    return MoveOutline(layout.exits, exit, dx, dy);
}

bool RemoveExit(SceneLayout& layout, std::size_t exit) {
    if (exit >= layout.exits.size()) return false;
    // The centre has to be taken while the exit is still in the list, and the number tested before
    // that, or stops would be renumbered for an exit that never existed.
    const LayoutPoint centre = ExitCentre(layout.exits[exit]);
    const auto removed = static_cast<std::int32_t>(exit);
    for (auto& [person, stops] : layout.waypoints) RenumberStops(stops, removed, centre);
    // The ways in source templates name exits by the same numbers as the persons' ways, so both
    // have to be rewritten.
    for (Source& source : layout.sources) RenumberStops(source.waypoints, removed, centre);
    return RemoveFrom(layout.exits, exit);
}

std::size_t AddSource(SceneLayout& layout, Source source) {
    return AppendTo(layout.sources, std::move(source));
}

bool MoveSource(SceneLayout& layout, std::size_t source, float dx, float dy) {
    return MoveOutline(layout.sources, source, dx, dy);
}

bool RemoveSource(SceneLayout& layout, std::size_t source) {
    return RemoveFrom(layout.sources, source);
}

void SetWaypoints(SceneLayout& layout, std::int32_t person, std::vector<Waypoint> stops) {
    // Erasing rather than storing an empty list keeps the map free of entries that LayoutProblem
    // refuses and that would stop IsEmpty from holding.
    if (stops.empty()) {
        layout.waypoints.erase(person);
    } else {
        layout.waypoints[person] = std::move(stops);
    }
}

const std::vector<Waypoint>& WaypointsOf(const SceneLayout& layout, std::int32_t person) {
    // Static, so that the reference returned for a person without a way stays valid after the
    // call. A reference to a real way lasts only until that person's entry is erased.
    static const std::vector<Waypoint> kNone;
    const auto found = layout.waypoints.find(person);
    return found == layout.waypoints.end() ? kNone : found->second;
}

std::int32_t LastPersonWithWaypoints(const SceneLayout& layout) {
    // The map's keys are sorted, so the last entry has the largest index. The empty test must come
    // first, as an empty map has no element before its end.
    return layout.waypoints.empty() ? -1 : std::prev(layout.waypoints.end())->first;
}

}  // namespace vandro
