#pragma once
// Where a scene is measured: areas (polygons) and lines (directed segments), in world units.
// The scene files and the command line give them; the measures (measure/) turn them into
// metres. A parameter file holds none.

#include <optional>
#include <string>
#include <vector>

namespace vandro {

/// A point in world units.
struct WorldPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const WorldPoint&) const = default;
};

/// A polygon: its corners in order, either way round, the last one not repeated. It must not
/// cross itself.
struct MeasurementArea {
    std::vector<WorldPoint> corners;
    bool operator==(const MeasurementArea&) const = default;
};

/// A segment from `from` to `to`. Its direction is the one a walker crosses it in when it goes
/// from the left of the segment (looking from `from` to `to`) to its right.
struct MeasurementLine {
    WorldPoint from;
    WorldPoint to;
    bool operator==(const MeasurementLine&) const = default;
};

struct MeasurementGeometry {
    std::vector<MeasurementArea> areas;  ///< area 0 first
    std::vector<MeasurementLine> lines;  ///< line 0 first
    bool operator==(const MeasurementGeometry&) const = default;
    bool Empty() const { return areas.empty() && lines.empty(); }
};

/// Why an area cannot be measured, or none: fewer than three corners, a corner that is not a
/// finite number, or no area at all (every corner on one line). Whether it crosses itself is
/// checked by the measures.
std::optional<std::string> AreaProblem(const MeasurementArea& area);

/// Why a line cannot be measured, or none: an end that is not finite, or zero length.
std::optional<std::string> LineProblem(const MeasurementLine& line);

/// The first problem of the geometry, named by its place ("measurement_areas[1]: fewer than
/// three corners"), or none.
std::optional<std::string> GeometryProblem(const MeasurementGeometry& geometry);

/// Reads "x,y x,y x,y ..." (world units; blanks between the corners): an area from the command
/// line. None when the text is not such a list; AreaProblem tells the rest.
std::optional<MeasurementArea> ParseAreaText(const std::string& text);

/// Reads "x,y x,y": a line from the command line, from its first point to its second.
std::optional<MeasurementLine> ParseLineText(const std::string& text);

}  // namespace vandro
