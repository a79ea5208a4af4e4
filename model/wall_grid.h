#pragma once
// A uniform grid over the wall pieces of a scene, for the fast step: it finds the pieces that
// may matter to a person (those within its avoidance range, those its move may touch) without
// looking at every piece. Walls do not move, so the grid is built once and kept while the
// pieces stay as they are.

#include <cstdint>
#include <span>
#include <vector>

#include "model/wall_rules.h"

namespace vandro::steer {

class WallGrid {
  public:
    /// Builds the grid over `pieces` (kept as a copy) with cells of about `cell` world units a
    /// side (above 0), unless it holds these pieces with that cell already.
    void Build(std::span<const WallPiece> pieces, double cell);

    /// The pieces whose bounding box meets `box`, in piece order, into `found` (cleared first):
    /// every piece with a point in the box among them.
    void Collect(const WorldBox& box, std::vector<WallPiece>& found) const;

    /// Every piece, in piece order.
    std::span<const WallPiece> Pieces() const { return pieces_; }

  private:
    struct Span {
        int first;
        int last;
    };
    Span ColumnsOf(double left, double right) const;
    Span RowsOf(double bottom, double top) const;

    std::vector<WallPiece> pieces_;
    double cell_ = 0.0;
    double originX_ = 0.0;
    double originY_ = 0.0;
    double perUnit_ = 1.0;  ///< cells a world unit
    int columns_ = 0;
    int rows_ = 0;
    /// The pieces of each cell, by their number in pieces_ (rising): cell c's are entries
    /// cellStart_[c] to cellStart_[c + 1] - 1, rows of cells one after the other.
    std::vector<std::int32_t> cellStart_;
    std::vector<std::int32_t> entries_;
};

}  // namespace vandro::steer
