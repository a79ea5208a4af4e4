#pragma once
// The step's two rules for walls, shared by the reference step and the fast one: the avoidance
// term of each wall segment, and the cut of a move that would cross a segment or bring the
// centre nearer than `kPersonRadius` to it. docs/model.md gives both. Also the nearest image
// of a point across the periodic seams, which the scan and the seeking take.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/person_table.h"
#include "model/scene_layout.h"
#include "model/scene_options.h"
#include "model/steer_step_parts.h"

namespace vandro::steer {

/// A box of the world, world units.
struct WorldBox {
    double left;
    double bottom;
    double right;
    double top;
};

/// A wall segment as the step takes it, in double: the segment itself or one of its images
/// across the periodic seams.
struct WallPiece {
    double ax;
    double ay;
    double bx;
    double by;
    std::int32_t segment;  ///< its number in the walls' order
    std::int32_t image;    ///< 0 for the segment itself, then its images (see WallPiecesOf)
};

/// Pieces are taken in this order, everywhere a choice between them depends on it.
inline bool InPieceOrder(const WallPiece& a, const WallPiece& b) {
    return a.segment != b.segment ? a.segment < b.segment : a.image < b.image;
}

/// Every segment of `walls` with its images: without periodic spans the segments alone, each
/// image 0; with them also each segment moved by -1 and +1 span along each periodic axis (2 or
/// 8 images more, numbered by the moves along x, then along y), in the walls' order, each
/// segment's pieces in the order of their images.
void CollectWallPieces(std::span<const WallSegment> walls, const std::optional<WrapSpan>& wrapX,
                       const std::optional<WrapSpan>& wrapY, std::vector<WallPiece>& pieces);

/// Where `to` lies as seen from `from` along an axis that wraps over `span`: moved by the whole
/// spans that bring it nearest (halves to even), rounded to single precision; `to` itself
/// without a span, where no move is needed or where the difference is not finite.
float NearestImage(float from, float to, const std::optional<WrapSpan>& span);

/// What the walls add to the avoidance sums of p: for each segment in the walls' order, the
/// point of it (among its images, the nearest; a tie to the lower image) nearest to p's centre
/// counts as one other person would, but with its gap the distance less one radius (floored at
/// 0), within `range` when there is one. `pieces` must hold, in piece order, at least every
/// piece whose point nearest to p may lie within the range. The terms join `sums` after the
/// persons', segment by segment; returns how many joined.
int AddWallTerms(const PersonRecord& p, std::span<const WallPiece> pieces,
                 const std::optional<double>& range, SideSums& sums);

/// The weight of a wall's nearest point (qx, qy) seen from p, and whether its gap lies within
/// `range`.
struct WallTerm {
    OtherWeight weight;
    bool within;
};
WallTerm WeighWallPoint(const PersonRecord& p, double qx, double qy,
                        const std::optional<double>& range);

/// World units: the person's move of (dx, dy) from its position cut by the walls: it goes until
/// its circle touches a piece, then on along the piece with the part of the move that lies
/// along it, for at most kWallPasses contacts; a centre nearer than one radius to a piece at
/// the end (by rounding, or from where it started) is put out to one radius. Without a piece
/// in the way, the plain move: the position plus the move, each coordinate rounded to single
/// precision. `pieces` must hold every piece that may come within one radius of the move's
/// path, in piece order.
Position MoveAgainstWalls(float x, float y, double dx, double dy,
                          std::span<const WallPiece> pieces);

/// Contacts after which the rest of a move is given up (a person wedged in a corner).
inline constexpr int kWallPasses = 4;

/// The box, world units, that a move of (dx, dy) from (x, y) may touch walls within: its path
/// and one radius around, with room for rounding.
WorldBox MoveReach(float x, float y, double dx, double dy);

/// The box within which a wall's point may lie to count in the scan of a person at (x, y)
/// with avoidance range `range`: its gap (distance less one radius) below the range.
WorldBox SensingReach(float x, float y, double range);

/// Where a step finds the wall pieces near a person: the reference looks at all of them, the
/// fast step asks its grid.
class WallSource {
  public:
    /// The pieces, in piece order, among them every piece with a point in `box`; valid until
    /// the next call.
    virtual std::span<const WallPiece> Near(const WorldBox& box) = 0;

  protected:
    ~WallSource() = default;
};

/// Every piece, whatever the box.
class AllWalls final : public WallSource {
  public:
    explicit AllWalls(std::span<const WallPiece> pieces) : pieces_(pieces) {}
    std::span<const WallPiece> Near(const WorldBox& /*box*/) override { return pieces_; }

  private:
    std::span<const WallPiece> pieces_;
};

}  // namespace vandro::steer
