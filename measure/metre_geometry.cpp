#include "measure/metre_geometry.h"

#include <algorithm>
#include <boost/geometry.hpp>
#include <cmath>
#include <exception>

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
    if (!bg::is_valid(polygon, reason)) throw GeometryError("crosses itself");
    return polygon;
}

Segment LineInMetres(const MeasurementLine& line, const SceneUnits& units) {
    if (const auto problem = LineProblem(line)) throw GeometryError(*problem);
    return {MetrePoint(units.Metres(line.from.x), units.Metres(line.from.y)),
            MetrePoint(units.Metres(line.to.x), units.Metres(line.to.y))};
}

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

Polygon WalkableArea(std::span<const PersonPlace> firstFrame, const SceneUnits& units) {
    double left = units.Metres(-kWorldWidth / 2.0);
    double right = units.Metres(kWorldWidth / 2.0);
    double bottom = units.Metres(-kWorldHeight / 2.0);
    double top = units.Metres(kWorldHeight / 2.0);
    const double margin = units.Metres(kPersonRadius);
    for (const PersonPlace& p : firstFrame) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        left = std::min(left, p.x - margin);
        right = std::max(right, p.x + margin);
        bottom = std::min(bottom, p.y - margin);
        top = std::max(top, p.y + margin);
    }
    Polygon area;
    area.outer() = {MetrePoint(left, bottom), MetrePoint(left, top), MetrePoint(right, top),
                    MetrePoint(right, bottom), MetrePoint(left, bottom)};
    return area;
}

namespace {

void AppendRing(std::string& text, const Polygon::ring_type& ring) {
    text += '(';
    for (std::size_t k = 0; k < ring.size(); ++k) {
        if (k > 0) text += ", ";
        text += ShortestText(ring[k].x()) + ' ' + ShortestText(ring[k].y());
    }
    text += ')';
}

}  // namespace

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
    bg::correct(polygon);
    std::string reason;
    if (!bg::is_valid(polygon, reason) || !(bg::area(polygon) > 0.0)) {
        throw GeometryError("not a valid polygon: " + reason);
    }
    return polygon;
}

double AreaOf(const Polygon& polygon) { return bg::area(polygon); }

Box EnvelopeOf(const Polygon& polygon) { return bg::return_envelope<Box>(polygon); }

bool Covers(const Polygon& polygon, const MetrePoint& place) {
    return bg::covered_by(place, polygon);
}

}  // namespace vandro
