#include "model/plane_geometry.h"

#include <algorithm>
#include <cstddef>

namespace vandro::geometry {
namespace {

// -1, 0 or 1: the side of c from the line through a and b.
int Orientation(Vec a, Vec b, Vec c) {
    const double turn = Cross(b - a, c - a);
    return turn > 0.0 ? 1 : (turn < 0.0 ? -1 : 0);
}

// For c on the line through a and b: true when it lies within their box.
bool WithinBox(Vec a, Vec b, Vec c) {
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
}

}  // namespace

NearestPoint NearestOnSegment(Vec p, Vec a, Vec b) {
    const Vec ab = b - a;
    const double length2 = Dot(ab, ab);
    if (!(length2 > 0.0)) return {a, 0.0};
    const double t = std::clamp(Dot(p - a, ab) / length2, 0.0, 1.0);
    if (t == 1.0) return {b, 1.0};  // the end itself, without the rounding of a + ab
    return {a + t * ab, t};
}

bool SegmentsMeet(Vec a, Vec b, Vec c, Vec d) {
    const int o1 = Orientation(a, b, c);
    const int o2 = Orientation(a, b, d);
    const int o3 = Orientation(c, d, a);
    const int o4 = Orientation(c, d, b);
    if (o1 != o2 && o3 != o4) return true;
    return (o1 == 0 && WithinBox(a, b, c)) || (o2 == 0 && WithinBox(a, b, d)) ||
           (o3 == 0 && WithinBox(c, d, a)) || (o4 == 0 && WithinBox(c, d, b));
}

bool PolygonCrossesItself(std::span<const LayoutPoint> polygon) {
    const std::size_t n = polygon.size();
    const auto edge = [&](std::size_t k) {
        return std::pair{Of(polygon[k]), Of(polygon[(k + 1) % n])};
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto [a, b] = edge(i);
        for (std::size_t j = i + 1; j < n; ++j) {
            const auto [c, d] = edge(j);
            const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
            if (!neighbours) {
                if (SegmentsMeet(a, b, c, d)) return true;
                continue;
            }
            // Neighbours share a point; they cross only by folding back along each other.
            const Vec shared = j == i + 1 ? b : a;
            const Vec farA = j == i + 1 ? a : b;
            const Vec farC = j == i + 1 ? d : c;
            if (Orientation(farA, shared, farC) == 0 && Dot(farA - shared, farC - shared) > 0.0) {
                return true;
            }
        }
    }
    return false;
}

bool InsidePolygon(Vec p, std::span<const LayoutPoint> polygon) {
    bool inside = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec a = Of(polygon[i]);
        const Vec b = Of(polygon[j]);
        // The edge counts when p's horizontal line passes between its ends, lower end included.
        if ((a.y <= p.y) == (b.y <= p.y)) continue;
        const double crossX = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (p.x < crossX) inside = !inside;
    }
    return inside;
}

double SignedArea(std::span<const LayoutPoint> polygon) {
    double twice = 0.0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        twice += Cross(Of(polygon[i]), Of(polygon[(i + 1) % n]));
    }
    return twice / 2.0;
}

}  // namespace vandro::geometry
