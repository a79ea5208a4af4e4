/*
 * Turns the scene's areas, lines and walls from world units into metres and works out the polygon
 * in which persons can walk. Measurement shapes are checked first, then converted, and a failure
 * leaves as a GeometryError. The walkable area starts as a rectangle, has the merged strips of the
 * walls cut out, and ends as one piece chosen by a score. Person places come in already in metres,
 * while layout points and periodic spans are converted here, so the two must not be mixed.
 */
#include "measure/metre_geometry.h"

#include <algorithm>
#include <boost/geometry.hpp>
#include <cmath>
#include <exception>
#include <tuple>

#include "base/number_text.h"
#include "model/steer_step.h"
#include "model/world_extent.h"

namespace bg = boost::geometry;

namespace vandro {

Polygon AreaInMetres(const MeasurementArea& area, const SceneUnits& units) {
    if (const auto problem = AreaProblem(area)) throw GeometryError(*problem);
    Polygon polygon;
    for (const WorldPoint& corner : area.corners) {
        polygon.outer().emplace_back(units.Metres(corner.x), units.Metres(corner.y));
    }
    bg::correct(polygon);  // either way round, closed
    std::string reason;
    // is_valid also refuses rings that are open or run the wrong way, so it has to come after the
    // correction.
    if (!bg::is_valid(polygon, reason)) throw GeometryError("crosses itself");
    return polygon;
}

// The ends keep their order, since the order gives the line its crossing direction.
Segment LineInMetres(const MeasurementLine& line, const SceneUnits& units) {
    if (const auto problem = LineProblem(line)) throw GeometryError(*problem);
    return {MetrePoint(units.Metres(line.from.x), units.Metres(line.from.y)),
            MetrePoint(units.Metres(line.to.x), units.Metres(line.to.y))};
}

// Stops at the first shape that fails, areas before lines. The index put before the text counts
// from 0, so the third area gives "measurement_areas[2]: crosses itself".
MetreGeometry GeometryInMetres(const MeasurementGeometry& geometry, const SceneUnits& units) {
    MetreGeometry metres;
    for (std::size_t k = 0; k < geometry.areas.size(); ++k) {
        try {
            metres.areas.push_back(AreaInMetres(geometry.areas[k], units));
        } catch (const GeometryError& e) {
            throw GeometryError("measurement_areas[" + std::to_string(k) + "]: " + e.what());
        }
    }
    for (std::size_t k = 0; k < geometry.lines.size(); ++k) {
        try {
            metres.lines.push_back(LineInMetres(geometry.lines[k], units));
        } catch (const GeometryError& e) {
            throw GeometryError("measurement_lines[" + std::to_string(k) + "]: " + e.what());
        }
    }
    return metres;
}

WalkableLimits WalkableLimitsOf(const SceneLayout& layout, const SceneOptions& options) {
    return {layout, options.wrapX, options.wrapY};
}

namespace {

// The strip a wall segment cuts out: the segment widened by `halfWidth` each side and made
// longer by as much at each end, so that the strips of a wall's corners close.
Polygon StripOf(const MetrePoint& a, const MetrePoint& b, double halfWidth) {
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    // Divides by the length, so the two ends must differ; WallStrips skips segments where they do
    // not.
    const double ux = (b.x() - a.x()) / length * halfWidth;  // along, halfWidth long
    const double uy = (b.y() - a.y()) / length * halfWidth;
    const MetrePoint from(a.x() - ux, a.y() - uy);
    const MetrePoint to(b.x() + ux, b.y() + uy);
    Polygon strip;
    // (-uy, ux) is the sideways step. From (0, 0) to (4, 0) with half width 1, the ends move to
    // (-1, 0) and (5, 0), and the corners are (-1, 1), (5, 1), (5, -1) and (-1, -1).
    strip.outer() = {MetrePoint(from.x() - uy, from.y() + ux), MetrePoint(to.x() - uy, to.y() + ux),
                     MetrePoint(to.x() + uy, to.y() - ux),
                     MetrePoint(from.x() + uy, from.y() - ux)};
    // Only four corners were given; this repeats the first to close the ring.
    bg::correct(strip);
    return strip;
}

// Every wall's strips, merged.
MultiPolygon WallStrips(const SceneLayout& layout, const SceneUnits& units) {
    MultiPolygon strips;
    const double halfWidth = units.Metres(kWallStripHalfWidth);
    for (const WallSegment& s : WallSegmentsOf(layout)) {
        const MetrePoint a(units.Metres(s.ax), units.Metres(s.ay));
        const MetrePoint b(units.Metres(s.bx), units.Metres(s.by));
        // Written as a negation so that a NaN distance is skipped too.
        if (!(bg::distance(a, b) > 0.0)) continue;  // the scene's checks refuse these
        MultiPolygon merged;
        // Strips overlap at shared corners, and a multi-polygon with overlapping parts is not
        // valid input for the later difference. Each union goes into a fresh result, because its
        // inputs must not change while it runs.
        bg::union_(strips, StripOf(a, b, halfWidth), merged);
        strips = std::move(merged);
    }
    return strips;
}

// The piece of `pieces` with the most persons of `firstFrame`, then the most sources' centres,
// then the largest area.
const Polygon& MostHeldPiece(const MultiPolygon& pieces, std::span<const PersonPlace> firstFrame,
                             const SceneLayout& layout, const SceneUnits& units) {
    // Tuples compare from the left, so (3, 0, 10.0) beats (2, 5, 100.0): area matters only when
    // both counts are equal.
    const auto score = [&](const Polygon& piece) {
        std::int64_t persons = 0;
        for (const PersonPlace& p : firstFrame) {
            if (std::isfinite(p.x) && std::isfinite(p.y) &&
                bg::covered_by(MetrePoint(p.x, p.y), piece)) {
                ++persons;
            }
        }
        std::int64_t sources = 0;
        for (const Source& source : layout.sources) {
            double x = 0.0;
            double y = 0.0;
            for (const LayoutPoint& p : source.points) {
                x += p.x;
                y += p.y;
            }
            // The centre is the mean of the source's points: (0, 0) and (4, 2) give (2, 1). A
            // source without points is ruled out by n > 0 before the division.
            const double n = static_cast<double>(source.points.size());
            if (n > 0 &&
                bg::covered_by(MetrePoint(units.Metres(x / n), units.Metres(y / n)), piece)) {
                ++sources;
            }
        }
        return std::tuple(persons, sources, bg::area(piece));
    };
    std::size_t best = 0;
    // Needs at least one piece; the caller returns earlier when there is none.
    auto bestScore = score(pieces[0]);
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        const auto s = score(pieces[k]);
        // Strictly greater, so the earlier piece wins a full tie.
        if (s > bestScore) {
            best = k;
            bestScore = s;
        }
    }
    return pieces[best];
}

}  // namespace

