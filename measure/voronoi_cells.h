#pragma once
// Each person's Voronoi cell: the part of the walkable area nearer to that person than to any
// other, cut to a circle around the person when a cut-off is given. Built with Boost.Polygon's
// Voronoi diagram, which decides every predicate exactly on integer sites, and cut with
// Boost.Geometry.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "measure/metre_geometry.h"

namespace vandro {

/// The corners of the polygon that stands for the cut-off circle. Its area is
/// 64 / (2 pi) * sin(2 pi / 64), 0.9984 of the circle's.
inline constexpr int kCircleCorners = 64;

struct VoronoiCell {
    MultiPolygon shape;  ///< empty for a person outside the walkable area or not computed
    double area = 0.0;   ///< of `shape`, square metres
    /// The persons on this person's spot, itself included: they share the cell, each counting
    /// as one person in it and holding 1 / `sharers` of its area.
    std::size_t sharers = 1;
};

/// The cells of `places`, in their order. The sites are the places rounded to a grid of at most
/// 2^-27 of the frame's extent, a power of two of a metre (so a cell's area is exact to about
/// 1e-7 of itself, and to rounding for places on a binary grid); places on one grid point share
/// a cell.
/// Places that are not finite get no cell and take no part. Only the cells whose uncut extent
/// meets `interest` are cut and given a shape; the others stay empty, which saves the cutting
/// of cells no measurement area can meet.
std::vector<VoronoiCell> VoronoiCells(std::span<const PersonPlace> places, const Polygon& walkable,
                                      std::optional<double> cutOff, const Box& interest);

}  // namespace vandro
