#pragma once
// The geometry of the measures, in metres: places, polygons and segments as Boost.Geometry
// models, made from the scene's world units and its scale (model/scene_units.h); the walkable
// area; polygons as WKT text.

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/measurement_geometry.h"
#include "model/scene_layout.h"
#include "model/scene_options.h"
#include "model/scene_units.h"

namespace vandro {

/// A point in metres.
using MetrePoint = boost::geometry::model::d2::point_xy<double>;
/// A polygon in metres, with holes: clockwise outer ring, closed (the first corner repeated).
using Polygon = boost::geometry::model::polygon<MetrePoint>;
using MultiPolygon = boost::geometry::model::multi_polygon<Polygon>;
using Box = boost::geometry::model::box<MetrePoint>;

/// A measurement line in metres, crossed in its direction from its left to its right.
struct Segment {
    MetrePoint from;
    MetrePoint to;
};

/// Where one person is in one frame, in metres.
struct PersonPlace {
    std::int64_t person = 0;  ///< the person's record index
    double x = 0.0;
    double y = 0.0;
};

/// Geometry that cannot be measured; the text says why.
class GeometryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The area in metres. Throws GeometryError for an area of AreaProblem and for one that
/// crosses itself.
Polygon AreaInMetres(const MeasurementArea& area, const SceneUnits& units);

/// The line in metres. Throws GeometryError for a line of LineProblem.
Segment LineInMetres(const MeasurementLine& line, const SceneUnits& units);

/// Every area and line in metres, in order. Throws GeometryError naming the area or line.
struct MetreGeometry {
    std::vector<Polygon> areas;
    std::vector<Segment> lines;
};
MetreGeometry GeometryInMetres(const MeasurementGeometry& geometry, const SceneUnits& units);

/// What bounds the walkable area besides the arena: the scene's walls, its sources (where
/// persons come in), and its periodic spans.
struct WalkableLimits {
    SceneLayout layout;
    std::optional<WrapSpan> wrapX;
    std::optional<WrapSpan> wrapY;
};
WalkableLimits WalkableLimitsOf(const SceneLayout& layout, const SceneOptions& options);

/// The half width, world units, of the strip each wall segment cuts out of the walkable area:
/// thin beside a person (radius 5), so that the strip takes nothing a person stands on.
inline constexpr double kWallStripHalfWidth = 0.25;

/// The walkable area, in metres: the arena's rectangle (model/world_extent.h), grown where
/// needed to hold every finite place of `firstFrame` with one person's radius around it and
/// every point of the walls, exits and sources, and held to the periodic spans along an axis
/// that wraps (positions are wrapped into them). Each wall segment is cut out of it as a strip
/// of kWallStripHalfWidth each side and beyond each end; where the walls split it into pieces, the
/// area is the piece that holds the most persons of `firstFrame`, then the most sources' centres,
/// then the largest. So a room of closed walls is a hole and a corridor between two walls across a
/// periodic span is the corridor.
Polygon WalkableArea(std::span<const PersonPlace> firstFrame, const SceneUnits& units,
                     const WalkableLimits& limits = {});

/// The polygon as WKT, "POLYGON ((x y, x y, ...))", each number in the shortest form that
/// reads back exactly.
std::string WktOf(const Polygon& polygon);

/// A polygon from WKT. Throws GeometryError for text that is not a valid polygon.
Polygon PolygonFromWkt(std::string_view wkt);

/// The polygon's area, square metres, and its bounding box.
double AreaOf(const Polygon& polygon);
Box EnvelopeOf(const Polygon& polygon);

/// True when the place lies in the polygon or on its edge.
bool Covers(const Polygon& polygon, const MetrePoint& place);

}  // namespace vandro
