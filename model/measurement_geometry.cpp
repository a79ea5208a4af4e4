/*
 * Checks measurement areas and lines for shapes that cannot be measured, and reads them from text.
 * Parsing and checking are separate: the parsers reject only text of the wrong form, so a parsed
 * shape may still be degenerate or hold infinite values until the problem functions have passed
 * it. In the problem functions an empty result means no problem; in the parsers it means failure.
 * Nothing here keeps state.
 */
#include "model/measurement_geometry.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace vandro {
namespace {

bool Finite(const WorldPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Twice the signed area of the polygon, by the shoelace formula.
double TwiceSignedArea(const std::vector<WorldPoint>& corners) {
    double sum = 0.0;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const WorldPoint& a = corners[k];
        // The modulo joins the last corner back to the first, as the list does not repeat it.
        const WorldPoint& b = corners[(k + 1) % corners.size()];
        // Corners 0,0 2,0 2,1 0,1 add 0, 2, 2 and 0, giving 4 for an area of 2; the opposite order
        // gives -4.
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// The whole text must be one number: "1.5m" stops short of the end and gives none. "inf" and "nan"
// do parse, so finiteness is left to the problem functions.
std::optional<double> Number(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    // A leading "+" is not part of from_chars's grammar.
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || last != end) return std::nullopt;
    return value;
}

// "x,y" as a point.
std::optional<WorldPoint> Point(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::optional<double> x = Number(text.substr(0, comma));
    // A second comma stays in this part and fails there: "1,2,3" leaves "2,3".
    const std::optional<double> y = Number(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return WorldPoint{*x, *y};
}

// Blank text gives an empty list, not none.
std::optional<std::vector<WorldPoint>> Points(const std::string& text) {
    std::vector<WorldPoint> points;
    std::size_t begin = text.find_first_not_of(' ');
    while (begin != std::string::npos) {
        const std::size_t end = text.find(' ', begin);
        // For the last point `end` is npos; the huge count that results is cut by substr to the
        // rest of the text.
        const std::optional<WorldPoint> point =
            Point(std::string_view(text).substr(begin, end - begin));
        if (!point) return std::nullopt;
        points.push_back(*point);
        begin = end == std::string::npos ? end : text.find_first_not_of(' ', end);
    }
    return points;
}

}  // namespace

std::optional<std::string> AreaProblem(const MeasurementArea& area) {
    if (area.corners.size() < 3) {
        return "fewer than three corners (" + std::to_string(area.corners.size()) + ")";
    }
    for (const WorldPoint& p : area.corners) {
        if (!Finite(p)) return std::string("a corner is not a finite number");
    }
    const double twice = TwiceSignedArea(area.corners);
    // Finite corners can still overflow the sum. Either sign passes, so corners may run either way
    // round.
    if (!std::isfinite(twice) || twice == 0.0) return std::string("encloses no area");
    return std::nullopt;
}

std::optional<std::string> LineProblem(const MeasurementLine& line) {
    if (!Finite(line.from) || !Finite(line.to)) {
        return std::string("an end is not a finite number");
    }
    if (line.from == line.to) return std::string("has zero length");
    return std::nullopt;
}

std::optional<std::string> GeometryProblem(const MeasurementGeometry& geometry) {
    for (std::size_t k = 0; k < geometry.areas.size(); ++k) {
        if (const auto problem = AreaProblem(geometry.areas[k])) {
            return "measurement_areas[" + std::to_string(k) + "]: " + *problem;
        }
    }
    for (std::size_t k = 0; k < geometry.lines.size(); ++k) {
        if (const auto problem = LineProblem(geometry.lines[k])) {
            return "measurement_lines[" + std::to_string(k) + "]: " + *problem;
        }
    }
    return std::nullopt;
}

std::optional<MeasurementArea> ParseAreaText(const std::string& text) {
    std::optional<std::vector<WorldPoint>> points = Points(text);
    if (!points) return std::nullopt;
    return MeasurementArea{std::move(*points)};
}

std::optional<MeasurementLine> ParseLineText(const std::string& text) {
    const std::optional<std::vector<WorldPoint>> points = Points(text);
    if (!points || points->size() != 2) return std::nullopt;
    return MeasurementLine{(*points)[0], (*points)[1]};
}

}  // namespace vandro
