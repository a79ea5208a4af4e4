#pragma once
// The geometry of the measures, in metres: places, polygons and segments as Boost.Geometry
// models, made from the scene's world units and its scale (model/scene_units.h); the walkable
// area; polygons as WKT text.

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/measurement_geometry.h"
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

/// The walkable area of a scene without walls: the arena's rectangle (model/world_extent.h),
/// grown where needed to hold every finite place of `firstFrame` with one person's radius
/// around it, in metres. (Walls, once scenes have them, will be cut out of it as holes.)
Polygon WalkableArea(std::span<const PersonPlace> firstFrame, const SceneUnits& units);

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