Polygon WalkableArea(std::span<const PersonPlace> firstFrame, const SceneUnits& units,
                     const WalkableLimits& limits) {
    double left = units.Metres(-kWorldWidth / 2.0);
    double right = units.Metres(kWorldWidth / 2.0);
    double bottom = units.Metres(-kWorldHeight / 2.0);
    double top = units.Metres(kWorldHeight / 2.0);
    // Moves the sides outwards only. With right at 10, a place at x = 9.9 and a margin of 0.3
    // moves it to 10.2, while one at x = 5 changes nothing. A NaN or infinite place is passed
    // over, as it would spoil the bounds.
    const auto hold = [&](double x, double y, double margin) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        left = std::min(left, x - margin);
        right = std::max(right, x + margin);
        bottom = std::min(bottom, y - margin);
        top = std::max(top, y + margin);
    };
    for (const PersonPlace& p : firstFrame) hold(p.x, p.y, units.Metres(kPersonRadius));
    const SceneLayout& layout = limits.layout;
    const auto holdAll = [&](const std::vector<LayoutPoint>& points) {
        for (const LayoutPoint& p : points) hold(units.Metres(p.x), units.Metres(p.y), 0.0);
    };
    for (const Wall& wall : layout.walls) holdAll(wall.points);
    for (const Exit& exit : layout.exits) holdAll(exit.points);
    for (const Source& source : layout.sources) holdAll(source.points);
    // Along a periodic axis every position is brought into the span: nothing lies beyond it.
    if (limits.wrapX && IsGoodWrapSpan(*limits.wrapX)) {
        // Assigned, not merged, and after all the holding above, so the span can also shrink the
        // rectangle.
        left = units.Metres(limits.wrapX->low);
        right = units.Metres(limits.wrapX->high);
    }
    // Each axis is treated alone: wrapping only x leaves the bottom and top as grown above.
    if (limits.wrapY && IsGoodWrapSpan(*limits.wrapY)) {
        bottom = units.Metres(limits.wrapY->low);
        top = units.Metres(limits.wrapY->high);
    }
    // Listed clockwise with the first corner repeated, as the polygon type expects, so no
    // correction is needed.
    Polygon area;
    area.outer() = {MetrePoint(left, bottom), MetrePoint(left, top), MetrePoint(right, top),
                    MetrePoint(right, bottom), MetrePoint(left, bottom)};
    if (layout.walls.empty()) return area;
    MultiPolygon pieces;
    bg::difference(area, WallStrips(layout, units), pieces);
    if (pieces.empty()) return area;  // walls over all of it: nothing better to measure in
    // The result is a reference into the local `pieces`; returning by value copies it in time.
    return MostHeldPiece(pieces, firstFrame, layout, units);
}

namespace {

// Writes the ring as stored, including the repeated closing corner that WKT also expects.
void AppendRing(std::string& text, const Polygon::ring_type& ring) {
    text += '(';
    for (std::size_t k = 0; k < ring.size(); ++k) {
        if (k > 0) text += ", ";
        text += ShortestText(ring[k].x()) + ' ' + ShortestText(ring[k].y());
    }
    text += ')';
}

}  // namespace

// The outer ring comes first and each hole follows as a further ring.
std::string WktOf(const Polygon& polygon) {
    std::string text = "POLYGON (";
    AppendRing(text, polygon.outer());
    for (const Polygon::ring_type& hole : polygon.inners()) {
        text += ", ";
        AppendRing(text, hole);
    }
    return text + ')';
}

Polygon PolygonFromWkt(std::string_view wkt) {
    Polygon polygon;
    try {
        bg::read_wkt(std::string(wkt), polygon);
    } catch (const std::exception& e) {
        throw GeometryError(std::string("not a WKT polygon: ") + e.what());
    }
    // The text may list its rings either way round or leave them open. Correcting them first also
    // makes the signed area below positive for a proper polygon.
    bg::correct(polygon);
    std::string reason;
    // The area test also refuses a polygon that encloses nothing.
    if (!bg::is_valid(polygon, reason) || !(bg::area(polygon) > 0.0)) {
        throw GeometryError("not a valid polygon: " + reason);
    }
    return polygon;
}

// The area is signed by ring direction and holes count against it, so it relies on corrected
// rings.
double AreaOf(const Polygon& polygon) { return bg::area(polygon); }

Box EnvelopeOf(const Polygon& polygon) { return bg::return_envelope<Box>(polygon); }

// covered_by counts the boundary, which `within` would leave out; the edge of a hole counts as
// well.
bool Covers(const Polygon& polygon, const MetrePoint& place) {
    return bg::covered_by(place, polygon);
}

}  // namespace vandro
