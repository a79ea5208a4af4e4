#pragma once
// Plane geometry of the scene's walls and outlines, in double precision from single-precision
// points: nearest points, crossings, insides and areas.

#include <span>

#include "model/scene_layout.h"

namespace vandro::geometry {

/// A point or a vector in double, world units.
struct Vec {
    double x = 0.0;
    double y = 0.0;
};

inline Vec Of(LayoutPoint p) { return {p.x, p.y}; }
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(double s, Vec a) { return {s * a.x, s * a.y}; }
inline double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
/// The z of the cross product: above 0 when b turns counter-clockwise from a.
inline double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

/// The point of the segment from a to b nearest to p, and where it lies along the segment
/// (t from 0 at a to 1 at b). A segment of no length gives a.
struct NearestPoint {
    Vec point;
    double t;
};
NearestPoint NearestOnSegment(Vec p, Vec a, Vec b);

/// True when the closed segments ab and cd have a point in common (touching counts).
bool SegmentsMeet(Vec a, Vec b, Vec c, Vec d);

/// True when two edges of the closed polygon that are not neighbours meet, or two neighbours
/// overlap along a stretch: the polygon crosses or touches itself.
bool PolygonCrossesItself(std::span<const LayoutPoint> polygon);

/// True when p lies inside the polygon by the even-odd rule; each edge counts the points on its
/// lower end and not on its upper one, so that a point on a shared edge lies in exactly one of
/// two polygons side by side.
bool InsidePolygon(Vec p, std::span<const LayoutPoint> polygon);

/// The polygon's area, positive when its points run counter-clockwise.
double SignedArea(std::span<const LayoutPoint> polygon);

}  // namespace vandro::geometry
